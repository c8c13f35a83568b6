/*
 * Turns protocol codes into readable GBK texts, and a few texts back into codes, and holds small
 * helpers for versions, dates, indexes and currency amounts. The tables are written as UTF-8
 * literals and converted once, on first use, into static maps from which Lookup copies a text. A
 * code without an entry gets what its function chooses: a general text, the code itself, a default
 * entry or an empty string. Amounts pass through ReadAmount into whole ten-thousandths, are
 * compared and added in 128 bits and return to text through FormatAmount.
 */
#include "code_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

#include "gbk.h"

namespace {

// A text read as a whole number the lenient way: leading blanks, an optional sign, decimal
// digits and nothing after them. False when the text is no such number or does not fit.
bool ReadWholeNumber(std::string_view s, int64_t& out) {
    // Only blanks in front are skipped. One at the end fails the last test, so " 12" reads as 12
    // while "12 " is no number.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    s.remove_prefix(i);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // from_chars takes a minus sign but no plus, which is why the plus is removed by hand.
        // Without this test "+-5" would then read as -5.
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // The number must use up the text: "12a" stops at the 'a' and is refused. By then `out`
    // already holds 12, so a caller must look at the result before using the value.
    return ec == std::errc() && ptr == end;
}

int64_t WholeNumberOrZero(std::string_view s) {
    int64_t v = 0;
    // Zero stands both for a real "0" and for a text that is no number; the callers below rely on
    // this to reach their entry 0.
    return ReadWholeNumber(s, v) ? v : 0;
}

// Looks a code up in a table of (code, UTF-8 text) pairs converted to GBK once.
template <typename Key>
using GbkTable = std::map<Key, std::string>;

// N is given by hand at each call and must equal the number of rows. Too small a count does not
// compile, while too large a one leaves rows with a null text pointer at the end.
template <typename Key, size_t N>
GbkTable<Key> MakeTable(const std::array<std::pair<Key, const char*>, N>& rows) {
    GbkTable<Key> t;
    // emplace keeps the first row when a code appears twice, so a repeated key further down has no
    // effect.
    for (const auto& [k, v] : rows) t.emplace(k, G(v));
    return t;
}

template <typename Key>
std::string Lookup(const GbkTable<Key>& t, const Key& k, std::string_view fallback = {}) {
    // The text is returned as a copy, and without a fallback a missing code gives an empty string.
    auto it = t.find(k);
    return it != t.end() ? it->second : std::string(fallback);
}

const GbkTable<std::string_view>& ExchangeTable() {
    // The keys are views of string literals, which live as long as the program; keys taken from
    // temporary strings would dangle in this static map.
    static const auto t = MakeTable<std::string_view, 4>(
        {{{"1", "郑州"}, {"2", "大连"}, {"3", "上海"}, {"4", "中金"}}});
    return t;
}

bool IsBlank(char c) {
    // The cast matters for GBK: where char is signed, bytes from 0x80 up are negative and would
    // otherwise count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string WithoutDigits(std::string_view s) {
    // Leaves the letters of a contract code, so that two delivery months of one commodity compare
    // equal: "cu2405" and "cu2409" both give "cu".
    std::string r;
    for (char c : s)
        if (c < '0' || c > '9') r += c;
    return std::string(Trim(r));
}

// ---- currency amounts in whole ten-thousandths ----

using Amount = __int128;  // room for a - b and m + f of any two amounts that fit in int64

// An amount text: optional blanks, sign, digits with an optional '.', blanks. Decimals past the
// fourth are rounded half away from zero. Not an amount (or out of range): 0.
int64_t ReadAmount(std::string_view s) {
    // The digits are gathered in two parts and joined at the end. For "-1.23456" whole is 1, frac
    // is 2345 and the fifth decimal, 6, rounds up, which gives 10000 + 2345 + 1 = 12346 and, with
    // the sign, -12346.
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    Amount whole = 0;
    int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    bool anyDigit = false;
    bool seenPoint = false;
    for (char c : s) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!seenPoint) {
                whole = whole * 10 + (c - '0');
                // Checked after each digit, so `whole` stays at or below 922337203685477 and a
                // long run of digits cannot overflow even the wide type.
                if (whole > std::numeric_limits<int64_t>::max() / 10000) return 0;
            } else if (fracDigits < 4) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = c >= '5';
                // Counting on to five makes the later decimals pass unused, so only the fifth one
                // decides the rounding. They must still be digits, or the text is refused.
                ++fracDigits;
            }
        } else {
            return 0;
        }
    }
    // A sign or a point alone, or an empty text, reaches this line without a digit.
    if (!anyDigit) return 0;
    // Short fractions are brought to four places: "1.5" has frac 5 after one digit and becomes
    // 5000.
    for (int i = fracDigits; i < 4; ++i) frac *= 10;
    // Rounding carries into the whole part by plain addition: "1.99995" gives 10000 + 9999 + 1 =
    // 20000, which is 2.
    Amount v = whole * 10000 + frac + (roundUp ? 1 : 0);
    // The earlier test covers the whole part only; 922337203685477.9999 passes it and goes over
    // the limit here, through its fraction.
    if (v > std::numeric_limits<int64_t>::max()) return 0;
    return static_cast<int64_t>(negative ? -v : v);
}

// An amount as text the way a currency-to-text conversion writes it: no trailing zeros.
std::string FormatAmount(Amount v) {
    // The sign is taken off first so that division and remainder work on a positive value and an
    // amount between -1 and 0 keeps its minus: -5000 gives "-0.5".
    bool negative = v < 0;
    if (negative) v = -v;
    auto whole = v / 10000;
    auto frac = static_cast<int>(v % 10000);
    std::string digits;
    // The body runs at least once, so an amount below one still gets its leading "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    std::string r = negative ? "-" + digits : digits;
    if (frac != 0) {
        std::string f(4, '0');
        // Filled from the right over a text of zeros, so the zeros after the point survive: 10050
        // has frac 50, which becomes "0050" and, with the end trimmed, "1.005".
        for (int i = 3; i >= 0; --i, frac /= 10) f[i] = static_cast<char>('0' + frac % 10);
        while (f.back() == '0') f.pop_back();
        r += '.' + f;
    }
    return r;
}

}  // namespace

std::string ExchangeName(std::string_view code) {
    static const std::string unknown = G("未知");
    return Lookup(ExchangeTable(), code, unknown);
}

std::string ExchangeNameOfCode(std::string_view code) {
    // Each 'F' is dropped before the lookup, so "F3" finds the entry of "3". A code not in the
    // table comes back in its stripped form, "F9" as "9".
    std::string stripped;
    for (char c : code)
        if (c != 'F') stripped += c;
    return Lookup(ExchangeTable(), std::string_view(stripped), stripped);
}

std::string BuySellText(std::string_view code) {
    static const std::string buy = G("买入"), sell = G("卖出");
    // Only "1" is a buy; any other code, an empty one included, reads as a sell.
    return code == "1" ? buy : sell;
}

std::string BuySellCode(std::string_view text) {
    static const std::string buy = G("买入");
    // The comparison is byte for byte with the GBK text, so a UTF-8 text never matches and gives
    // "2".
    return text == buy ? "1" : "2";
}

std::string OpenCloseText(std::string_view code) {
    static const std::string open = G("开仓"), close = G("平仓");
    // Any code but "1" reads as a close, so both "2" and the "4" of OpenCloseCode give the same
    // text, and "4" does not survive a round trip.
    return code == "1" ? open : close;
}

std::string OpenCloseCode(std::string_view text) {
    static const std::string open = G("开仓"), close = G("平仓");
    // Both texts are compared here, unlike in BuySellCode, because a text that is neither has a
    // code of its own.
    if (text == open) return "1";
    if (text == close) return "2";
    return "4";
}

std::string HedgeText(std::string_view code) {
    static const std::string hedge = G("套保"), speculation = G("投机");
    return code == "1" ? hedge : speculation;
}

std::string TimeConditionText(char code) {
    static const auto t = MakeTable<char, 8>({{{'0', "无"},
                                               {'1', "即时全部成交"},
                                               {'2', "即时部分成交"},
                                               {'3', "当日有效"},
                                               {'4', "取消前有效"},
                                               {'5', "指定日期前有效"},
                                               {'6', "集合竞价有效"},
                                               {'7', "本节有效"}}});
    // A code outside '0' to '7' gives an empty text, not the entry of '0'.
    return Lookup(t, code);
}

std::string VolumeConditionText(char code) {
    static const auto t = MakeTable<char, 5>({{{'0', "无"},
                                               {'1', "全部成交"},
                                               {'2', "立即成交和撤消"},
                                               {'3', "任何数量"},
                                               {'4', "最小数量"}}});
    return Lookup(t, code);
}

std::string OrderKindText(std::string_view code) {
    static const auto byText = MakeTable<std::string_view, 5>({{{"A", "期权垂直卖权套利"},
                                                                {"B", "期权水平买权套利"},
                                                                {"C", "期权水平卖权套利"},
                                                                {"D", "期权跨式套利"},
                                                                {"E", "期权宽跨式套利"}}});
    static const auto byNumber = MakeTable<int64_t, 10>({{{0, "基本订单"},
                                                          {1, "套利定单"},
                                                          {2, "组合定单"},
                                                          {3, "批量定单"},
                                                          {4, "期权执行申请定单"},
                                                          {5, "双边报价定单"},
                                                          {6, "互换订单"},
                                                          {7, "跨期套利"},
                                                          {8, "跨品种套利"},
                                                          {9, "期权垂直买权套利"}}});
    // The letters must be tried first: as numbers they would read as 0 and give the basic order.
    // Numbers are compared by value, so "07" finds entry 7, and an unlisted or unreadable code
    // falls back to entry 0.
    if (auto it = byText.find(code); it != byText.end()) return it->second;
    return Lookup(byNumber, WholeNumberOrZero(code), byNumber.at(0));
}

std::string OrderPriceTypeText(std::string_view code) {
    static const auto byText = MakeTable<std::string_view, 5>({{{"A", "跨期套利确认"},
                                                                {"B", "持仓套保确认"},
                                                                {"C", "请求报价"},
                                                                {"D", "期权权力行使"},
                                                                {"E", "期权权力放弃"}}});
    static const auto byNumber = MakeTable<int64_t, 8>({{{0, "限价单"},
                                                         {1, "市价单"},
                                                         {2, "止损定单"},
                                                         {3, "止盈定单"},
                                                         {4, "限价止损定单"},
                                                         {5, "限价止盈定单"},
                                                         {6, "止损"},
                                                         {7, "组合定单"}}});
    // Works as in OrderKindText, but the numbers end at 7: "9" has no entry here and gives the
    // text of 0, the limit order.
    if (auto it = byText.find(code); it != byText.end()) return it->second;
    return Lookup(byNumber, WholeNumberOrZero(code), byNumber.at(0));
}

std::string EntrustStatusText(char code, std::string_view serverKind) {
    static const auto older = MakeTable<char, 16>({{{'1', "待撤"},
                                                    {'2', "正撤"},
                                                    {'3', "部撤"},
                                                    {'4', "已撤"},
                                                    {'5', "未报"},
                                                    {'6', "待报"},
                                                    {'7', "正报"},
                                                    {'8', "待查"},
                                                    {'9', "已查"},
                                                    {'A', "已报"},
                                                    {'B', "部成"},
                                                    {'C', "已成"},
                                                    {'D', "查错"},
                                                    {'E', "撤废"},
                                                    {'F', "废单"},
                                                    {'G', "转帐"}}});
    // The two server kinds give the same character different meanings: '4' is a cancelled order in
    // the table above and a partly filled one awaiting cancellation in this one. An entry must
    // therefore be changed in the table of its own kind.
    static const auto kind2006 = MakeTable<char, 15>({{{'0', "未报"},
                                                       {'1', "待报"},
                                                       {'2', "已报"},
                                                       {'3', "已报待撤"},
                                                       {'4', "部成待撤"},
                                                       {'5', "部撤"},
                                                       {'6', "已撤"},
                                                       {'7', "部成"},
                                                       {'8', "已成"},
                                                       {'9', "废单"},
                                                       {'B', "未报"},
                                                       {'C', "正报"},
                                                       {'D', "撤废"},
                                                       {'G', "单腿成交"},
                                                       {'W', "待确认"}}});
    // Only the exact text "2006" selects the second table; other kinds, an empty one included, use
    // the first. A status missing from the chosen table gives an empty text and is not looked up
    // in the other.
    return Lookup(serverKind == "2006" ? kind2006 : older, code);
}

std::string SpreadKindText(std::string_view kind, std::string_view code1, std::string_view code2) {
    static const std::string calendar = G("跨期"), interCommodity = G("跨品种");
    std::string k(kind);
    // Without a stated kind the two codes decide. "SR405" and "SR409" both leave "SR", so the
    // spread is over months, SPD; "a2405" and "m2405" leave different letters and give IPS.
    if (k == "-" || k == "0") k = WithoutDigits(code1) != WithoutDigits(code2) ? "IPS" : "SPD";
    // A kind that is already a readable text is turned back into its code, so the function can be
    // applied to its own result without changing it.
    if (k == calendar) k = "SPD";
    if (k == interCommodity) k = "IPS";
    // Whatever is not IPS by now, unknown kinds included, reads as a spread over months.
    return k == "IPS" ? interCommodity : calendar;
}

std::string SocketErrorText(int number) {
    // The keys are Windows socket error numbers, and other numbering, such as Linux errno values,
    // finds only the general text. Each text ends in a colon because the number is appended: 10061
    // ends in "错误号:10061".
    static const auto t = MakeTable<int, 14>({{{10048, "所指地址已被使用，错误号:"},
                                               {10049, "本机无法获得所指定的地址，错误号:"},
                                               {10050, "网络子系统失效，错误号:"},
                                               {10051, "网络不能到达，错误号:"},
                                               {10052, "网络远端复位，错误号:"},
                                               {10053, "由于超时或其它错误导致虚电路终止，错误号:"},
                                               {10054, "虚电路被远端复位，错误号:"},
                                               {10055, "无可用缓冲区空间，错误号:"},
                                               {10060, "连接超时，错误号:"},
                                               {10061, "连接请求被拒绝，错误号:"},
                                               {10064, "主机关闭，错误号:"},
                                               {10065, "主机不能到达，错误号:"},
                                               {11001, "主机找不到，错误号:"},
                                               {11004, "没有数据，错误号:"}}});
    static const std::string other = G("连接发生错误，错误号:");
    return Lookup(t, number, other) + std::to_string(number);
}

namespace {

const GbkTable<int>& FunctionNames() {
    // A new row needs the count in the template argument raised with it.
    static const auto t = MakeTable<int, 74>({{{5100, "客户校验"},
                                               {5101, "修改密码"},
                                               {5102, "客户转帐密码校验"},
                                               {5103, "客户修改转帐密码"},
                                               {5105, "柜员登录校验"},
                                               {5106, "柜员修改密码"},
                                               {5200, "检查合约代码"},
                                               {5201, "检查委托价格"},
                                               {5202, "委托确认"},
                                               {5203, "委托撤单"},
                                               {5300, "查资金"},
                                               {5301, "查委托"},
                                               {5302, "查成交"},
                                               {5303, "查持仓"},
                                               {5304, "查资金存取"},
                                               {5305, "查行情"},
                                               {5306, "取账单"},
                                               {5307, "账单确认"},
                                               {5308, "取合约代码"},
                                               {5309, "取合约保证金设置"},
                                               {5401, "取转帐帐户"},
                                               {5402, "期银转帐请求"},
                                               {5403, "查询转帐请求"},
                                               {5404, "查转帐资金"},
                                               {5420, "取关联交易信息"},
                                               {5421, "增加关联小组"},
                                               {5422, "删除关联小组"},
                                               {5423, "增加关联小组客户"},
                                               {5424, "修改关联小组客户"},
                                               {5425, "删除关联小组客户"},
                                               {5426, "关联委托"},
                                               {5427, "关联委托撤单"},
                                               {5428, "查询关联委托"},
                                               {5429, "检查关联委托价格"},
                                               {5430, "查询关联委托明细"},
                                               {5431, "设置代理客户顺序"},
                                               {5435, "维护止损止盈参数"},
                                               {5436, "删除止损止盈参数"},
                                               {5437, "查询止损止盈参数"},
                                               {5438, "止损止盈委托"},
                                               {5439, "查询止损止盈委托"},
                                               {5440, "修改止损止盈委托"},
                                               {5441, "修改止损止盈委托状态"},
                                               {5442, "行情触发委托"},
                                               {5443, "修改行情触发委托"},
                                               {5444, "修改行情触发状态"},
                                               {5445, "查询行情触发委托"},
                                               {5446, "成交触发委托"},
                                               {5447, "修改成交触发委托"},
                                               {5448, "修改成交触发状态"},
                                               {5449, "查询成交触发委托"},
                                               {5450, "套利委托"},
                                               {5451, "修改套利委托"},
                                               {5452, "修改套利状态"},
                                               {5453, "查询套利委托"},
                                               {5454, "止损止盈撤消"},
                                               {5455, "检查委托价格2"},
                                               {5456, "成交触发撤消"},
                                               {5457, "批量委托确认"},
                                               {5458, "批量委托查询"},
                                               {5501, "预约取款登记"},
                                               {5502, "预约取款查询"},
                                               {5503, "预约取款"},
                                               {5504, "取银行号"},
                                               {5505, "预约取款废除"},
                                               {5506, "取交易所时间差"},
                                               {5507, "取CFMMC查询密码"},
                                               {5508, "检查组合合约代码"},
                                               {5509, "期货组合委托确认"},
                                               {5510, "取组合合约代码"},
                                               {5998, "取系统信息"},
                                               {9001, "查询最新版本"},
                                               {9002, "查询下载文件"},
                                               {9003, "下载文件"}}});
    return t;
}

std::string Undefined(std::string_view number) {
    // The number is kept in the brackets as it was given, so an unlisted function can still be
    // identified from the text.
    static const std::string prefix = G("未定义[");
    return prefix + std::string(number) + "]";
}

}  // namespace

std::string FunctionName(int number) {
    const auto& t = FunctionNames();
    if (auto it = t.find(number); it != t.end()) return it->second;
    return Undefined(std::to_string(number));
}

std::string FunctionName(std::string_view number) {
    int64_t n = 0;
    // The range is tested before the cast, since a number too large for int could otherwise wrap
    // onto a listed one: 4294972396 is 5100 plus 2 to the power of 32.
    if (ReadWholeNumber(number, n) && n >= std::numeric_limits<int>::min() &&
        n <= std::numeric_limits<int>::max()) {
        const auto& t = FunctionNames();
        if (auto it = t.find(static_cast<int>(n)); it != t.end()) return it->second;
    }
    // Uses the caller's text and not the number read, so a text that is no number also appears
    // unchanged.
    return Undefined(number);
}

int VersionBuildNumber(std::string_view version) {
    // Works by position, not by splitting at the points: the fifth character is a single digit and
    // the build starts at the seventh. "1.0.2.0345" gives 2 * 10000 + 345 = 20345. A text that
    // does not fit this layout gives 0.
    if (version.size() < 5) return 0;
    char minor = version[4];
    if (minor < '0' || minor > '9') return 0;
    int64_t build = 0;
    // At most four characters are read, which keeps the build below 10000 and out of the digit
    // multiplied in front of it.
    if (version.size() < 7 || !ReadWholeNumber(version.substr(6, 4), build)) return 0;
    return (minor - '0') * 10000 + static_cast<int>(build);
}

int MinIndex(std::span<const int64_t> values) {
    // An empty list has no position to return, so callers must expect -1. Among equal values the
    // first wins: {3, 1, 1} gives 1.
    if (values.empty()) return -1;
    return static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin());
}

int MaxIndex(std::span<const int64_t> values) {
    if (values.empty()) return -1;
    // max_element also returns the first of several equal values, so {5, 9, 9} gives 1.
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

std::string TrimZeros(std::string_view s) {
    // Without a point the zeros at the end carry value, and "100" must stay as it is.
    if (s.find('.') == std::string_view::npos) return std::string(s);
    while (!s.empty() && s.back() == '0') s.remove_suffix(1);
    // Reached when all decimals were zeros: "2.00" has become "2." and ends as "2", while "1.50"
    // stopped at "1.5".
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    return std::string(s);
}

std::string CheckYearMonth(int yyyymm) {
    std::string s = std::to_string(yyyymm);
    // The sign is tested too because -12345 also has six characters.
    if (s.size() != 6 || s[0] == '-') {
        throw std::invalid_argument("'" + s + "' is not a valid year and month");
    }
    int month = std::stoi(s.substr(4, 2));
    if (month < 1 || month > 12) {
        throw std::invalid_argument("'" + s + "' is not a valid year and month");
    }
    // The month is written without a leading zero: 202403 gives "20243" and 202412 gives "202412",
    // so the length of the result varies.
    return s.substr(0, 4) + std::to_string(month);
}

std::chrono::year_month_day IntToDateChecked(int yyyymmdd) {
    std::string s = std::to_string(yyyymmdd);
    // Eight characters are required, so a year below 1000 is refused; the sign test stops a
    // negative number of seven digits.
    if (s.size() != 8 || s[0] == '-') {
        throw std::invalid_argument("'" + s + "' is not a valid date");
    }
    std::chrono::year_month_day d{
        std::chrono::year(std::stoi(s.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(std::stoi(s.substr(4, 2)))),
        std::chrono::day(static_cast<unsigned>(std::stoi(s.substr(6, 2))))};
    // ok() checks the day against its month and year: 20240229 passes, 20230229 throws.
    if (!d.ok()) throw std::invalid_argument("'" + s + "' is not a valid date");
    return d;
}

std::string MaxOfLimitAndRest(std::string_view a, std::string_view b, std::string_view c) {
    // Converting the first operand makes the subtraction run in 128 bits, where no two amounts can
    // overflow. With a "10", b "4.5" and c "5" the rest is 5.5, which is above the limit, so the
    // result is "5.5". A text that is no amount counts as 0.
    Amount rest = Amount(ReadAmount(a)) - ReadAmount(b);
    Amount limit = ReadAmount(c);
    return FormatAmount(std::max(limit, rest));
}

std::string MinOfLimitAndRest(std::string_view a, std::string_view b, std::string_view c) {
    // The same rest as in MaxOfLimitAndRest, but the smaller side wins: "10", "4.5" and "5" give
    // "5". The rest may be negative, and the result then is too.
    Amount rest = Amount(ReadAmount(a)) - ReadAmount(b);
    Amount limit = ReadAmount(c);
    return FormatAmount(std::min(limit, rest));
}

std::string PickAmountByLimit(std::string_view a, std::string_view b, std::string_view c,
                              std::string_view d, std::string_view e, std::string_view f) {
    // Compares the limit c with a - b and answers from the other three amounts. With a "10" and b
    // "4" the rest is 6: a limit of 5 gives the smaller of d and e, 6 gives that amount plus f,
    // and 7 gives f alone.
    Amount rest = Amount(ReadAmount(a)) - ReadAmount(b);
    Amount limit = ReadAmount(c);
    Amount smaller = std::min(ReadAmount(d), ReadAmount(e));
    Amount extra = ReadAmount(f);
    if (limit < rest) return FormatAmount(smaller);
    // Equality is exact because amounts are whole ten-thousandths; "6" and "6.0000" are the same
    // value here, with no floating-point remainder.
    if (limit == rest) return FormatAmount(smaller + extra);
    return FormatAmount(extra);
}

std::string PickAmountByLimitRev(std::string_view a, std::string_view b, std::string_view c,
                                 std::string_view d, std::string_view e, std::string_view f) {
    // The mirror of PickAmountByLimit: the outcomes below and above the rest are exchanged, and
    // the one for equality is the same. With a rest of 6, a limit of 5 gives f and a limit of 7
    // the smaller of d and e. A change to the shared rules has to be made in both functions.
    Amount rest = Amount(ReadAmount(a)) - ReadAmount(b);
    Amount limit = ReadAmount(c);
    Amount smaller = std::min(ReadAmount(d), ReadAmount(e));
    Amount extra = ReadAmount(f);
    if (limit < rest) return FormatAmount(extra);
    if (limit == rest) return FormatAmount(smaller + extra);
    return FormatAmount(smaller);
}
