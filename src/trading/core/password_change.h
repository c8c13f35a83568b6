#pragma once
// Password changes in the trading core: the checks of the password page and the bodies of the
// trading-password change 5101 and the fund-password change 5103. Texts are GBK.
#include <string_view>

#include "common/operator_record.h"
#include "common/request_body.h"

enum class PasswordChangeCheck {
    Ok,
    WrongOld,       // the trading password's old one is not the login's
    FundNotDigits,  // a fund password is 1 to 8 ASCII digits
    Mismatch,       // the new one and its repetition differ
    Same,           // the new one is the old one
};
// The page's checks in their order; `current` is the login's password.
PasswordChangeCheck CheckPasswordChange(bool fund, std::string_view old, std::string_view fresh,
                                        std::string_view repeated, std::string_view current);
// The warning of a refusal (UTF-8); empty for Ok.
const char* PasswordChangeRefusalText(PasswordChangeCheck check);

// 5101: "0", empty, the client, the fixed "0" of the operator record (no login password), the
// old and the new password as typed, the login echo.
RequestBody ChangePasswordBody(const TROperator& op, std::string_view old, std::string_view fresh);
// 5103: the four common fields, the old and the new fund password.
RequestBody ChangeFundPasswordBody(const TROperator& op, std::string_view old,
                                   std::string_view fresh);
