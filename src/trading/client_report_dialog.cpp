/*
 * Shows a bill read-only and has it confirmed through hooks that the caller supplies. A click on
 * btnOK only sends the request; the answer is noticed by Timer1Timer, which polls takeConfirmed
 * and then closes the window with accept. Cancelling goes through reject instead, where mayClose
 * decides from confirmedClose_ and the operator's BillConfirmState whether to ask first.
 */
#include "trading/client_report_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/operator_record.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/usb_key_recheck.h"
#include "trading/core/bills.h"

TfrmClientReport::TfrmClientReport(ProgramContext& ctx, MessageService& messages,
                                   UsbKeyRecheck& usbKey, Hooks hooks, QWidget* parent)
    : QDialog(parent), ctx_(ctx), messages_(messages), usbKey_(usbKey), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("TfrmClientReport"));
    setWindowTitle(U("最近帐单"));
    auto* layout = new QVBoxLayout(this);
    lblType = new QLabel(U("客户最近交易日帐单"), this);
    lblType->setObjectName(QStringLiteral("lblType"));
    QFont heading = lblType->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 2);
    lblType->setFont(heading);
    layout->addWidget(lblType, 0, Qt::AlignHCenter);
    auto* note = new QLabel(
        U("由经纪公司结算系统产生，请注意核对信息的准确性，核对完后请确认。服务端设置包括下面两种"
          "情况，一是必须确认才能下单，二是如果不确认每次登录都提示，请客户根据系统提示进行相关操"
          "作。"),
        this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    MemoClientReport = new QPlainTextEdit(this);
    MemoClientReport->setObjectName(QStringLiteral("MemoClientReport"));
    MemoClientReport->setAccessibleName(U("客户最近交易日帐单"));
    MemoClientReport->setReadOnly(true);
    MemoClientReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A bill lines its columns up with blanks.
    MemoClientReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemoClientReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoClientReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MemoClientReport, 1);
    lblCA = new QLabel(this);
    lblCA->setObjectName(QStringLiteral("lblCA"));
    lblCA->hide();
    layout->addWidget(lblCA);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(U(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    btnOK = button("btnOK", "确认");
    btnPrint = button("btnPrint", "打印");
    btnCancel = button("btnCancel", "取消");
    // Stays disabled until SetBill brings lines that are not blank, so an empty window cannot be
    // confirmed.
    btnOK->setEnabled(false);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmClientReport::btnOKClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmClientReport::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmClientReport::reject);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmClientReport::Timer1Timer);
    // Polling starts with the window, not with a click on btnOK, so the flag is noticed however it
    // was raised.
    Timer1->start();
    resize(640, 480);
}

void TfrmClientReport::SetBill(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QStringFromGbk(line);
    MemoClientReport->setPlainText(text.join(QLatin1Char('\n')));
    // Set anew for each bill: a blank one that follows a filled one disables the button again.
    btnOK->setEnabled(!BlankBill(lines));
}

void TfrmClientReport::btnOKClick() {
    // Failed ends here without a message from this window. Any result other than Failed and
    // OtherCertificate sends the confirmation, with the certificate flag true only for Passed.
    const KeyRecheck check = usbKey_.Recheck(lblCA, this);
    if (check == KeyRecheck::Failed) return;
    if (check == KeyRecheck::OtherCertificate) {
        MsgBoxCentered(messages_, U("证书错误,请退出重新登录！"), MessageKind::Warning);
        return;
    }
    if (hooks_.sendConfirm) hooks_.sendConfirm(check == KeyRecheck::Passed);
}

void TfrmClientReport::btnPrintClick() {
    if (hooks_.print) hooks_.print(this);
}

void TfrmClientReport::Timer1Timer() {
    // Reading the flag also clears it, so a true result has to be acted on in this same tick.
    if (!hooks_.takeConfirmed || !hooks_.takeConfirmed()) return;
    // Stopped before the message, so that no further tick can come in while the box is up.
    Timer1->stop();
    // Set before the message as well: a reject from here on closes without the question, even if
    // BillConfirmState is still "1".
    confirmedClose_ = true;
    MsgBoxCentered(messages_, U("帐单确认成功！"), MessageKind::Information);
    accept();
}

bool TfrmClientReport::mayClose() {
    // The state is read at the moment of closing, not when the window opened. Any text but "1",
    // the empty one included, closes without asking; once asked, only Yes closes.
    if (confirmedClose_ || ctx_.Operator.BillConfirmState != "1") return true;
    return MsgBoxCentered(messages_,
                          U("帐单还没确认，如果退出则不能下开仓单！\n是否真的退出？"),
                          MessageKind::Warning, MessageButtons::YesNo) == MessageButton::Yes;
}

void TfrmClientReport::reject() {
    // Doing nothing keeps the window open, since QDialog routes its close button through reject
    // and ignores the close while it is still visible.
    if (mayClose()) QDialog::reject();
}
