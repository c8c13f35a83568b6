#include "trading/program_ini_options.h"

#include <QCheckBox>
#include <QGridLayout>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"

const char* const ProgramIniOptions::kDefaultReservationHelp =
    "预约取款流程:^1、预约登记：在右边输入预约信息后，点击[确认],等待期货经纪公司确认。^2、预约"
    "取款：期货经纪公司确认后，点击[查询],处理状态会显示确认信息。^   选择已确认的预约纪录,点击"
    "[预约取款]，需输入资金密码，点击[确认]，等待期货经纪公司复核。^其它说明：^1、预约取消功能只"
    "能对已确认或未确认的预约纪录进行操作。^2、预约取款金额大于200万的用户请提前一天预约。";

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
    // The window shows the stored text, or this one when there is none.
    const std::string help = G("预约取款提示信息");
    if (!ini.ValueExists(kParam, help)) ini.SetString(kParam, help, G(kDefaultReservationHelp));
    return ini.save(error);
}
