#include "trading/modi_pass_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/input_registry.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/system_timer.h"
#include "trading/core/password_change.h"

namespace {

constexpr const char* kDefaultHelp =
    "请注意：^  在网上交易中,密码是至关重要的,为使您的交易更加安全,建议您经常更换自己的密码。^  "
    "交易密码只能用8位以内(含8位)的数字。^  资金密码只能用8位以内(含8位)的数字。";

std::string Typed(const QLineEdit* e) {
    return QStringToGbk(e->text());
}

}  // namespace

ModiPassPage::ModiPassPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("ModiPassPage"));
    buildUi();
    s_.dispatcher.registerHandler("5101", [this](const Answer& a) { Answer5101(a); });
    s_.dispatcher.registerHandler("5103", [this](const Answer& a) { Answer5103(a); });
}

void ModiPassPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::Password);
    auto* outer = new QHBoxLayout(page);
    auto* group = new QGroupBox(U("密码修改"), page);
    group->setObjectName(QStringLiteral("GroupBoxModiPass"));
    auto* grid = new QGridLayout(group);
    auto box = [&](const char* name, const char* caption, int row) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(8);
        e->setEchoMode(QLineEdit::Password);
        auto* label = new QLabel(U(caption), group);
        label->setBuddy(e);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1);
        e->installEventFilter(this);
        return e;
    };
    RbePassword = new QRadioButton(U("交易密码"), group);
    RbePassword->setObjectName(QStringLiteral("RbePassword"));
    RbfPassword = new QRadioButton(U("资金密码"), group);
    RbfPassword->setObjectName(QStringLiteral("RbfPassword"));
    RbePassword->setChecked(true);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(RbePassword);
    kinds->addWidget(RbfPassword);
    grid->addLayout(kinds, 0, 0, 1, 2);
    EdtOldPass = box("EdtOldPass", "旧密码：", 1);
    EdtNewPass = box("EdtNewPass", "新密码：", 2);
    EdtNewPass2 = box("EdtNewPass2", "再输一遍：", 3);
    btnOk = new QPushButton(U("确认"), group);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(U("取消"), group);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    outer->addWidget(group, 0, Qt::AlignTop);

    const IniFile ini(s_.ctx.ExeDir + "Kestrion.ini");
    std::string help = ini.ReadString("Param", G("密码修改提示信息"), G(kDefaultHelp));
    for (size_t at = help.find('^'); at != std::string::npos; at = help.find('^', at + 2))
        help.replace(at, 1, "\r\n");
    lblModiPassHelp = new QLabel(QStringFromGbk(help), page);
    lblModiPassHelp->setObjectName(QStringLiteral("lblModiPassHelp"));
    lblModiPassHelp->setWordWrap(true);
    lblModiPassHelp->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    outer->addWidget(lblModiPassHelp, 1);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(RbePassword, &QRadioButton::clicked, this, [this] { RbePasswordClick(); });
    connect(RbfPassword, &QRadioButton::clicked, this, [this] { RbePasswordClick(); });
}

void ModiPassPage::clearBoxes() {
    for (QLineEdit* e : {EdtOldPass, EdtNewPass, EdtNewPass2})
        if (!e->text().isEmpty()) e->clear();
}

void ModiPassPage::RbePasswordClick() {
    clearBoxes();
}

void ModiPassPage::btnCancelClick() {
    clearBoxes();
}

void ModiPassPage::btnOkClick() {
    const bool fund = RbfPassword->isChecked();
    const std::string old = Typed(EdtOldPass);
    const std::string fresh = Typed(EdtNewPass);
    const PasswordChangeCheck check =
        CheckPasswordChange(fund, old, fresh, Typed(EdtNewPass2), s_.op().Password);
    if (check != PasswordChangeCheck::Ok) {
        MsgBoxCentered(s_.messages, U(PasswordChangeRefusalText(check)), MessageKind::Warning);
        (check == PasswordChangeCheck::WrongOld ? EdtOldPass : EdtNewPass)->setFocus();
        return;
    }
    if (fund) {
        if (s_.send("5103", ChangeFundPasswordBody(s_.op(), old, fresh), Origin::Page(PageId::Password)))
            PendingNewPassword = fresh;
        return;
    }
    if (s_.send("5101", ChangePasswordBody(s_.op(), old, fresh), Origin::Page(PageId::Password)))
        SentNewPassword = fresh;
}

void ModiPassPage::Answer5101(const Answer& a) {
    s_.host.show(PageId::Password);
    if (a.ok() && !SentNewPassword.empty()) {
        TROperator& op = s_.op();
        op.Password = SentNewPassword;
        SentNewPassword.clear();
        const std::string client = std::to_string(op.ClientNo);
        // The line keeps its form: client, name and the password, the last without its '|'.
        for (std::string& line : form_.ClientAccounts)
            if (GetField(line, 0) == client)
                line = client + "|" + GetField(line, 1) + "|" + op.Password;
        clearBoxes();
        s_.timer.state().PasswordChangedNotice = true;
    }
    if (EdtOldPass->isEnabled()) EdtOldPass->setFocus();
}

void ModiPassPage::Answer5103(const Answer& a) {
    if (!a.ok()) {
        MsgBoxCentered(s_.messages, QStringFromGbk(a.errorText), MessageKind::Error);
        return;
    }
    s_.op().TransferPassword = PendingNewPassword;
    clearBoxes();
    Q_EMIT fundPasswordChanged(PendingNewPassword);
    MsgBoxCentered(s_.messages, U("资金密码修改成功！"), MessageKind::Information);
}

bool ModiPassPage::eventFilter(QObject* watched, QEvent* event) {
    if (InputRegistry::FilterNavigationKey(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}
