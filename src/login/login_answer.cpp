#include "login_answer.h"

#include <chrono>
#include <string>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"

namespace {

std::string RemoveRights234(std::string_view rights) {
    std::string out;
    for (char c : rights)
        if (c != '2' && c != '3' && c != '4') out.push_back(c);
    return out;
}

std::string UpgradeText() {
    return G("客户端版本同服务端版本不一致，请在非交易时间到『系统设置->在线升级』下载！");
}

}  // namespace

std::string LoginRequestBody(std::string_view account, std::string_view password,
                             std::string_view programVersion, int passwordKind) {
    std::string body = "0||";
    body += account;
    body += "|||";
    body += password;
    body += '|';
    body += programVersion;
    body += '|';
    body += std::to_string(passwordKind);
    body += "|1|0|";
    return body;
}

std::optional<int> DayCountToDate(std::string_view field) {
    long long days = 0;
    if (!TryParseInt(TrimView(field), days)) {
        double d = 0;
        if (!TryParseDecimal(field, d)) return std::nullopt;
        days = static_cast<long long>(d);
    }
    if (days <= 0 || days > 1'000'000) return std::nullopt;
    using namespace std::chrono;
    const sys_days base = sys_days(year{1899} / December / 30);
    const year_month_day ymd{base + std::chrono::days{days}};
    const int y = static_cast<int>(ymd.year());
    if (y < 2000 || y > 2100) return std::nullopt;
    return y * 10000 + static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(ymd.day()));
}

LoginAnswerResult ReadLoginAnswer(std::string_view text, long long expectedClient,
                                  std::string_view programVersion, int localConfigDate,
                                  TROperator& op) {
    LoginAnswerResult result;
    const size_t eol = text.find("\r\n");
    const std::string_view line1 = eol == std::string_view::npos ? text : text.substr(0, eol);
    // Every field is taken from line 1 alone; a missing field is empty.
    auto f = [&](int i) { return std::string(GetFieldView(line1, i, '|')); };

    long long client = 0;
    result.clientMatches = TryParseInt(TrimView(f(1)), client) && client == expectedClient;
    if (!result.clientMatches) return result;

    const bool kind2006 = f(18) == "2006";
    const std::string serverVersion = f(0);

    // Version check: the login goes on in every case.
    if (!serverVersion.empty()) {
        const int s = VersionBuildNumber(serverVersion);
        const int p = VersionBuildNumber(programVersion);
        if (s > p) {
            result.versionMessage = UpgradeText();
        } else if (s < p) {
            const std::string own = f(kind2006 ? 29 : 22);
            result.versionMessage = own.empty() ? UpgradeText() : own;
        }
    }

    // Configuration date, only when the server runs our version (or names none).
    if (serverVersion.empty() || serverVersion == programVersion) {
        long long serverConfig = 0;
        if (TryParseInt(TrimView(f(kind2006 ? 22 : 18)), serverConfig) &&
            serverConfig > localConfigDate)
            result.configOutdated = true;
    }

    op.ClientName = f(2);
    op.Rights = RemoveRights234(f(3));
    op.QuotesOn = f(4) == "1";
    op.BankOn = f(5) == "1";
    op.BillConfirmState = f(7);
    op.ServerVersion = serverVersion;
    op.ShowSystemInfo = f(10) == "1";
    op.LastTradeDate = f(11);
    op.CurrentTradeDate = f(12);
    op.LastLoginIp = f(13);
    op.LastLoginDate = f(16);
    op.LastLoginTime = f(17);
    op.ServerKind = f(18);
    op.ServersTabFlag = f(23);
    op.CALogin = false;
    if (kind2006) {
        op.LoginEcho = f(19);
        op.CALogin = f(20) == "1";
        op.ShowExchRisk = f(24);
        op.BillMode = f(25);
        op.ShowFee = f(26);
        op.WebBillUrl = f(27);
        op.ShowMarginRatio = f(28);
        op.BillConfirmMode = f(30);
    } else {
        op.LoginEcho = "0";
        op.ShowFee = f(19).empty() ? "1" : f(19);
        op.BillMode = f(20);
        op.WebBillUrl = f(21);
        op.FeeRowFlag = f(23);
        op.BillConfirmMode = f(24);
        op.ShowExchRisk = "1";
    }
    if (!f(21).empty()) op.SystemInfoText = f(21);
    if (op.BillMode == "2" && op.BillConfirmState == "1") op.BillConfirmState = "3";

    result.serverDate = DayCountToDate(f(9));

    // Lines 2 to n: exchange code and the client's trading code there.
    if (eol != std::string_view::npos) {
        ForEachRecord(text.substr(eol + 2), [&](std::string_view line) {
            const std::string exch = TrimStr(GetFieldView(line, 0, '|'));
            const std::string code(GetFieldView(line, 2, '|'));
            if (exch == "1")
                op.ExchTradeCode1 = code;
            else if (exch == "2")
                op.ExchTradeCode2 = code;
            else if (exch == "3")
                op.ExchTradeCode3 = code;
            else if (exch == "4")
                op.ExchTradeCode4 = code;
        });
    }
    return result;
}
