#pragma once
// Reserved withdrawals (预约取款) in the trading core: the readers of the reservation list 5502,
// the bank numbers 5504 and the transfer accounts 5401 as the reservations use them, the bank
// lookups, the request bodies of 5501 to 5505, the checks of a draw and amounts truncated to
// cents on their decimal text (0.29 stays 0.29; no binary floating point in between). Texts are
// GBK.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/request_body.h"
#include "trading/core/answer_records.h"

// ---- Amounts ------------------------------------------------------------------------------------

// The decimal text truncated to two decimals, without trailing zeros ("5000.29", "12.3",
// "5000"); nothing when it is no number. An exponent form is read as a number first.
std::optional<std::string> TruncateToCents(std::string_view text);
// The same amount in whole cents.
std::optional<int64_t> CentsOf(std::string_view text);

// ---- 5502 reservation list ----------------------------------------------------------------------

enum class ReservationField : int {
    SerialNo = 0,
    InitDate = 3,  // registered, YYYYMMDD
    DrawTypeId = 5,
    DrawType = 6,
    BankNo = 7,
    PrecontDate = 8,  // the day reserved
    ExecuteDate = 9,
    ValidDate = 10,  // YYYYMMDD
    MaxBalance = 11,
    TreatStatus = 12,  // "0" unconfirmed, "1" confirmed, "2" succeeded, "3" cancelled
    TreatStatusName = 13,
    Remark = 14,
};
using ReservationRecord = AnswerFields<ReservationField, 15>;

std::vector<std::string> ReservationListFieldDefs();
// The list row (no trailing '|'): date, kind, amount truncated to cents, reserved date, execute
// date, status name, remark, serial, bank, status, valid date, kind id.
std::string ReservationListRow(const ReservationRecord& record);

// ---- Banks --------------------------------------------------------------------------------------

struct TBankListItem {
    std::string BankNo;
    std::string BankName;
    std::string BankAccount;
};

// 5504: one bank a record.
enum class BankNumberField : int { BankNo = 0, BankName = 1, BankAccount = 2 };
using BankNumberRecord = AnswerFields<BankNumberField, 3>;
// 5401 as the reservations read it: the transfer account's bank, account and bank name.
enum class ReserveTransferField : int { BankNo = 0, BankAccount = 1, BankName = 3 };
using ReserveTransferRecord = AnswerFields<ReserveTransferField, 4>;

// The bank's name, "," and account for a bank number (the whole list is searched, an item with
// an empty name skipped, the number compared exactly); empty when none has it.
std::string FindBankByNo(const std::vector<TBankListItem>& banks, std::string_view bankNo);
// The account part of such a text: what follows its first ",".
std::string AccountPart(std::string_view nameAndAccount);
// The bank box's item: the number and the name separated by blanks.
std::string BankItemText(const TBankListItem& bank);
// The first blank-separated word of a bank box's text.
std::string BankNoOfItem(std::string_view itemText);

// ---- Requests -----------------------------------------------------------------------------------

// 5501: the bank number, the kind ("0" manual, "3" bank-futures), the day, the amount (already
// truncated to cents), the remark the user typed.
RequestBody RegisterReservationBody(const TROperator& op, std::string_view bankNo,
                                    std::string_view kind, std::string_view date,
                                    std::string_view amount, std::string_view remark);
// 5502: the days registered, YYYYMMDD.
RequestBody QueryReservationsBody(const TROperator& op, std::string_view start,
                                  std::string_view end);
// 5503: the fund password and amount typed in the dialog, the row's reservation and the bank's
// name and account.
RequestBody DrawReservationBody(const TROperator& op, std::string_view fundPassword,
                                std::string_view amount, const ReservationRecord& row,
                                std::string_view bankNameAndAccount);
// 5504.
RequestBody BankNumbersBody(const TROperator& op);
// 5505: the row's date, serial and amount.
RequestBody CancelReservationBody(const TROperator& op, const ReservationRecord& row);

// ---- Draw checks --------------------------------------------------------------------------------

enum class DrawCheck {
    Ok,
    NotDrawable,       // only a confirmed reservation is drawn
    Expired,           // its valid date is before today
    NoAccount,         // its bank has no account in the bank list
    NoPassword,        // the dialog was cancelled or left empty
    AmountNotNumber,
    AboveReserved,
    NotPositive,
};
// The row against today (YYYYMMDD) and the bank list's account of its bank.
DrawCheck CheckDrawRow(const ReservationRecord& row, int today, std::string_view bankAccount);
// The dialog's trimmed texts against the reserved amount (compared in ten-thousandths).
DrawCheck CheckDrawInput(std::string_view fundPassword, std::string_view amount,
                         std::string_view reserved);
// The warning of a refusal (UTF-8); empty for Ok.
const char* DrawRefusalText(DrawCheck check);
// Only an unconfirmed or confirmed reservation is cancelled.
bool MayCancel(const ReservationRecord& row);
