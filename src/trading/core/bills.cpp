/*
 * Builds the bill requests, cleans received bill lines for display, checks typed dates and months,
 * and prepares the name and content of the print file. BillKind runs through most of it, choosing
 * the request code, the caption of the typed date and the file name. For paging, nextPage turns
 * the page number of an answer into the text that BillPageBody takes for the following request.
 * The functions only compute values; sending requests and writing the file are left to the caller.
 */
#include "trading/core/bills.h"

#include <algorithm>
#include <chrono>

#include "common/new_function.h"

const char* BillKindCode(BillKind kind) {
    return kind == BillKind::Day ? "0" : "1";
}

RequestBody BillPageBody(const TROperator& op, BillKind kind, std::string_view page,
                         std::string_view date, const BillClient& client) {
    RequestBody body(op);
    // The kind code is sent twice, on both sides of the page; both places must stay filled for the
    // later fields to keep their positions.
    body.field(BillKindCode(kind)).field(page).field(BillKindCode(kind));
    body.typed(date, kind == BillKind::Day ? "日期" : "月份");
    body.field(client.number).field(client.password);
    return body;
}

RequestBody BillConfirmBody(const TROperator& op, bool certificate,
                            const std::optional<BillClient>& client) {
    RequestBody body(op);
    body.field(op.LastTradeDate).field(certificate ? "True" : "False");
    // Without a client the body ends after the certificate flag: the two fields are left out, not
    // sent empty.
    if (client) body.field(client->number).field(client->password);
    return body;
}

RequestBody WebBillBody(const TROperator& op) {
    return std::move(RequestBody(op).empty(6));
}

std::optional<std::string> BillPageRecord::nextPage() const {
    const std::optional<long long> page = integer(BillPageField::Page);
    // A page that is missing, unreadable or negative gives no next page; page 0 gives "1".
    if (!page || *page < 0) return std::nullopt;
    return std::to_string(*page + 1);
}

std::vector<std::string> FilterBillLines(const std::vector<std::string>& lines) {
    constexpr char kEscape = 27;
    constexpr char kFormFeed = 12;
    std::vector<std::string> out;
    std::string previous;  // trimmed text of the last line shown
    for (const std::string& line : lines) {
        // Since previous starts empty and is empty again after a blank line, leading blanks are
        // dropped and a run of blanks shrinks to one: "", "A", "", "", "B" becomes "A", "", "B".
        if (TrimView(line).empty() && previous.empty()) continue;
        if (line.find(kEscape) != std::string::npos) {
            // The first five characters give way to 30 blanks, wherever in the line the escape
            // stands. A line of five characters or fewer becomes blanks alone and then counts as
            // blank for the next line.
            out.push_back(std::string(30, ' ') + (line.size() > 5 ? line.substr(5) : ""));
        } else if (line.find(kFormFeed) != std::string::npos) {
            // Skipping here leaves previous untouched, so blank lines before and after a form feed
            // line still collapse into one.
            continue;
        } else {
            out.push_back(line);
        }
        previous = TrimStr(out.back());
    }
    return out;
}

bool BlankBill(const std::vector<std::string>& lines) {
    // A bill without lines counts as blank too, since all_of is true for an empty range.
    return std::all_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return TrimView(line).empty(); });
}

namespace {

// The trimmed text as a whole number; a text that is not one counts as 0 (no valid date).
long long TypedNumber(std::string_view text) {
    long long n = 0;
    return TryParseInt(text, n) ? n : 0;
}

bool AllDigitText(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ValidBillDate(std::string_view typed) {
    const std::string_view text = TrimView(typed);
    // The length limit keeps the number small enough for the int cast below, and the digit test
    // rules out signs and inner blanks.
    if (text.size() >= 9 || !AllDigitText(text)) return false;
    const long long n = TypedNumber(text);
    // The smallest accepted value has eight digits, so shorter input fails here. The number is
    // then cut into parts: 20240230 gives 2024, 2 and 30, which ok() rejects, while 20240229
    // passes.
    if (n < 10000101) return false;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(n / 10000)),
                                           std::chrono::month(static_cast<unsigned>(n / 100 % 100)),
                                           std::chrono::day(static_cast<unsigned>(n % 100))};
    return date.ok();
}

bool ValidBillMonth(std::string_view typed) {
    const std::string_view text = TrimView(typed);
    if (text.size() >= 7 || !AllDigitText(text)) return false;
    const long long n = TypedNumber(text);
    // The lower bound forces six digits, and the last two must be a month: 202412 passes, 202413
    // and 202400 do not.
    return n >= 100001 && n % 100 >= 1 && n % 100 <= 12;
}

std::string PrintFileName(BillKind kind) {
    // The names are UTF-8, as the file system keeps names.
    return kind == BillKind::Day ? "最近帐单.PRN" : "最近月帐单.PRN";
}

std::optional<std::string> PrintFilePath(const std::string& exeDir, std::string_view client,
                                         BillKind kind) {
    const std::string_view number = TrimView(client);
    // Digits alone keep the client number a single directory name, with no separator or dots in
    // it; an empty number gives no path.
    if (!AllDigitText(number)) return std::nullopt;
    // No separator is added after exeDir, so it has to end with one. The client's directory is
    // only named here, not created.
    return exeDir + std::string(number) + "/" + PrintFileName(kind);
}

std::string PrintFileContent(const std::vector<std::string>& lines) {
    std::string content;
    // The last line gets its CR LF as well, and an empty list gives empty content.
    for (const std::string& line : lines) content += line + "\r\n";
    return content;
}
