/*
 * Turns server records into the '|'-separated rows, panel texts and colours of the query and
 * holdings pages, and holds the small decisions around them. A list comes from a pair of
 * functions, one giving the column definitions and one joining the cells in the same order, so the
 * two have to change together. Holdings records also feed the close prefill, which picks side,
 * open/close code and hands from the clicked column. The functions keep no state of their own; the
 * throttle's memory belongs to its caller.
 */
#include "trading/core/query_rules.h"

#include <cmath>
#include <cstdio>

#include "trading/core/answer_records.h"
#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/operator_record.h"
#include "trading/core/order_record.h"

namespace {

// The last field gets its '|' too, so {"a", "b"} becomes "a|b|", and an empty field still holds
// its place. The length counts one separator per field, which makes the reservation exact.
std::string Join(const std::vector<std::string>& fields) {
    size_t length = 0;
    for (const std::string& f : fields) length += f.size() + 1;
    std::string line;
    line.reserve(length);  // a list keeps its rows: no room left over from growing
    for (const std::string& f : fields) (line += f) += '|';
    return line;
}

// Trimming comes first, so that leading blanks do not yield an empty word. "8001 Li" gives "8001",
// and a text without a blank comes back whole.
std::string FirstWord(std::string_view text) {
    const std::string_view t = TrimView(text);
    const size_t blank = t.find(' ');
    return std::string(blank == std::string_view::npos ? t : t.substr(0, blank));
}

// A code other than 1 or 2 is shown as sent. The blank at the start of the sell text is part of
// the cell, so a comparison with it has to include that blank.
std::string BsText(std::string_view code) {
    if (code == "1") return G("买入");
    if (code == "2") return G(" 卖出");
    return std::string(code);
}

std::string HdText(std::string_view code) {
    if (code == "1") return G("开仓");
    if (code == "2") return G(" 平仓");
    if (code == "4") return G(" 平今仓");
    return std::string(code);
}

std::string Money(std::string_view text) {
    return FormatMoney(SafeStrToFloat(text, 0), false);
}

}  // namespace

bool QueryThrottlePasses(int64_t nowMs, int64_t intervalMs, int64_t& lastMs, bool& hasLast) {
    // A refused query leaves lastMs alone, so repeated attempts do not push the next chance back.
    // With an interval of 1000 and a last pass at 5000, 5999 is refused and 6000 passes.
    if (hasLast && nowMs - lastMs < intervalMs) return false;
    lastMs = nowMs;
    hasLast = true;
    return true;
}

HistoryRangeCheck CheckHistoryRange(int64_t startDay, int64_t endDay, int64_t today) {
    if (startDay > today) return HistoryRangeCheck::StartAfterToday;
    if (endDay < startDay) return HistoryRangeCheck::EndBeforeStart;
    // A difference of 30 still passes, which is 31 days when both ends are counted: days 100 to
    // 130 are accepted, 100 to 131 are too long.
    if (endDay - startDay > 30) return HistoryRangeCheck::TooLong;
    return HistoryRangeCheck::Ok;
}

const char* EntrustStatusSet(bool hideWithdrawn, bool hideFilled) {
    // Hiding withdrawn orders takes 3 and 4 out of the set, and hiding filled ones takes C out;
    // the two choices are independent, hence four literals.
    if (hideWithdrawn) return hideFilled ? "12567ABEF" : "12567ABCEF";
    return hideFilled ? "1234567ABEF" : "1234567ABCEF";
}

std::string FixedTwo(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s = buf;
    // A small negative value such as -0.004 prints as "-0.00"; the sign is dropped so that zero
    // has one spelling.
    if (s == "-0.00") s = "0.00";
    return s;
}

double AverageFillPrice(const OrderRecord& r) {
    const double filled = SafeStrToFloat(r.text(OrderField::BusinAmount), 1);
    // Leaves before the division below, so a record without filled hands cannot divide by zero.
    if (filled < 1) return 0;
    double multiplier = SafeStrToFloat(r.text(OrderField::Multiplier), 1);
    if (multiplier <= 0) multiplier = 1;
    const double value = SafeStrToFloat(r.text(OrderField::BusinBalance), 0);
    // Scaled by 10000 so that trunc cuts after the fourth decimal: a value of 100 over 3 hands
    // with multiplier 1 gives 333333.33, cut to 333333, which is 33.3333.
    const double scaled = value / filled / multiplier * 10000;
    // A quotient such as 29.99999999 stands for 30: cut only what lies beyond rounding noise.
    const double cut = std::trunc(scaled + (scaled >= 0 ? 1e-6 : -1e-6));
    return cut / 10000;
}

std::string EntrustKindText(std::string_view code) {
    static const char* const kTexts[] = {"普通单",     "代理委托单", "止损止盈单", "行情触发单",
                                         "成交触发单", "套利单",     "批量委托",   "抄盘委托"};
    const std::string_view c = TrimView(code);
    // The test for a single digit from 0 to 7 keeps the index inside the eight texts; a new kind
    // needs both a text and a higher bound here. "10" or an empty code falls through to the
    // unknown text.
    if (c.size() == 1 && c[0] >= '0' && c[0] <= '7') return G(kTexts[c[0] - '0']);
    return G("未知委托");
}

// Name and type of the 24 columns, in the order in which QueryEntrustRow joins its cells. A column
// put into one list has to go to the same place in the other.
std::vector<std::string> QueryEntrustFieldDefs() {
    return {"EntrustDate|ftInteger", "EntrustTime|ftInteger",
            "EntrustNo|ftInteger",   "Code|ftString",
            "Bs|ftString",           "Hd|ftString",
            "Price|ftInteger",       "EntrustAmount|ftInteger",
            "BusinAmount|ftInteger", "BusinPrice|ftInteger",
            "Status|ftString",       "FrozenBala|ftFloat",
            "i_client_no|ftInteger", "futu_entrust_prop|ftString",
            "sarbicodeid|ftString",  "weave_type|ftString",
            "Account|ftString",      "ConfirmSerial|ftString",
            "Hedge|ftString",        "CombineType|ftString",
            "ExchType|ftString",     "ErrorMessage|ftString",
            "position_str|ftString", "forceclose_reason_name|ftString"};
}

std::string QueryEntrustRow(const OrderRecord& r) {
    const auto t = [&](OrderField f) { return r.text(f); };
    // The lambda returns a copy; binding it to a const reference keeps that copy alive until the
    // row is built. Codes other than 1 and 2 give an empty hedge cell, which still holds its
    // column.
    const std::string& hedge = t(OrderField::Hedge);
    return Join({t(OrderField::Date),
                 t(OrderField::EntrustTime),
                 t(OrderField::EntrustNo),
                 t(OrderField::Code),
                 BsText(t(OrderField::BuySell)),
                 HdText(t(OrderField::OpenClose)),
                 FormatMoneyStr(t(OrderField::Price), false),
                 FormatIntMoney(SafeStrToFloat(t(OrderField::EntrustAmount), 0)),
                 FormatIntMoney(SafeStrToFloat(t(OrderField::BusinAmount), 0)),
                 FixedTwo(AverageFillPrice(r)),
                 t(OrderField::StatusText),
                 FormatMoneyStr(t(OrderField::FrozenFunds), false),
                 t(OrderField::ClientNo),
                 OrderPriceTypeText(t(OrderField::PriceType)),
                 t(OrderField::CombinationCode),
                 OrderKindText(t(OrderField::OrderProperty)),
                 t(OrderField::Account),
                 t(OrderField::ConfirmSerial),
                 hedge == "1"   ? G("投机")
                 : hedge == "2" ? G("套保")
                                : std::string(),
                 EntrustKindText(t(OrderField::EntrustKind)),
                 t(OrderField::ExchType),
                 t(OrderField::ErrorMessage),
                 t(OrderField::PositionStr),
                 t(OrderField::ForceCloseReason)});
}

// Outside the agent page the login's own client and password are used and the choice is ignored.
// On the agent page the client comes from the first word of the choice, and the password from the
// first account line whose client equals that word.
QueryClientPart MakeQueryClientPart(bool agent, std::string_view choice,
                                    const std::vector<std::string>& accounts,
                                    const TROperator& op) {
    QueryClientPart part;
    if (!agent) {
        part.client = std::to_string(op.ClientNo);
        part.password = op.Password;
        return part;
    }
    const std::string word = FirstWord(choice);
    if (word == G("全部")) {
        // The list for everybody starts with 0 and then names the clients: lines for 8001 and 8002
        // give "0,8001,8002", and no accounts at all leave "0,".
        part.client = "0,";
        for (size_t i = 0; i < accounts.size(); ++i) {
            if (i) part.client += ',';
            part.client += GetField(accounts[i], 0);
        }
    } else {
        part.client = word;
    }
    // Without a matching line the password stays absent, which differs from an empty one: absent
    // means that no field is written. That is the usual result for the choice of everybody, since
    // its word is not a client number.
    for (const std::string& line : accounts)
        if (GetField(line, 0) == word) {
            part.password = GetField(line, 2);
            break;
        }
    return part;
}

std::vector<std::string> QueryBusinFieldDefs() {
    return {"i_client_no|ftInteger", "BusinDate|ftInteger",  "DetailSerial|ftInteger",
            "EntrustNo|ftString",    "Code|ftString",        "Bs|ftString",
            "Hd|ftString",           "BusinPrice|ftInteger", "BusinAmount|ftInteger",
            "BusinTime|ftInteger",   "Account|ftString",     "BusinFare|ftInteger",
            "position_str|ftString"};
}

// The price goes through FixedTwo and counts as 0 when it is no number, while the hands and the
// time are shown as sent. With the fee hidden its cell is empty rather than left out, so the
// position text stays in the thirteenth column.
std::string QueryBusinRow(std::string_view record, bool showFee) {
    const FillRecord r(record);
    const auto t = [&](FillField f) { return r.text(f); };
    return Join({t(FillField::ClientNo), t(FillField::BusinDate), t(FillField::DetailSerial),
                 t(FillField::EntrustNo), t(FillField::Code), BsText(t(FillField::BuySell)),
                 HdText(t(FillField::OpenClose)),
                 FixedTwo(r.number(FillField::BusinPrice).value_or(0)), t(FillField::BusinAmount),
                 t(FillField::BusinTime), t(FillField::Account),
                 showFee ? t(FillField::BusinFare) : std::string(), t(FillField::PositionStr)});
}

std::vector<std::string> QueryCurrentFieldDefs() {
    return {"ClientId|ftString", "Date|ftInteger",       "Serial|ftString",   "BusinFlag|ftString",
            "FlagName|ftString", "PreBala|ftFloat",      "OccurBala|ftFloat", "PostBala|ftFloat",
            "Summary|ftString",  "position_str|ftString"};
}

// The three balances are read as numbers and formatted anew; the other cells are the record's own
// text. The order is that of QueryCurrentFieldDefs.
std::string QueryCurrentRow(std::string_view record) {
    const FundFlowRecord r(record);
    const auto t = [&](FundFlowField f) { return r.text(f); };
    return Join({t(FundFlowField::ClientNo), t(FundFlowField::Date), t(FundFlowField::Serial),
                 t(FundFlowField::BusinFlag), t(FundFlowField::FlagName),
                 Money(t(FundFlowField::PreBalance)), Money(t(FundFlowField::OccurBalance)),
                 Money(t(FundFlowField::PostBalance)), t(FundFlowField::Summary),
                 t(FundFlowField::PositionStr)});
}

std::vector<std::string> HoldFieldDefs() {
    return {"Code|ftString",
            "Bs|ftString",
            "TodayOpenEnableAmount|ftInteger",
            "HisOpenEnableAmount|ftInteger",
            "TotalEnableAmount|ftInteger",
            "TotalAmount|ftInteger",
            "OpenAvgPrice|ftFloat",
            "Bail|ftFloat",
            "HoldProfit|ftFloat",
            "HoldProfitF|ftFloat",
            "Account|ftString",
            "ExchType|ftString"};
}

std::string HoldRow(std::string_view record) {
    const HoldRecord r(record);
    const auto t = [&](HoldField f) { return r.text(f); };
    const long long today = r.integer(HoldField::TodayEnableAmount).value_or(0);
    // The record gives the closable hands of today and in total, and the earlier ones are their
    // difference: 10 in total with 3 of today shows 7. An amount that is no number counts as 0.
    const long long total = r.integer(HoldField::TotalEnableAmount).value_or(0);
    return Join({t(HoldField::Code), BsText(t(HoldField::BuySell)), std::to_string(today),
                 std::to_string(total - today), std::to_string(total),
                 std::to_string(r.integer(HoldField::TotalAmount).value_or(0)),
                 Money(t(HoldField::OpenAvgPrice)), Money(t(HoldField::Margin)),
                 Money(t(HoldField::ProfitMarked)), Money(t(HoldField::ProfitFloating)),
                 t(HoldField::Account), t(HoldField::ExchType)});
}

std::vector<std::string> CombineHoldFieldDefs() {
    return {"Code|ftString",
            "TodayOpenBuyEnableAmount|ftInteger",
            "TodayOpenSellEnableAmount|ftInteger",
            "TotalBuyEnableAmount|ftInteger",
            "TotalSellEnableAmount|ftInteger",
            "BuyAvgPrice|ftFloat",
            "SellAvgPrice|ftFloat",
            "HoldProfit|ftFloat",
            "ExchType|ftString"};
}

// The four amounts are shown as the record's text. CombineClosePrefill reads the same fields of
// the record as numbers, so it does not depend on how this row looks.
std::string CombineHoldRow(std::string_view record) {
    const CombinedHoldRecord r(record);
    const auto t = [&](CombinedHoldField f) { return r.text(f); };
    return Join(
        {t(CombinedHoldField::Code), t(CombinedHoldField::TodayBuyEnableAmount),
         t(CombinedHoldField::TodaySellEnableAmount), t(CombinedHoldField::TotalBuyEnableAmount),
         t(CombinedHoldField::TotalSellEnableAmount), Money(t(CombinedHoldField::BuyAvgPrice)),
         Money(t(CombinedHoldField::SellAvgPrice)), Money(t(CombinedHoldField::HoldProfit)),
         t(CombinedHoldField::ExchType)});
}

std::string HoldReplyLine(std::string_view record) {
    const HoldRecord r(record);
    // An amount that is no number is written as 0, so the reply line keeps its six fields.
    const auto hands = [&](HoldField f) { return FormatIntMoney(r.number(f).value_or(0)); };
    return Join({r.text(HoldField::Code), BsText(r.text(HoldField::BuySell)), "1",
                 hands(HoldField::TotalEnableAmount), hands(HoldField::TotalAmount),
                 hands(HoldField::TodayEnableAmount)}) +
           "\r\n";
}

// Works out ratios and colours first, then the amount texts, and builds the rows last, because the
// rows copy the finished texts; a text set after that would be missing from the list. A row is
// three pairs of label and value, so the values stand in columns 2, 4 and 6, the ones
// FundCellColour looks at.
FundsView MakeFundsView(std::string_view record, const TROperator& op) {
    FundsView v;
    const FundsRecord r(record);
    const auto money = [&](FundsField f) { return Money(r.text(f)); };
    const auto value = [&](FundsField f) { return r.number(f).value_or(0); };

    v.fundRatio = "0.00%";
    v.exchRisk = "0.00%";
    const std::optional<double> equity = r.number(FundsField::CurrentEquity);
    const std::optional<double> margin = r.number(FundsField::HoldMargin);
    // An equity within 0.001 of zero would blow the ratio up, so both percentages keep "0.00%" and
    // the exchange risk keeps its colour unchanged. Otherwise a margin of 45000 on an equity of
    // 50000 shows "90.00%".
    if (equity && std::fabs(*equity) >= 0.001) {
        if (margin) v.fundRatio = FixedTwo(*margin / *equity * 100) + "%";
        if (r.hasExchangeRisk()) {
            const double risk = value(FundsField::ExchangeRisk);
            v.exchRisk = FixedTwo(risk) + "%";
            v.exchRiskColour = risk >= 100 ? TextColour::Red : TextColour::Blue;
        }
    }
    // The colour reads the equity with 1 for a text that is no number; a zero equity leaves it.
    const double divisor = equity.value_or(1);
    // This has its own condition, apart from the one for the text: it needs just a divisor other
    // than zero. 45000 over 50000 reaches 90 and is red, while 44000 gives 88 and blue.
    if (divisor != 0)
        v.fundRatioColour = value(FundsField::HoldMargin) / divisor * 100 >= 90 ? TextColour::Red
                                                                                : TextColour::Blue;

    const double f5 = value(FundsField::HoldProfitMarked);
    const double f6 = value(FundsField::HoldProfitFloating);
    const double f7 = value(FundsField::CloseProfitMarked);
    const double f8 = value(FundsField::CloseProfitFloating);
    v.currBala = money(FundsField::OpeningEquity);
    v.totalBala = money(FundsField::CurrentEquity);
    v.enableBala = money(FundsField::EnableBalance);
    v.fetchBala = money(FundsField::FetchBalance);
    v.preBail = money(FundsField::HoldMargin);
    // The marked-to-market figure stands before the slash and the floating one after it.
    // FundCellColour colours such a cell by the part before the slash, so this order matters
    // there.
    v.holdProfit = FormatMoney(f5, false) + "/" + FormatMoney(f6, false);
    v.dropProfit = FormatMoney(f7, false) + "/" + FormatMoney(f8, false);
    // The total adds holding and closing profit within the same method of reckoning: marked 100
    // and -30 give 70, floating 150 and 20 give 170.
    v.dropProfitT = FormatMoney(f7 + f5, false) + "/" + FormatMoney(f8 + f6, false);
    v.frozen = money(FundsField::Frozen);
    v.interest = money(FundsField::Interest);
    v.fare = money(FundsField::Fare);
    v.pledged = money(FundsField::Pledged);
    // The 0.0001 absorbs rounding noise, so a sum a hair below zero is still red. Zero is red as
    // well, and -0.01 is green.
    v.holdProfitColour = f5 + 0.0001 >= 0 ? TextColour::Red : TextColour::Green;
    v.dropProfitColour = f7 + 0.0001 >= 0 ? TextColour::Red : TextColour::Green;
    v.dropProfitTColour = f7 + f5 + 0.0001 >= 0 ? TextColour::Red : TextColour::Green;

    v.rows.push_back(Join({G("资金风险率："), v.fundRatio, G("可用资金："), v.enableBala,
                           G("平仓盈亏(盯/浮)："), v.dropProfit}));
    v.rows.push_back(Join({G("期初权益："), v.currBala, G("可取资金："), v.fetchBala,
                           G("持仓盈亏(盯/浮)："), v.holdProfit}));
    v.rows.push_back(Join(
        {G("当前权益："), v.totalBala, G("挂单冻结："), v.frozen, G("总盈亏："), v.dropProfitT}));
    // The third pair of the fourth row shows either the exchange risk or the fee. When the fee
    // takes that place, the exchange risk gets a fifth row of its own if the operator record asks
    // for it, padded with empty fields to keep six per row.
    if (op.FeeRowFlag != "1" && op.ServerKind != "2006") {
        v.rows.push_back(Join({G("持仓保证金："), v.preBail, G("质押金额："), v.pledged,
                               G("交易所风险率："), v.exchRisk}));
    } else {
        v.rows.push_back(Join(
            {G("持仓保证金："), v.preBail, G("质押金额："), v.pledged, G("手续费："), v.fare}));
        if (op.ShowExchRisk == "1")
            v.rows.push_back(Join({G("交易所风险率："), v.exchRisk, "", "", "", ""}));
    }
    return v;
}

// Thousands separators have to go before the text is read as a number. The added 0.0001 makes a
// plain 0 red, as in MakeFundsView.
TextColour ProfitColour(std::string_view value) {
    return SafeStrToFloat(RemoveCommas(value), 0) + 0.0001 > 0 ? TextColour::Red
                                                               : TextColour::Green;
}

// Judges a cell by its column and by the form of its text, as the row is not known here. In column
// 2 a '%' marks a ratio, red above 100, and other values are maroon. In columns 4 and 6 a '/'
// marks a pair of profits, and values without one are black. The label columns stay unchanged.
TextColour FundCellColour(int tag, std::string_view value) {
    if (tag == 2) {
        if (value.find('%') == std::string_view::npos) return TextColour::Maroon;
        const std::string number(value.substr(0, value.find('%')));
        return SafeStrToFloat(RemoveCommas(number), 0) > 100 ? TextColour::Red : TextColour::Blue;
    }
    if (tag == 4 || tag == 6) {
        const size_t slash = value.find('/');
        if (slash == std::string_view::npos) return TextColour::Black;
        return ProfitColour(value.substr(0, slash));
    }
    return TextColour::Unchanged;
}

// "1,200" gives 1200; a negative number or a text that is no number gives 0, so the callers can
// compare and use the result without further tests.
long long PrefillHands(std::string_view text) {
    long long n = 0;
    if (!TryParseInt(RemoveCommas(text), n) || n < 0) return 0;
    return n;
}

namespace {

constexpr const char* kBuy = "1";
constexpr const char* kSell = "2";
// Shares the digit 2 with kSell but belongs to the other field: side and open/close are separate
// codes, and swapping the two constants would go unnoticed.
constexpr const char* kClose = "2";
constexpr const char* kCloseToday = "4";

ClosePrefill Prefill(std::string_view code, const char* buySell, const char* openClose,
                     long long hands, bool exchType3) {
    ClosePrefill p;
    p.code = std::string(code);
    p.buySell = buySell;
    p.openClose = openClose;
    p.hands = hands;
    // The entry text is limited to 1000 while p.hands keeps the full count: 2500 closable hands
    // give hands 2500 and amount "1000".
    p.amount = std::to_string(hands > 1000 ? 1000 : hands);
    p.exchType3 = exchType3;
    return p;
}

long long NotBelowZero(long long n) {
    return n < 0 ? 0 : n;
}

const char* ClosingSide(const HoldRecord& r) {
    // A holding is closed on the opposite side: code 1, a bought one, by selling. Any other code,
    // an empty one included, is closed by buying.
    return r.text(HoldField::BuySell) == "1" ? kSell : kBuy;
}

}  // namespace

// Takes the total closable hands under the plain close code, without the split between today and
// earlier that HoldClosePrefill makes, and leaves exchType3 false for an exchange of 3 too.
ClosePrefill HoldReverseOpen(const HoldRecord& r) {
    return Prefill(r.text(HoldField::Code), ClosingSide(r), kClose,
                   NotBelowZero(r.integer(HoldField::TotalEnableAmount).value_or(0)), false);
}

ClosePrefill HoldClosePrefill(const HoldRecord& r, HoldColumn hit) {
    const char* buySell = ClosingSide(r);
    const auto notBelowZero = NotBelowZero;
    const long long today = r.integer(HoldField::TodayEnableAmount).value_or(0);
    const long long total = r.integer(HoldField::TotalEnableAmount).value_or(0);
    // A today amount above the total would make the earlier hands negative, so the three counts
    // are raised to at least 0 before a column is chosen.
    const long long t = notBelowZero(today), h = notBelowZero(total - today),
                    all = notBelowZero(total);
    const bool ex3 = r.trimmed(HoldField::ExchType) == "3";
    const std::string& code = r.text(HoldField::Code);
    const auto make = [&](const char* openClose, long long hands) {
        return Prefill(code, buySell, openClose, hands, ex3);
    };
    switch (hit) {
        case HoldColumn::Today:
            // With exchange 3, today's hands close under their own code, and one prefill carries
            // one code. Of 10 hands with 3 of today, this column gives 3 under "4"; with none of
            // today it falls back to the earlier ones under "2".
            if (ex3) return t == 0 ? make(kClose, h) : make(kCloseToday, t);
            return make(kClose, t == 0 ? h : t);
        case HoldColumn::History:
            // The mirror of the column above: earlier hands come first, 7 of 10 under "2", and
            // today's are taken under "4" when there are no earlier ones.
            if (ex3) return h == 0 ? make(kCloseToday, t) : make(kClose, h);
            return make(kClose, h == 0 ? t : h);
        default:
            // A click elsewhere in the row lands here as well as one on the total. With exchange 3
            // today's 3 hands come first and the other 7 are left out of this prefill; elsewhere
            // the 10 go together under "2".
            if (ex3) return t == 0 ? make(kClose, h) : make(kCloseToday, t);
            return make(kClose, all);
    }
}

std::optional<ClosePrefill> CombineClosePrefill(const CombinedHoldRecord& r, CombineColumn hit) {
    using F = CombinedHoldField;
    const bool ex3 = r.trimmed(F::ExchType) == "3";
    const std::string& code = r.text(F::Code);
    const long long tb = PrefillHands(r.text(F::TodayBuyEnableAmount));
    const long long ts = PrefillHands(r.text(F::TodaySellEnableAmount));
    switch (hit) {
        case CombineColumn::TodayBuy:
            // The buy columns close by selling and the sell columns by buying. A today column has
            // no fallback: with 0 hands it still returns a prefill, whose hands are 0.
            return Prefill(code, kSell, ex3 ? kCloseToday : kClose, tb, ex3);
        case CombineColumn::TodaySell:
            return Prefill(code, kBuy, ex3 ? kCloseToday : kClose, ts, ex3);
        case CombineColumn::TotalBuy:
            // With exchange 3, a click on the total closes today's hands first: 2 of today out of
            // 5 give 2 under "4", and with none of today the 5 go under "2". Both total columns
            // pass false for exchType3, unlike the today columns.
            if (ex3 && tb >= 1) return Prefill(code, kSell, kCloseToday, tb, false);
            return Prefill(code, kSell, kClose, PrefillHands(r.text(F::TotalBuyEnableAmount)),
                           false);
        case CombineColumn::TotalSell:
            if (ex3 && ts >= 1) return Prefill(code, kBuy, kCloseToday, ts, false);
            return Prefill(code, kBuy, kClose, PrefillHands(r.text(F::TotalSellEnableAmount)),
                           false);
        default:
            return std::nullopt;
    }
}
