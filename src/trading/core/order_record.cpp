/*
 * Keeps the positions of an order answer line as owned texts and turns them into what the order
 * pages need. ParseOrderRecords makes one OrderRecord per line, and its accessors parse a position
 * anew at each call, so a bad number spoils no other field. From a record, MakeOrderListRow builds
 * the display row and ListedOrder::Of keeps the raw codes and hands for later actions. Both copy
 * their texts, so neither depends on the record or the answer afterwards.
 */
#include "trading/core/order_record.h"

#include <cmath>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"

namespace {

// Whole numbers beyond this are refused rather than overflowing the conversion.
constexpr double kLargestWhole = 9e15;

}  // namespace

// One pass over the line: each field is the first of what is left.
OrderRecord::OrderRecord(std::string_view line) {
    std::string_view rest = line;
    bool more = true;
    for (int i = 0; i < kOrderFieldCount && more; ++i) {
        const std::string_view field = GetFieldView(rest, 0);
        fields_[i] = std::string(field);
        // A field shorter than what is left means a separator follows it. "a|" thus gives "a" and
        // then an empty field, while "a" ends the loop at once. Positions not reached stay empty,
        // and those past the last known position are dropped.
        more = field.size() < rest.size();
        if (more) rest.remove_prefix(field.size() + 1);
    }
}

std::optional<double> OrderRecord::number(OrderField f) const {
    double value = 0;
    if (!TryParseDecimal(text(f), value)) return std::nullopt;
    return value;
}

std::optional<long long> OrderRecord::wholeNumber(OrderField f) const {
    const auto value = number(f);
    // The range is tested before the cast, because converting a double that long long cannot hold
    // is undefined. Truncation goes toward zero, so "-2.7" gives -2.
    if (!value || std::fabs(*value) > kLargestWhole) return std::nullopt;
    return static_cast<long long>(std::trunc(*value));
}

char OrderRecord::statusCode() const {
    return FirstChar(TrimView(text(OrderField::StatusCode)));
}

std::string OrderRecord::statusName(std::string_view serverKind) const {
    return EntrustStatusText(statusCode(), serverKind);
}

std::vector<OrderRecord> ParseOrderRecords(std::string_view answer) {
    std::vector<OrderRecord> out;
    // The views that ForEachRecord hands out point into the answer; each record copies its fields,
    // so the result may outlive the answer text.
    ForEachRecord(answer, [&](std::string_view line) { out.emplace_back(line); });
    return out;
}

std::string OrderListRow::text() const {
    size_t length = 0;
    for (const std::string& f : fields) length += f.size() + 1;
    std::string row;
    row.reserve(length);  // a list keeps its rows: no room left over from growing
    for (const std::string& f : fields) (row += f) += '|';
    return row;
}

ListedOrder ListedOrder::Of(const OrderRecord& r) {
    // Codes are trimmed here, so " 2" still gives '2', whereas MakeOrderListRow compares the
    // untrimmed text.
    const auto first = [&](OrderField f) {
        const std::string t = TrimStr(r.text(f));
        return t.empty() ? '\0' : t.front();
    };
    ListedOrder o;
    o.code = r.text(OrderField::Code);
    o.price = r.text(OrderField::Price);
    // After this a missing number and a real zero look the same; a caller that must tell them
    // apart has to ask the record.
    o.hands = r.entrustAmount().value_or(0);
    o.filled = r.businAmount().value_or(0);
    o.exchType = first(OrderField::ExchType);
    o.openClose = first(OrderField::OpenClose);
    o.buySell = first(OrderField::BuySell);
    o.hedge = first(OrderField::Hedge);
    return o;
}

std::string ListedOrder::priceText() const {
    double value = 0;
    if (!TryParseDecimal(price, value)) return price;
    // FormatMoney brings the two decimals but also thousands separators, which are taken out
    // again: "3500" becomes "3,500.00" and then "3500.00".
    return RemoveCommas(FormatMoney(value, false));
}

OrderListRow MakeOrderListRow(const OrderRecord& r) {
    OrderListRow row;
    auto set = [&](OrderListColumn c, std::string value) {
        row.fields[static_cast<int>(c)] = std::move(value);
    };
    // A money or hands position as the list shows it; the text received when it is no number.
    auto formatted = [&](OrderField f, bool money) {
        // The text received is kept beside an entry in `invalid`, so the list can still show the
        // row while the caller learns which positions failed.
        const auto value = r.number(f);
        if (!value) {
            row.invalid.push_back(f);
            return r.text(f);
        }
        return money ? FormatMoney(*value, false) : FormatIntMoney(*value);
    };

    set(OrderListColumn::EntrustNo, r.text(OrderField::EntrustNo));
    // The order number is shown exactly as received; it is parsed only to report one that is no
    // whole number within the accepted range.
    if (!r.entrustNo()) row.invalid.push_back(OrderField::EntrustNo);
    set(OrderListColumn::Status, r.text(OrderField::StatusText));
    set(OrderListColumn::Code, r.text(OrderField::Code));

    // Only the exact codes are translated. Anything else, blanks around a code included, passes
    // through and stays visible in the list.
    const std::string& bs = r.text(OrderField::BuySell);
    set(OrderListColumn::Bs, bs == "1" ? G("买入") : bs == "2" ? G("卖出") : bs);
    const std::string& hd = r.text(OrderField::OpenClose);
    set(OrderListColumn::Hd, hd == "1"   ? G("开仓")
                             : hd == "2" ? G("平仓")
                             : hd == "4" ? G("平今仓")
                                         : hd);

    set(OrderListColumn::Price, formatted(OrderField::Price, true));
    set(OrderListColumn::EntrustAmount, formatted(OrderField::EntrustAmount, false));
    set(OrderListColumn::BusinAmount, formatted(OrderField::BusinAmount, false));
    set(OrderListColumn::Hedge, r.text(OrderField::Hedge));
    set(OrderListColumn::ExchType, r.text(OrderField::ExchType));
    set(OrderListColumn::Account, r.text(OrderField::Account));
    set(OrderListColumn::ClientNo, r.text(OrderField::ClientNo));
    set(OrderListColumn::ErrorMessage, r.text(OrderField::ErrorMessage));
    set(OrderListColumn::PositionStr, r.text(OrderField::PositionStr));
    set(OrderListColumn::PriceType, OrderPriceTypeText(r.text(OrderField::PriceType)));
    set(OrderListColumn::CombinationCode, r.text(OrderField::CombinationCode));
    set(OrderListColumn::OrderKind, OrderKindText(r.text(OrderField::OrderProperty)));
    return row;
}

bool IsWithdrawableStatus(std::string_view status) {
    // The texts are converted to GBK once, at the first call. The match is byte for byte, so a
    // status with a trailing blank does not count as withdrawable.
    static const std::string kWithdrawable[] = {G("未报"), G("已报"), G("部成"), G("撤废")};
    for (const std::string& s : kWithdrawable)
        if (status == s) return true;
    return false;
}
