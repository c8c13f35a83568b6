#include "trading/page_steps.h"

#include "common/gbk.h"
#include "common/order_log.h"
#include "mainform/page_services.h"

bool WriteOrderLogOrSay(const PageServices& s, const std::string& record, const std::tm& now) {
    std::string error;
    if (AppendOrderLog(s.ctx.ExeDir, s.ctx.Operator.ClientNo, record, s.ctx.Protocol.logMask, now,
                       error))
        return true;
    s.status('1', G("写委托日志失败：") + error);
    return false;
}
