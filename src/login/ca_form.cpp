/*
 * Asks for the USB key's password and has it checked by the TRCDoneForCA object the dialog owns.
 * OK, or Enter in the edit, runs btnOKClick, which filters the input, hands it to VerifyUsbKey
 * and, on success, writes certificate and password into the shared operator record before
 * accepting. A failed check leaves the dialog open until the wrong-password count passes two.
 * ExecuteCALogin shows the dialog without blocking and reports its end through a callback.
 */
#include "login/ca_form.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/dialog_buttons.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"

TfrmCA::TfrmCA(UsbKeyEnvironment& env, QWidget* parent)
    : QDialog(parent), env_(env), check_(std::make_unique<TRCDoneForCA>(env, this)) {
    setObjectName(QStringLiteral("TfrmCA"));
    setWindowTitle(QStringLiteral("CA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* label = new QLabel(U("请输入认证密码："), this);
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->installEventFilter(this);
    label->setBuddy(edtPass);
    lblCAHint = new QLabel(this);
    lblCAHint->setObjectName(QStringLiteral("lblCAHint"));
    lblCAHint->setMinimumWidth(220);
    // Enter in the edit is OK (the edit's own handler), on a focused button that button.
    const OkCancelButtons okCancel = MakeOkCancelButtons(this);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    connect(btnOK, &QPushButton::clicked, this, &TfrmCA::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCA::btnCancelClick);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtPass);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addWidget(lblCAHint);
    top->addLayout(buttons);

    // The client's folder holds ca.log.
    const std::string folder = ClientFolderOf(env_.ctx);
    QDir().mkpath(QString::fromStdString(folder));
    check_->SetLogDir(folder);
}

TfrmCA::~TfrmCA() = default;

bool TfrmCA::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtPass && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) return true;  // a blank is never typed
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key press is consumed after the call, so the dialog's own Enter handling cannot
            // press OK a second time.
            btnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCA::btnOKClick() {
    // Pasted text does not pass the key filter, so blanks at both ends are cut here; blanks alone
    // then count as empty.
    const QString password = edtPass->text().trimmed();
    auto refuse = [this](const char* text) {
        env_.messages.show(this, MessageKind::Warning, U(text));
        edtPass->setFocus();
    };
    if (password.isEmpty()) return refuse("请输入认证密码！");
    if (password.size() > 8) return refuse("密码最大长度不能超过8位！");

    TUsbKeyRequest request;
    request.Password = QStringToGbk(password);
    request.HintLabel = lblCAHint;
    request.UserName = env_.ctx.Operator.ClientName;
    if (check_->VerifyUsbKey(request)) {
        TROperator& op = env_.ctx.Operator;
        // A certificate already in the record is kept, while the password is replaced on each
        // success.
        if (op.CertText.empty()) op.CertText = check_->Certificate();
        op.CAPassword = request.Password;
        accept();
        return;
    }
    // Reached only after a failed check: counts of 1 and 2 leave the dialog open for another try,
    // 3 closes it like a cancel.
    if (check_->WrongPasswordCount() > 2) reject();
}

void TfrmCA::btnCancelClick() {
    reject();
}

TfrmCA* ExecuteCALogin(UsbKeyEnvironment& env, std::function<void(bool)> done) {
    auto* form = new TfrmCA(env);
    // The dialog frees itself on closing, so the returned pointer is good only until then; env is
    // held by reference and has to outlive the dialog.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QDialog::finished, form,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    form->open();
    return form;
}
