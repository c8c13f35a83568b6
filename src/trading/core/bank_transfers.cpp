/*
 * Builds the bodies of the transfer requests, turns transfer serial records and account lines into
 * '|'-terminated list rows, and reads and compares money amounts. The functions keep no state: a
 * caller passes the operator and the values in and gets a finished body or text back. Paging of
 * the serial query runs through two helpers, whose result is handed to BankSerialsBody as its
 * serial. Settled states and kind names are matched on trimmed text, since the codes are compared
 * exactly.
 */
#include "trading/core/bank_transfers.h"

#include <cmath>
#include <utility>

#include "common/gbk.h"
#include "common/new_function.h"
#include "trading/core/price_rules.h"

std::vector<std::string> BankAccountFieldDefs() {
    return {"BankId|ftString",          "BankName|ftString",       "BankAccount|ftString",
            "PersonalId|ftString",      "c_password_flag|ftString", "c_personalid_flag|ftString",
            "c_source_flag|ftString",   "l_a_start_time|ftString", "l_a_end_time|ftString",
            "l_p_start_time|ftString",  "l_p_end_time|ftString",   "c_bank_status|ftString",
            "c_status|ftString"};
}

std::string BankAccountRow(std::string_view line) {
    // Id, name, account and personal id first, then positions 3 to 12 as they stand.
    std::string row = GetField(line, 0) + "|" + GetField(line, 3) + "|" + GetField(line, 1) + "|" +
                      GetField(line, 2) + "|";
    for (int i = 3; i <= 12; ++i) row += GetField(line, i) + "|";
    return row;
}

std::string BankItem(const BankAccountRecord& record) {
    return record.trimmed(BankAccountField::BankId) + " " +
           record.trimmed(BankAccountField::BankName);
}

// The order here is the order in which BankSerialRow writes its values; a field added or moved in
// one has to be added or moved in the other.
std::vector<std::string> BankSerialFieldDefs() {
    return {"l_date|ftString",          "l_time|ftString",   "l_detail_serial|ftString",
            "vc_trans_type|ftString",   "c_status|ftString", "en_occur_balance|ftString",
            "vc_summary|ftString",      "c_bank_id|ftString", "ClientId|ftString",
            "vc_bank_serial|ftString"};
}

// An unknown code comes back as it is, so the list still shows something for it. The comparison is
// exact, which is why BankSerialRow passes the trimmed field.
std::string TransferKindName(std::string_view code) {
    if (code == transfer_kind::kBankToFutures) return G("银转期");
    if (code == transfer_kind::kFuturesToBank) return G("期转银");
    if (code == transfer_kind::kBankBalance) return G("查询银行余额");
    return std::string(code);
}

std::string BankSerialRow(const BankSerialRecord& r) {
    using F = BankSerialField;
    long long time = 0;
    // A time that does not parse as a number is shown as received instead of being dropped, so the
    // row keeps its ten values.
    const std::string timeText =
        TryParseInt(r.text(F::Time), time) ? IntTimeToText(static_cast<int>(time)) : r.text(F::Time);
    const std::string fields[] = {r.text(F::Date),
                                  timeText,
                                  r.text(F::Serial),
                                  TransferKindName(r.trimmed(F::TransType)),
                                  r.text(F::Status),
                                  FormatMoneyStr(r.text(F::Amount), false),
                                  r.text(F::Summary),
                                  r.text(F::BankId),
                                  r.text(F::ClientId),
                                  r.text(F::BankSerial)};
    std::string row;
    for (const std::string& f : fields) row += f + "|";
    return row;
}

bool BankSerialSettled(const BankSerialRecord& record) {
    const std::string state = record.trimmed(BankSerialField::State);
    return state == "2" || state == "3";
}

RequestBody TransferPasswordBody(const TROperator& op, std::string_view password) {
    // The chained call works on a temporary body; std::move lets the returned body take over its
    // contents instead of copying them.
    return std::move(RequestBody(op).typedLast(password, "资金密码"));
}

RequestBody BankAccountsBody(const TROperator& op) {
    return RequestBody(op);
}

RequestBody TransferBody(const TROperator& op, const TransferTicket& t) {
    // Fields are appended in call order, and that order is the request's layout, so calls cannot
    // be swapped or left out. The amount is turned into text by FormatPrice, and the kind goes in
    // unchecked.
    RequestBody body(op);
    body.typed(t.transferPassword, "资金密码").typed(t.bankPassword, "银行密码").field(t.kind);
    body.field(FormatPrice(t.amount)).field(t.bankId).field(t.bankAccount).field(t.personalId);
    body.field(t.certificate ? "True" : "False");
    return body;
}

RequestBody BankSerialsBody(const TROperator& op, std::string_view password,
                            std::string_view bankId, std::string_view startDate,
                            std::string_view endDate, std::string_view serial) {
    RequestBody body(op);
    // Dates and serial are sent as given. For the serial, FirstPageSerial supplies the start and
    // NextPageSerial each continuation.
    body.typed(password, "资金密码").field(bankId).field(startDate).field(endDate).field(serial);
    body.field("2");
    return body;
}

std::string FirstPageSerial(long long number) {
    // Zero and negative numbers count as no position given: 1200 yields "1200", 0 yields the
    // nines.
    return number > 0 ? std::to_string(number) : "999999999";
}

std::string NextPageSerial(std::string_view lastSerial) {
    // Trimming makes a serial of blanks count as an empty list and strips padding from a real one:
    // " 8123 " continues at "8123".
    const std::string serial = TrimStr(lastSerial);
    return serial.empty() ? "99999999" : serial;
}

RequestBody BankLimitsBody(const TROperator& op, std::string_view value, std::string_view caption) {
    return std::move(RequestBody(op).typedLast(value, caption));
}

// Walks the text from the front and copies what is neither the sign nor a comma: "￥12,345.60"
// becomes "12345.60" and gives 12345.6. Text that is no number also gives 0, so the result alone
// does not tell it from a typed zero.
double TransferAmount(std::string_view text) {
    std::string plain;
    const std::string yuan = G("￥");
    std::string_view rest = text;
    while (!rest.empty()) {
        // The sign is several bytes in GBK and has to go as a whole, because a leftover byte would
        // spoil the number. Near the end substr just returns a shorter view, which cannot match.
        if (rest.substr(0, yuan.size()) == yuan) {
            rest.remove_prefix(yuan.size());
            continue;
        }
        if (rest.front() != ',') plain += rest.front();
        rest.remove_prefix(1);
    }
    return SafeStrToFloat(TrimView(plain), 0);
}

bool TransferAmountsAgree(double first, double second) {
    // Compared in whole ten-thousandths of a yuan, so that 1000 and 1000.0009 agree and 1000 and
    // 1000.01 do not, whatever the doubles' last bits.
    const double a = std::round(first * 10000), b = std::round(second * 10000);
    // The limit is inclusive: 1000 and 1000.001 become 10000000 and 10000010, differ by 10 and
    // agree.
    return std::fabs(a - b) <= 10;
}
