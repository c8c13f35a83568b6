#pragma once
// The account-opening request 98102 and its answer, and the records Mossgrove keeps of a
// registration: the daily statistics file and the new account in Kestrion.ini. Plain C++; every
// text is GBK.
#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "common/operator_record.h"

inline constexpr std::string_view kOpenFunction = "98102";

// Placeholders sent for the optional fields left empty.
inline constexpr std::string_view kNoHomePhone = "666666666666";
inline constexpr std::string_view kNoMobile = "88888888888";
inline constexpr std::string_view kNoPostcode = "000000";
// The e-mail address that stands for none, unless Config.ini names another.
inline constexpr std::string_view kDefaultNoEmail = "none@example.com";

// The applicant as typed, in the order of the request's fields 1-8.
struct Applicant {
    enum Field { Name, PersonalId, Email, Address, Zip, Cellphone, Phone, Duty, Count };
    std::array<std::string, Count> fields;

    std::string& operator[](Field f) { return fields[f]; }
    const std::string& operator[](Field f) const { return fields[f]; }
};

// Fills the placeholders of the optional fields left empty: the e-mail address, the missing one
// of the two phones (when the other is given) and the postcode.
void FillPlaceholders(Applicant& a, std::string_view noEmail);

// Why a text cannot go into a request body: it holds '|', CR or LF.
bool BreaksBodyLayout(std::string_view gbk);

// The checked writer of every request Mossgrove sends: writes function 98102 and its body (the
// MAC address, then the applicant's fields, each followed by '|') into the operator record.
// False, with nothing written and `error` saying which, when a field would change the body's
// layout.
bool WriteOpenRequest(TROperator& op, std::string_view mac, const Applicant& a,
                      std::string& error);

// The answer's fields: 0 the new account, 1 its password, 2 the return code, 3 the error text.
struct OpenAnswer {
    bool ok = false;  // the return code reads as the number 0 and the account is not empty
    std::string account;
    std::string password;
    std::string errorText;
};
OpenAnswer ReadOpenAnswer(std::string_view text);

// "自助开户统计" + YYYYMMDD + ".Txt" for the day of `local` (the name is UTF-8, as the file
// system keeps names).
std::string StatisticsFileName(const std::tm& local);
// Appends "[YYYYMMDD-HH:MM:SS]" + text + two CR LF to the day's statistics file in `dir`
// (created when missing). False with `error` (GBK) naming the file when it cannot be written.
bool AppendStatistics(const std::string& dir, const std::tm& local, std::string_view text,
                      std::string& error);

// The statistics text of a successful registration; the password is not in it.
std::string RegistrationEntry(std::string_view account, const Applicant& a);
