/*
 * Builds the body of the 5100 login request and reads a successful answer into the operator
 * record. ReadLoginAnswer makes sure the first line names the expected client before it writes
 * anything, compares versions and configuration dates, then fills the record along one of two
 * field layouts; the remaining lines supply exchange trading codes. What the caller has to act on
 * comes back in LoginAnswerResult, and nothing here shows a message.
 */
#include "login_answer.h"

#include <chrono>
#include <string>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "trading/core/answer_records.h"

namespace {

// Keeps the other characters in their order: "12345" becomes "15".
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
        // A value with a fraction is cut to whole days: 45292.75 counts as 45292.
        double d = 0;
        if (!TryParseDecimal(field, d)) return std::nullopt;
        days = static_cast<long long>(d);
    }
    // The upper bound keeps the calendar arithmetic small before the year is tested. 45292 days
    // after the base is 1 January 2024, returned as 2024 * 10000 + 1 * 100 + 1 = 20240101.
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
    const LoginRecord login(line1);
    using F = LoginField;
    using K = Login2006Field;
    const auto f = [&](auto field) -> const std::string& { return login.text(field); };

    long long client = 0;
    result.clientMatches = TryParseInt(TrimView(f(F::Client)), client) && client == expectedClient;
    // Nothing has been written to op yet, so an answer for another client leaves the record as it
    // was.
    if (!result.clientMatches) return result;

    const bool kind2006 = f(F::ServerKind) == "2006";
    const std::string serverVersion = f(F::ServerVersion);

    // Version check: the login goes on in every case.
    if (!serverVersion.empty()) {
        // Only build numbers are compared. A newer server gives the upgrade text; an older one
        // gives the text it sent, or the upgrade text if that is empty; equal builds leave the
        // message empty.
        const int s = VersionBuildNumber(serverVersion);
        const int p = VersionBuildNumber(programVersion);
        if (s > p) {
            result.versionMessage = UpgradeText();
        } else if (s < p) {
            const std::string own = kind2006 ? f(K::OwnVersionText) : f(F::OwnVersionText);
            result.versionMessage = own.empty() ? UpgradeText() : own;
        }
    }

    // Configuration date, only when the server runs our version (or names none).
    if (serverVersion.empty() || serverVersion == programVersion) {
        long long serverConfig = 0;
        // Outside the 2006 layout the ServerKind field itself is read as the configuration date.
        // Text that is no number leaves configOutdated false.
        if (TryParseInt(TrimView(kind2006 ? f(K::ConfigDate) : f(F::ServerKind)), serverConfig) &&
            serverConfig > localConfigDate)
            result.configOutdated = true;
    }

    op.ClientName = f(F::ClientName);
    op.Rights = RemoveRights234(f(F::Rights));
    op.QuotesOn = f(F::QuotesOn) == "1";
    op.BankOn = f(F::BankOn) == "1";
    op.BillConfirmState = f(F::BillConfirmState);
    op.ServerVersion = serverVersion;
    op.ShowSystemInfo = f(F::ShowSystemInfo) == "1";
    op.LastTradeDate = f(F::LastTradeDate);
    op.CurrentTradeDate = f(F::CurrentTradeDate);
    op.LastLoginIp = f(F::LastLoginIp);
    op.LastLoginDate = f(F::LastLoginDate);
    op.LastLoginTime = f(F::LastLoginTime);
    op.ServerKind = f(F::ServerKind);
    op.ServersTabFlag = f(F::ServersTabFlag);
    // Cleared first because only the 2006 branch reads the flag; otherwise a value from an earlier
    // answer would remain.
    op.CALogin = false;
    if (kind2006) {
        op.LoginEcho = f(K::LoginEcho);
        op.CALogin = f(K::CALogin) == "1";
        op.ShowExchRisk = f(K::ShowExchRisk);
        op.BillMode = f(K::BillMode);
        op.ShowFee = f(K::ShowFee);
        op.WebBillUrl = f(K::WebBillUrl);
        op.ShowMarginRatio = f(K::ShowMarginRatio);
        op.BillConfirmMode = f(K::BillConfirmMode);
    } else {
        op.LoginEcho = "0";
        op.ShowFee = f(F::ShowFee).empty() ? "1" : f(F::ShowFee);
        op.BillMode = f(F::BillMode);
        op.WebBillUrl = f(F::WebBillUrl);
        op.FeeRowFlag = f(F::FeeRowFlag);
        op.BillConfirmMode = f(F::BillConfirmMode);
        op.ShowExchRisk = "1";
    }
    if (!f(F::SystemInfo).empty()) op.SystemInfoText = f(F::SystemInfo);
    // Has to follow the layout branches, since they set BillMode.
    if (op.BillMode == "2" && op.BillConfirmState == "1") op.BillConfirmState = "3";

    result.serverDate = DayCountToDate(f(F::ServerDate));

    // Lines 2 to n: exchange code and the client's trading code there.
    if (eol != std::string_view::npos) {
        // The + 2 skips the line break. Exchanges other than 1 to 4 are ignored, a later line for
        // the same exchange replaces the earlier one, and an exchange not listed keeps its old
        // code.
        ForEachRecord(text.substr(eol + 2), [&](std::string_view line) {
            const TradeCodeRecord record(line);
            const std::string exch = record.trimmed(TradeCodeField::ExchType);
            const std::string& code = record.text(TradeCodeField::TradeCode);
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
