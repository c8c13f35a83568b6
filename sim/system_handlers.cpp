#include "system_handlers.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "packet_server.h"

namespace {

constexpr int64_t kDayMs = 86'400'000;

// Milliseconds since midnight as the number HHMMSSmmm.
std::string ClockNumber(int64_t ms) {
    ms %= kDayMs;
    if (ms < 0) ms += kDayMs;
    const int64_t h = ms / 3'600'000, m = ms / 60'000 % 60, s = ms / 1000 % 60, rest = ms % 1000;
    return std::to_string(h * 10'000'000 + m * 100'000 + s * 1000 + rest);
}

// Exchange time differences: one record per exchange, the exchange's time of day as the back
// office's clock plus the exchange's skew.
SimReply ExchangeTimes(const BackOffice& office) {
    const int hhmmss = NowTimeAsInt(office.now());
    const int64_t local =
        (hhmmss / 10000) * 3'600'000LL + (hhmmss / 100 % 100) * 60'000LL + (hhmmss % 100) * 1000LL;
    std::string body;
    for (int i = 0; i < 4; ++i)
        body += JoinFields({"F" + std::to_string(i + 1), std::to_string(kExchangeCorrectionMs),
                            ClockNumber(local + kExchangeClockSkewMs[i] - kExchangeCorrectionMs)}) +
                "\r\n";
    return SimReply::Ok(body);
}

// System information: field 2 is the text shown (line breaks kept).
SimReply SystemInfo(const SimRequest& request, SimSession& session, BackOffice& office) {
    const SimClient* client = ClientByNumber(office, request.field(2));
    std::string text = G("模拟交易系统") + "\r\n" + G("服务器版本：") + office.server().version +
                       "\r\n" + G("交易日：") + std::to_string(office.tradeDate()) + "\r\n" +
                       G("在线客户数：") + std::to_string(session.server().loggedInCount());
    if (client && !client->config.login.systemInfoText.empty())
        text += "\r\n" + client->config.login.systemInfoText;
    return SimReply::Ok(JoinFields({"0", office.server().version, text}) + "\r\n");
}

// Contract codes: one record per variety, in the order of the settings. The client makes the
// day's codes from them as the back office does; a new day's contracts are listed first.
SimReply ContractCodes(BackOffice& office) {
    office.listContracts();
    std::string body;
    for (const VarietyConfig& v : office.varieties()) {
        std::string months;
        for (int m : v.months) months += (months.empty() ? "" : ",") + std::to_string(m);
        body +=
            JoinFields({ExchangeName(v.exchange), v.prefix, v.name, months, std::to_string(v.count),
                        v.yearMark ? G("区分") : "", v.oneYearDigit ? "3" : "4"}) +
            "\r\n";
    }
    return SimReply::Ok(body);
}

// Margin settings, page by page: field 7 of the request is the position string of the last
// record of the page before (empty for the first page). The last record of every page but the
// last carries the position of the next page.
SimReply MarginSettings(const SimRequest& request, const BackOffice& office) {
    const auto& contracts = office.contracts();
    long long start = 0;
    if (!TryParseInt(request.field(7), start) || start < 0) start = 0;
    std::string body;
    const size_t first = static_cast<size_t>(start);
    for (size_t i = first; i < contracts.size() && i < first + kMarginPageSize; ++i) {
        const ContractConfig& cfg = contracts[i]->config;
        // The terms the order book trades with.
        const ContractTerms t = TermsOf(cfg);
        std::vector<std::string> f(25);
        f[0] = cfg.code;
        f[1] = cfg.name;
        f[2] = cfg.exchange;
        f[4] = "1";
        f[5] = std::to_string(t.handSize);
        f[8] = PriceText(cfg.tick);
        f[11] = std::to_string(t.minHands);
        f[14] = std::to_string(t.maxHands);
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%d.%02d", t.marginPercent / 100, t.marginPercent % 100);
        f[16] = ratio;
        const bool lastOfPage = i + 1 == first + kMarginPageSize && i + 1 < contracts.size();
        if (lastOfPage) f[24] = std::to_string(i + 1);
        body += JoinFields(f) + "\r\n";
    }
    return SimReply::Ok(body);
}

}  // namespace

void RegisterSystemHandlers(HandlerTable& table, BackOffice& office) {
    table.add("5506", [&office](const SimRequest&, SimSession&) { return ExchangeTimes(office); });
    table.add("5998",
              [&office](const SimRequest& r, SimSession& s) { return SystemInfo(r, s, office); });
    table.add("5308", [&office](const SimRequest&, SimSession&) { return ContractCodes(office); });
    table.add("5309",
              [&office](const SimRequest& r, SimSession&) { return MarginSettings(r, office); });
}
