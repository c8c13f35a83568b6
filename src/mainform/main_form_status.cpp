// TfrmMain: the status line, the refresh of the page shown, and the screen lock's idle count.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>

#include "common/gbk.h"
#include "common/scrambler.h"
#include "common/steady_clock.h"
#include "common/ui/lock_time_dialog.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "platform/process_start.h"
#include "main_form.h"

namespace {

// True when `needle` begins at a character of the GBK text `s`.
bool ContainsGbk(std::string_view s, std::string_view needle) {
    for (size_t i = 0; i + needle.size() <= s.size();) {
        if (s.compare(i, needle.size(), needle) == 0) return true;
        // Steps over whole characters, two bytes after a lead byte, so that a match cannot start
        // in the middle of a character. A lead byte that ends the text counts as one byte, which
        // keeps the index within the string.
        i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return false;
}

}  // namespace

bool ResetsIdleCount(const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            // A key going down counts when it gives a character or is a system key (Alt).
            const auto& key = static_cast<const QKeyEvent&>(event);
            return !key.text().isEmpty() || (key.modifiers() & Qt::AltModifier);
        }
        default:
            // Mouse moves, the wheel and focus changes end up here and do not count as activity.
            return false;
    }
}

void TfrmMain::ShowStatusHint() {
    const TRDisplay& status = env_.ctx.StatusDisplay;
    // A failure text on show survives one later status: that status is dropped whole and the flag
    // is used up. LastHintText then still holds the failure. While the last text has no 失败 in it,
    // the flag stays set and waits.
    if (KeepFailHintOnce && ContainsGbk(LastHintText, G("失败"))) {
        KeepFailHintOnce = false;
        return;
    }
    QColor color;
    switch (status.Kind) {
        case '0':
            color = Qt::black;
            break;
        case '1':
            color = QColor(255, 0, 0);
            break;
        case '2':
            color = QColor(0, 128, 0);
            break;
        default:
            break;
    }
    // A Kind other than '0', '1' or '2' leaves the colour invalid: the label keeps its old text
    // and colour, but LastHintText below still takes the new text.
    if (color.isValid()) {
        QPalette p = pnlHint->palette();
        p.setColor(QPalette::WindowText, color);
        pnlHint->setPalette(p);
        pnlHint->setText(QStringFromGbk(status.Text));
    }
    LastHintText = status.Text;
}

void TfrmMain::mnuFlashClick() {
    QWidget* page = PageControlLumbrook->currentWidget();
    // The order tab holds a tab control of its own, so the refresh is looked up for the inner page
    // there.
    if (page == TabsEntrust) page = PageControlEntrust->currentWidget();
    const auto it = refresh_.find(page);
    if (it != refresh_.end() && it->second) it->second();
}

bool TfrmMain::PassQueryThrottle(int64_t divisor) {
    const int64_t now = env_.clock.nowMs();
    if (HasQueried && MinQueryIntervalMs / divisor > now - LastQueryTimeMs) {
        warning("你查询的频率太快了，请减慢按键速度！");
        return false;
    }
    LastQueryTimeMs = now;
    HasQueried = true;
    return true;
}

void TfrmMain::PageControlLumbrookChange(int) {
    if (!started_ || pageByMenu_ || !PassQueryThrottle(4)) return;

    if (PageControlLumbrook->currentWidget() == TabsEntrust) {
        Q_EMIT entryPageChosen();
        TROperator& op = env_.ctx.Operator;
        bool& agentDataPending = systemTimer_->state().AgentDataPending;
        if (agentDataPending) {
            agentDataPending = false;
            if (op.Rights.find('1') != std::string::npos)
                Send("5420", RequestBody(op), Origin::Unrouted());
        }
    }
    mnuFlashClick();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (LockScreenFlag && ResetsIdleCount(*event)) IdleTicks = 0;
    if (watched == pnlTradeIp && event->type() == QEvent::MouseButtonDblClick) {
        pnlTradeIpDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::pnlTradeIpDblClick() {
    if (MsgBoxCentered(env_.messages, QString::fromUtf8("是否要切换交易服务器地址？"),
                       MessageKind::Question, MessageButtons::YesNo) != MessageButton::Yes)
        return;
    CloseAndStartAgain();
}

void TfrmMain::CloseAndStartAgain() {
    close();
    SystemProcessStarter system;
    ProcessStarter& starter = env_.processes ? *env_.processes : system;
    starter.Start(QCoreApplication::applicationFilePath());
}

void TfrmMain::btnLockScreenClick() {
    const TROperator& op = env_.ctx.Operator;
    const QString prompt = op.PasswordKind == 1   ? QString::fromUtf8("交易密码：")
                           : op.PasswordKind == 3 ? QString::fromUtf8("资金密码：")
                                                  : QString();
    if (!showLockDialog || lockDialog_) return;
    QPointer<TfrmMain> self(this);
    showLockDialog(prompt, ScramblePassword(op.Password, env_.ctx.Protocol), [self](bool ok) {
        if (!ok && self) self->close();
    });
}

void TfrmMain::openLockDialog(const QString& prompt, const std::string& scrambledPassword,
                              std::function<void(bool ok)> done) {
    auto* dialog = new TfrmLockTime(env_.messages, env_.ctx.Protocol, this);
    dialog->setObjectName(QStringLiteral("frmLockTime"));
    dialog->lbl1->setText(dialog->lbl1->text() + prompt);
    dialog->StoredPassword = scrambledPassword;
    dialog->setWindowModality(Qt::ApplicationModal);
    lockDialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, done = std::move(done)](int result) {
        lockDialog_ = nullptr;
        dialog->deleteLater();
        done(result == QDialog::Accepted);
    });
    dialog->show();
}
