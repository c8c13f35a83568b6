/*
 * Asks for the login password and closes as accepted when it matches the stored one, or as
 * rejected when the user confirms leaving. StoredPassword has to be filled in by the caller before
 * the user answers; btnOKClick unscrambles it with the protocol settings at each check and keeps
 * the result in a local. A refused answer leaves the dialog open with the focus back in the edit.
 * Both 取消 and reject() lead to the same exit question.
 */
#include "common/ui/lock_time_dialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/dialog_buttons.h"
#include "common/scrambler.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"

TfrmLockTime::TfrmLockTime(MessageService& messages, const ProtocolSettings& protocol,
                           QWidget* parent)
    : QDialog(parent), messages_(messages), protocol_(protocol) {
    setWindowTitle(U("系统已锁定"));
    // No system menu and no close box: the dialog ends by the password or the exit question.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("img1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto* lbl2 = new QLabel(U("由于您已经长时间未进行操作，系统已自动锁定"), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl1 = new QLabel(U("为了您的交易安全请重新输入"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setEchoMode(QLineEdit::Password);
    edt1->setAccessibleName(U("密码"));
    // Enter in the edit moves to 确定; on a focused button it presses that button.
    const OkCancelButtons okCancel = MakeOkCancelButtons(this);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;

    auto* texts = new QVBoxLayout;
    texts->addWidget(lbl2);
    auto* line = new QHBoxLayout;
    line->addWidget(lbl1);
    line->addWidget(edt1);
    texts->addLayout(line);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    // The dialog keeps the size its layout asks for: text appended to lbl1 widens it, and the user
    // cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLockTime::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLockTime::btnCancelClick);
    edt1->installEventFilter(this);
}

void TfrmLockTime::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the desktop.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // Half the frame is taken off the centre point: on a desktop 1920 wide the centre is x =
        // 959, so a frame 300 wide starts at 809.
        move(desk.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    edt1->setFocus();
}

bool TfrmLockTime::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key ends here, so this Enter does not check the password yet; that takes a press
            // of the button.
            btnOK->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLockTime::btnOKClick() {
    // The comparison below is made on trimmed GBK bytes, so blanks around the password do not
    // count and blanks alone are treated as no input.
    const std::string typed = TrimStr(QStringToGbk(edt1->text()));
    if (typed.empty()) {
        MsgBoxCentered(messages_, U("请输入密码！"), MessageKind::Warning);
        edt1->setFocus();
        return;
    }
    // A stored form the scrambler cannot read gives its failure marker, which no typed text
    // may match.
    const std::string stored = UnscramblePassword(StoredPassword, protocol_);
    if (stored == protocol_.scrambleFailMarker || typed != TrimStr(stored)) {
        MsgBoxCentered(messages_, U("密码错误！"), MessageKind::Warning);
        edt1->setFocus();
        return;
    }
    accept();
}

void TfrmLockTime::btnCancelClick() {
    // The base class's reject is named in full because the override leads back to this method; a
    // plain reject() would ask the question again instead of closing.
    if (messages_.show(this, MessageKind::Information, U("即将退出本系统，是否继续?"),
                       MessageButtons::YesNo) == MessageButton::Yes)
        QDialog::reject();
}

void TfrmLockTime::reject() {
    btnCancelClick();
}
