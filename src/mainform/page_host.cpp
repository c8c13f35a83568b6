/*
 * Finds a sub-page's parent by ranges of enumerator values, so each group in PageId must stay
 * contiguous between its two ends.
 */
#include "mainform/page_host.h"

std::optional<PageId> ParentPage(PageId page) {
    const int n = static_cast<int>(page);
    if (n >= static_cast<int>(PageId::NormalEntry) && n <= static_cast<int>(PageId::BatchEntry))
        return PageId::Entry;
    if (n >= static_cast<int>(PageId::LoginInfo) &&
        n <= static_cast<int>(PageId::CombinationQuoteSettings))
        return PageId::Settings;
    return std::nullopt;
}
