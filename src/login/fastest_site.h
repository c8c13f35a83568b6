#pragma once
// The automatic choice of the fastest trade site from the speed test's rows.
#include <string>
#include <vector>

struct FastestSiteRow {
    std::string time;          // milliseconds as text; "99999" for a failed site
    std::string count;         // the site's current client count
    std::string connectLimit;  // its connection limit; "-1" from an older server
    std::string name;
};

struct FastestSiteChoice {
    enum class Outcome {
        Keep,       // no usable row: the current selection stays
        Choose,     // select the site named `name`
        OldServer,  // a site reports no limit: the automatic choice is switched off
    };
    Outcome outcome = Outcome::Keep;
    std::string name;
    std::vector<double> scores;  // per row, for display and tests
};

// The row text of the speed test's Time column ("=20(ms)", "<1(ms)", ">99999(ms)") as the time
// text: the characters between the first one and "(".
std::string SpeedTimeText(const std::string& timeColumn);

FastestSiteChoice ChooseFastestSite(const std::vector<FastestSiteRow>& rows);
