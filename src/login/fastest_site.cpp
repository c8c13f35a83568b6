/*
 * Scores the speed test's rows by delay and load and names the site with the lowest score. Delays
 * are relative to the slowest usable row, so one pass finds that maximum before a second one
 * scores.
 */
#include "fastest_site.h"

#include <cmath>

#include "common/new_function.h"

namespace {

constexpr double kExcluded = 999999;

double Number(const std::string& s) {
    return SafeStrToFloat(s, 0);
}

}  // namespace

std::string SpeedTimeText(const std::string& timeColumn) {
    if (timeColumn.empty()) return {};
    // "=20(ms)" has "(" at 3, so two characters from position 1 give "20".
    const size_t paren = timeColumn.find('(', 1);
    return timeColumn.substr(1, paren == std::string::npos ? std::string::npos : paren - 1);
}

FastestSiteChoice ChooseFastestSite(const std::vector<FastestSiteRow>& rows) {
    FastestSiteChoice choice;
    double tmax = 0;
    std::vector<double> t;
    for (const FastestSiteRow& r : rows) {
        const double ti = r.time == "99999" ? 0 : Number(r.time);
        t.push_back(ti);
        if (ti > tmax) tmax = ti;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const FastestSiteRow& r = rows[i];
        // One such row ends the whole choice, whatever the other rows hold.
        if (TrimStr(r.connectLimit) == "-1") {
            choice.outcome = FastestSiteChoice::Outcome::OldServer;
            choice.scores.clear();
            return choice;
        }
        const double count = Number(r.count);
        const double limit = Number(r.connectLimit);
        // With times 20 and 40 and 50 of 100 clients on the first site, its score is 20/40 +
        // 50/100 = 1.
        double score;
        // A limit of 0 or less, a full site and a failed site are all excluded.
        if (limit <= 0 || count > limit || r.time == "99999" || tmax <= 0)
            score = kExcluded;
        else
            score = std::round((t[i] / tmax + count / limit) * 10000) / 10000;
        choice.scores.push_back(score);
    }
    size_t best = rows.size();
    // Equal scores keep the earlier row.
    for (size_t i = 0; i < choice.scores.size(); ++i)
        if (choice.scores[i] < kExcluded &&
            (best == rows.size() || choice.scores[i] < choice.scores[best]))
            best = i;
    if (best < rows.size()) {
        choice.outcome = FastestSiteChoice::Outcome::Choose;
        choice.name = rows[best].name;
    }
    return choice;
}
