#include "contract_listing.h"

#include <algorithm>
#include <string>

#include "common/gbk.h"

namespace {

std::string TwoDigits(int n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace

std::vector<ContractConfig> ListedContracts(const VarietyConfig& variety, int yyyymmdd) {
    std::vector<ContractConfig> out;
    if (variety.months.empty()) return out;
    const int yy = yyyymmdd / 10000 % 100;
    int yearsOn = 0;
    int last = yyyymmdd / 100 % 100 - 1;  // the month before the current one
    for (int n = 0; n < variety.count; ++n) {
        const auto next = std::find_if(variety.months.begin(), variety.months.end(),
                                       [last](int m) { return m > last; });
        int month = 0;
        if (next == variety.months.end()) {
            ++yearsOn;
            month = variety.months.front();
        } else {
            month = *next;
        }
        last = month;

        const int year = (yy + yearsOn) % 100;
        const std::string yearText = TwoDigits(year);
        ContractConfig c;
        c.code = variety.prefix + (variety.oneYearDigit ? yearText.substr(1) : yearText) +
                 TwoDigits(month);
        c.exchange = variety.exchange;
        c.name = variety.name;
        if (variety.yearMark) c.name += G(year % 2 != 0 ? "单" : "双");
        const bool shortName = c.name.size() <= 4;  // GBK bytes: two Chinese characters
        c.name += TwoDigits(month);
        if (shortName) c.name += G("月");
        c.prevSettle = variety.prevSettle + n * variety.tick;
        c.tick = variety.tick;
        c.limitPercent = variety.limitPercent;
        out.push_back(std::move(c));
    }
    return out;
}
