/*
 * Reports to the trader what became of a file write: a log line that fails is told on the status
 * line, an option that cannot be stored in a message box. Both option setters go through one
 * template that tries the file first and falls back to memory.
 */
#include "trading/page_steps.h"

#include "common/gbk.h"
#include "common/order_log.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "mainform/page_services.h"

bool WriteOrderLogOrSay(const PageServices& s, const std::string& record, const std::tm& now) {
    std::string error;
    if (AppendOrderLog(s.ctx.ExeDir, s.ctx.Operator.ClientNo, record, s.ctx.Protocol.logMask, now,
                       error))
        return true;
    s.status('1', G("写委托日志失败：") + error);
    return false;
}

void SayOptionsNotSaved(const PageServices& s, const std::string& path) {
    MsgBoxCentered(s.messages,
                   U("设置未能保存，本次运行仍按新设置执行。无法写入文件：") +
                       QString::fromLocal8Bit(path.c_str()),
                   MessageKind::Error);
}

namespace {

template <typename T>
void SetOrKeep(const PageServices& s, T NormalOptions::*member, const T& value) {
    // A false set() means the value was not stored; keep() then holds it for this run, before the
    // message appears.
    if (s.options.set(member, value)) return;
    s.options.keep(member, value);
    SayOptionsNotSaved(s, s.options.path());
}

}  // namespace

void SetOptionOrSay(const PageServices& s, bool NormalOptions::*member, bool value) {
    SetOrKeep(s, member, value);
}

void SetOptionOrSay(const PageServices& s, std::string NormalOptions::*member,
                    const std::string& value) {
    SetOrKeep(s, member, value);
}
