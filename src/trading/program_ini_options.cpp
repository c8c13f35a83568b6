#include "trading/program_ini_options.h"

#include <QCheckBox>
#include <QGridLayout>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"

namespace {
const char* const kParam = "Param";
}  // namespace

ProgramIniOptions::ProgramIniOptions(TfrmMain& form, const PageServices& services)
    : QObject(&form), path_(services.ctx.ExeDir + "Kestrion.ini") {
    setObjectName(QStringLiteral("ProgramIniOptions"));
    chkLoginButtons = new QCheckBox(U("登录使用确认按钮"), form.TabSLogin);
    chkLoginButtons->setObjectName(QStringLiteral("chkLoginButtons"));
    chkLoginButtons->setChecked(IniFile(path_).ReadBool(kParam, G("登陆使用确认按钮"), false));
    // Beside the first line of the login information, clear of the system information box.
    if (auto* grid = qobject_cast<QGridLayout*>(form.TabSLogin->layout()))
        grid->addWidget(chkLoginButtons, 0, grid->columnCount(), Qt::AlignRight);
    MessageService& messages = services.messages;
    form.AddCloseStep([this, &messages] {
        std::string error;
        if (!saveOnClose(&error))
            MsgBoxCentered(messages,
                           U("登录设置未能保存：") + QString::fromLocal8Bit(error.c_str()),
                           MessageKind::Warning);
    });
}

bool ProgramIniOptions::saveOnClose(std::string* error) const {
    IniFile ini(path_);
    // A file that exists but cannot be read is not written over with only these two keys.
    if (!ini.loaded(error)) return false;
    ini.SetString(kParam, G("登陆使用确认按钮"), chkLoginButtons->isChecked() ? "1" : "0");
    return ini.save(error);
}
