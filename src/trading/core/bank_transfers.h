#pragma once
// Bank-futures transfers (转帐): the transfer password check 5102, the client's transfer accounts
// 5401, the transfer request 5402 (bank to futures "01", futures to bank "02", the bank's balance
// "04"), the transfer serials 5403 (paged) and the transfer limits 5404. The passwords are the
// ones the trader typed: they go into the bodies as typed fields and nowhere else.
// Texts are GBK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/request_body.h"
#include "trading/core/answer_records.h"

// ---- 5401 transfer accounts ---------------------------------------------------------------------

enum class BankAccountField : int {
    BankId = 0,
    BankAccount = 1,
    PersonalId = 2,
    BankName = 3,
    PersonalIdFlag = 4,  // "1": a transfer from the bank ("01") asks for the bank password
};
using BankAccountRecord = AnswerFields<BankAccountField, 13>;

// The account list's fields, and its row of a record: bank id, name, account, personal id, the
// flags and times of positions 3 to 12.
std::vector<std::string> BankAccountFieldDefs();
std::string BankAccountRow(std::string_view line);
// The bank box's item of a record: bank id, a blank, bank name.
std::string BankItem(const BankAccountRecord& record);

// ---- 5403 transfer serials ----------------------------------------------------------------------

enum class BankSerialField : int {
    ClientId = 0,
    Serial = 1,
    BankSerial = 2,
    TransType = 3,  // "01", "02", "04"
    Amount = 4,
    BankId = 5,
    Time = 6,  // HHMMSS as a number
    Date = 7,  // YYYYMMDD
    Status = 8,
    Summary = 9,
    State = 10,  // "2" or "3": the bank has answered
};
using BankSerialRecord = AnswerFields<BankSerialField, 11>;

std::vector<std::string> BankSerialFieldDefs();
// The serial list's row: date, time as HH:MM:SS, serial, the kind's name, status, amount as money,
// summary, bank, client, bank serial.
std::string BankSerialRow(const BankSerialRecord& record);
// The name of a transfer kind: 银转期, 期转银, 查询银行余额, else the code itself.
std::string TransferKindName(std::string_view code);
// The bank has answered a balance query of this serial.
bool BankSerialSettled(const BankSerialRecord& record);

// ---- 5404 transfer limits -----------------------------------------------------------------------

enum class BankLimitField : int {
    PersonalId = 0,
    SingleLimit = 1,      // 单次可转
    TotalTransferred = 4,  // 累计已转
};
using BankLimitRecord = AnswerFields<BankLimitField, 5>;

// ---- 5402 transfer request ----------------------------------------------------------------------

enum class BankTransferField : int {
    Serial = 0,  // the transfer's serial
};
using BankTransferRecord = AnswerFields<BankTransferField, 1>;

namespace transfer_kind {
constexpr const char* kBankToFutures = "01";
constexpr const char* kFuturesToBank = "02";
constexpr const char* kBankBalance = "04";
}  // namespace transfer_kind

struct TransferTicket {
    std::string transferPassword;  // as typed
    std::string bankPassword;      // as typed; may be empty
    std::string kind;              // "01", "02" or "04"
    double amount = 0;             // the confirmation amount
    std::string bankId;
    std::string bankAccount;  // of the account list
    std::string personalId;   // of the account list
    bool certificate = false;  // the USB key was checked again
};

// ---- Requests -----------------------------------------------------------------------------------

// 5102: the transfer password as typed, without a trailing '|'.
RequestBody TransferPasswordBody(const TROperator& op, std::string_view password);
// 5401: the common fields alone.
RequestBody BankAccountsBody(const TROperator& op);
// 5402: passwords, kind, amount, bank id, bank account, personal id, certificate flag.
RequestBody TransferBody(const TROperator& op, const TransferTicket& ticket);
// 5403: password, bank, dates YYYYMMDD, the position serial and "2". `serial` is the text sent.
RequestBody BankSerialsBody(const TROperator& op, std::string_view password,
                            std::string_view bankId, std::string_view startDate,
                            std::string_view endDate, std::string_view serial);
// The position serial of a first page: "999999999", or `number` when it is above 0.
std::string FirstPageSerial(long long number);
// The position serial of the next page: the last row's serial, "99999999" for an empty list.
std::string NextPageSerial(std::string_view lastSerial);
// 5404: one field without a trailing '|' (the bank box's text, or the transfer password).
RequestBody BankLimitsBody(const TROperator& op, std::string_view value, std::string_view caption);

// ---- Amounts ------------------------------------------------------------------------------------

// The amount of a money edit: its text without the currency sign and the thousands separators;
// 0 when it is no number.
double TransferAmount(std::string_view text);
// The two amounts agree to within 0.001.
bool TransferAmountsAgree(double first, double second);
