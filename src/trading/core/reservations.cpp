/*
 * Prepares the data of reserved withdrawals: list rows, bank lookups, request bodies and the
 * checks made before a draw or a cancellation. Amounts pass through TruncateToCents, which cuts
 * the decimal text, for the list and the cancel request, while the draw check compares price
 * units. A draw is checked in two stages, first the row with CheckDrawRow and then the dialog's
 * input with CheckDrawInput, and DrawRefusalText words either result. The functions keep no state,
 * so the caller holds the record and the bank list between the steps.
 */
#include "trading/core/reservations.h"

#include <cstdio>

#include "common/gbk.h"
#include "common/new_function.h"
#include "trading/core/price_rules.h"

namespace {

// True for an empty text as well, so the caller has to refuse a number without digits on either
// side of the point itself.
bool AllDigits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string> TruncateToCents(std::string_view text) {
    std::string t = TrimStr(text);
    // Only exponent forms take the way through a double: "1.5e3" becomes "1500". A value that
    // still prints with an exponent, such as 1e20, is refused.
    if (t.find_first_of("eE") != std::string::npos) {
        double v = 0;
        if (!TryParseDecimal(t, v)) return std::nullopt;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        t = buf;
        if (t.find_first_of("eE") != std::string::npos) return std::nullopt;
    }
    size_t i = 0;
    bool negative = false;
    // The sign is taken off here and put back at the end, so that the digit checks and the zero
    // stripping see digits only.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t dot = t.find('.', i);
    std::string whole = t.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    if ((whole.empty() && frac.empty()) || !AllDigits(whole) || !AllDigits(frac))
        return std::nullopt;
    // Cuts without rounding, then drops trailing zeros: "-007.509" has the fraction "509", cut to
    // "50" and stripped to "5", and the result is "-7.5".
    frac.resize(std::min<size_t>(frac.size(), 2));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    const size_t lead = whole.find_first_not_of('0');
    // A whole part that is missing or all zeros becomes a single "0", so ".5" gives "0.5".
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    std::string out = frac.empty() ? whole : whole + "." + frac;
    // Amounts that truncate to nothing lose their sign: "-0.001" gives "0", not "-0".
    if (negative && out != "0") out.insert(0, 1, '-');
    return out;
}

std::optional<int64_t> CentsOf(std::string_view text) {
    const std::optional<std::string> cents = TruncateToCents(text);
    if (!cents) return std::nullopt;
    const std::optional<PriceUnits> units = PriceTextToUnits(*cents);
    if (!units) return std::nullopt;
    // The text has at most two decimals by now, so the division loses nothing: 12.34 is 123400
    // ten-thousandths and 1234 cents.
    return *units / (kUnitsPerPrice / 100);
}

std::vector<std::string> ReservationListFieldDefs() {
    // The order has to match the columns ReservationListRow writes; a change in one needs the same
    // change in the other.
    return {"init_date|ftString",         "draw_type|ftString",     "max_balance|ftString",
            "precont_date|ftString",      "execute_date|ftString",  "treat_status_name|ftString",
            "remark|ftString",            "serial_no|ftString",     "bank_no|ftString",
            "treat_status|ftString",      "valid_date|ftString",    "draw_typeid|ftString"};
}

std::string ReservationListRow(const ReservationRecord& r) {
    using F = ReservationField;
    // An amount that is no number is listed as "0", so the row keeps its column count.
    const std::string amount = TruncateToCents(r.text(F::MaxBalance)).value_or("0");
    std::string row;
    for (const std::string& f :
         {r.text(F::InitDate), r.text(F::DrawType), amount, r.text(F::PrecontDate),
          r.text(F::ExecuteDate), r.text(F::TreatStatusName), r.text(F::Remark),
          r.text(F::SerialNo), r.text(F::BankNo), r.text(F::TreatStatus), r.text(F::ValidDate)})
        row += f + "|";
    return row + r.text(F::DrawTypeId);
}

std::string FindBankByNo(const std::vector<TBankListItem>& banks, std::string_view bankNo) {
    for (const TBankListItem& b : banks)
        if (!b.BankName.empty() && b.BankNo == bankNo) return b.BankName + "," + b.BankAccount;
    return {};
}

std::string AccountPart(std::string_view nameAndAccount) {
    const size_t comma = nameAndAccount.find(',');
    // Without a comma the result is empty, as it is for the empty text FindBankByNo returns for an
    // unknown bank; CheckDrawRow answers an empty account with NoAccount.
    return comma == std::string_view::npos ? std::string()
                                           : std::string(nameAndAccount.substr(comma + 1));
}

std::string BankItemText(const TBankListItem& bank) {
    return bank.BankNo + "  " + bank.BankName;
}

std::string BankNoOfItem(std::string_view itemText) {
    const std::string_view t = TrimView(itemText);
    // Undoes BankItemText as long as the number holds no blank; a text without blanks comes back
    // whole, because substr accepts npos as a length.
    return std::string(t.substr(0, t.find(' ')));
}

RequestBody RegisterReservationBody(const TROperator& op, std::string_view bankNo,
                                    std::string_view kind, std::string_view date,
                                    std::string_view amount, std::string_view remark) {
    RequestBody b(op);
    b.empty().field("0").field(bankNo).field(kind).field(date).field(amount).field("29991231");
    b.typed(remark, "备注").field(op.LoginEcho);
    return b;
}

RequestBody QueryReservationsBody(const TROperator& op, std::string_view start,
                                  std::string_view end) {
    RequestBody b(op);
    b.field("0").empty().field(start).field(end).empty(3);
    return b;
}

RequestBody DrawReservationBody(const TROperator& op, std::string_view fundPassword,
                                std::string_view amount, const ReservationRecord& row,
                                std::string_view bankNameAndAccount) {
    using F = ReservationField;
    RequestBody b(op);
    b.typed(fundPassword, "资金密码").field("0").field(row.text(F::BankNo));
    // A withdrawal is sent as a negative amount, 5000.29 as "-5000.29", so the amount passed in
    // must carry no sign of its own.
    b.typed("-" + std::string(amount), "取款金额");
    b.field(G("周边预约取款：") + std::string(bankNameAndAccount));
    b.field(row.text(F::PrecontDate)).field(row.text(F::SerialNo)).field(row.text(F::DrawTypeId));
    b.empty(2).field("2").field(op.LoginEcho);
    return b;
}

RequestBody BankNumbersBody(const TROperator& op) {
    RequestBody b(op);
    b.empty().field(op.LoginEcho);
    return b;
}

RequestBody CancelReservationBody(const TROperator& op, const ReservationRecord& row) {
    using F = ReservationField;
    RequestBody b(op);
    b.field(op.LoginEcho).field(row.text(F::InitDate)).field(row.text(F::SerialNo));
    // An amount that cannot be truncated goes out as the record has it, unlike in the list, where
    // it shows as "0".
    b.field(TruncateToCents(row.text(F::MaxBalance)).value_or(row.text(F::MaxBalance)));
    return b;
}

DrawCheck CheckDrawRow(const ReservationRecord& row, int today, std::string_view bankAccount) {
    if (row.trimmed(ReservationField::TreatStatus) != "1") return DrawCheck::NotDrawable;
    // A missing valid date counts as 0 and so as expired; a reservation valid until today can
    // still be drawn.
    if (row.integer(ReservationField::ValidDate).value_or(0) < today) return DrawCheck::Expired;
    if (bankAccount.empty()) return DrawCheck::NoAccount;
    return DrawCheck::Ok;
}

DrawCheck CheckDrawInput(std::string_view fundPassword, std::string_view amount,
                         std::string_view reserved) {
    if (fundPassword.empty()) return DrawCheck::NoPassword;
    const std::optional<PriceUnits> value = PriceTextToUnits(amount);
    if (!value) return DrawCheck::AmountNotNumber;
    // An unreadable reserved amount counts as 0, so a positive amount is then refused as
    // AboveReserved. Zero and negative amounts normally pass this line and are caught by the next.
    if (*value > PriceTextToUnits(reserved).value_or(0)) return DrawCheck::AboveReserved;
    if (*value <= 0) return DrawCheck::NotPositive;
    return DrawCheck::Ok;
}

const char* DrawRefusalText(DrawCheck check) {
    switch (check) {
        case DrawCheck::Ok:
            return "";
        case DrawCheck::NotDrawable:
            return "此条记录不能进行预约取款操作！";
        case DrawCheck::Expired:
            return "此条预约记录已不在有效期内！";
        case DrawCheck::NoAccount:
            return "银行帐号不存在！";
        case DrawCheck::NoPassword:
            return "请输入资金密码！";
        case DrawCheck::AmountNotNumber:
            return "请正确输入取款金额！";
        case DrawCheck::AboveReserved:
            return "取款金额不能大于预约金额！";
        case DrawCheck::NotPositive:
            return "取款金额必须大于零！";
    }
    // Reached only by a value outside the enumerators; callers get a valid string in every case.
    return "";
}

bool MayCancel(const ReservationRecord& row) {
    // The status is trimmed first, so a code padded with blanks still matches.
    const std::string s = row.trimmed(ReservationField::TreatStatus);
    return s == "0" || s == "1";
}
