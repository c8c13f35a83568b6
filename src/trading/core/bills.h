#pragma once
// Daily and monthly bills: the requests 5306 (a bill page), 5307 (the bill confirmed) and 5507
// (the monitoring centre's web-bill data), the readers of their answers, the bill text as shown
// (blank runs shrunk, printer control lines dropped), the date checks of the bill queries and
// the print files of the last bills.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/request_body.h"
#include "trading/core/answer_records.h"

enum class BillKind { Day, Month };

// "0" day, "1" month: the code of the requests.
const char* BillKindCode(BillKind kind);

// The client whose bill is asked or confirmed, and its password (an agent asks for an associated
// client's bill; otherwise the logged-in client's own).
struct BillClient {
    std::string number;
    std::string password;
};

// A bill page: kind, the page asked for ("0" the first, then the last answer's page plus one),
// the date (YYYYMMDD) or month (YYYYMM) as typed, and the client.
RequestBody BillPageBody(const TROperator& op, BillKind kind, std::string_view page,
                         std::string_view date, const BillClient& client);
// The bill confirmation of the last trading day; `certificate` is the flag of a key checked
// again ("True") or of a login without a certificate ("False"). The page's confirmation names
// the client, the bill window's does not.
RequestBody BillConfirmBody(const TROperator& op, bool certificate,
                            const std::optional<BillClient>& client);
// The web-bill data: six empty fields after the common ones.
RequestBody WebBillBody(const TROperator& op);

// ---- 5306: one page of a bill per answer -------------------------------------------------------

enum class BillPageField : int {
    Client = 0,
    Page = 1,  // the page's number, or "e" for the last page
    Date = 2,  // 8 characters for a day bill, else a month bill
    Kind = 3,
    Text = 4,  // the page's text, with its line breaks
};

// The answer is one record: its text holds line breaks, so the whole answer is read as it is.
class BillPageRecord : public AnswerFields<BillPageField, 5> {
public:
    explicit BillPageRecord(std::string_view answer) : AnswerFields(answer) {}
    BillKind kind() const {
        return trimmed(BillPageField::Date).size() == 8 ? BillKind::Day : BillKind::Month;
    }
    bool last() const { return trimmed(BillPageField::Page) == "e"; }
    // The page to ask for next: this page's number plus one; nothing when it is not a number.
    std::optional<std::string> nextPage() const;
};

// ---- 5507: the web-bill data -------------------------------------------------------------------

enum class WebBillField : int { CompanyId = 0, KeyId = 1, Password = 2 };
using WebBillRecord = AnswerFields<WebBillField, 3>;

// ---- The bill text -----------------------------------------------------------------------------

// The lines of a bill's text (as StoredLines splits it) as shown: blank lines at the start
// dropped and blank runs shrunk to one; a line with the escape character (a printer command)
// shown as 30 blanks and the line from its sixth byte on; a form-feed line dropped.
std::vector<std::string> FilterBillLines(const std::vector<std::string>& lines);
// True when the lines show nothing but blanks.
bool BlankBill(const std::vector<std::string>& lines);

// ---- The bill queries' dates -------------------------------------------------------------------

// A day date as typed: shorter than 9 characters once trimmed, a valid YYYYMMDD date.
bool ValidBillDate(std::string_view typed);
// A month as typed: shorter than 7 characters once trimmed, a valid YYYYMM month.
bool ValidBillMonth(std::string_view typed);

// ---- Print files -------------------------------------------------------------------------------

// "最近帐单.PRN" or "最近月帐单.PRN" (UTF-8, as the file system keeps names).
std::string PrintFileName(BillKind kind);
// The print file of `client` in the program folder `exeDir` (ending in '/'); nothing when the
// client is not a client number (digits only), so that no other folder is named.
std::optional<std::string> PrintFilePath(const std::string& exeDir, std::string_view client,
                                         BillKind kind);
// The print file's content: the lines, each ended by CR LF.
std::string PrintFileContent(const std::vector<std::string>& lines);
