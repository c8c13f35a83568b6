#pragma once
// The contracts a variety lists on a day, as the exchanges list them: from the current month on,
// the next `count` of its delivery months, running on into the following years.
//   code  the prefix, the year (its last digit, or its last two) and the month in two digits:
//         "SR705", "cu0801"
//   name  the variety's name, the year's mark when the variety carries one ("单" odd, "双"
//         even), the month in two digits and, after a name of at most two Chinese characters,
//         "月": "白糖05月", "沪深三05"
#include <vector>

#include "sim_config.h"

// The variety's contracts on `yyyymmdd`, the nearest first. Each is priced from the variety's
// previous settlement, a tick higher for every contract further out.
std::vector<ContractConfig> ListedContracts(const VarietyConfig& variety, int yyyymmdd);
