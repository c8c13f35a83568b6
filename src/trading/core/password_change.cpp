/*
 * Screens a password change typed by the user and builds the request that carries it.
 * CheckPasswordChange stops at the first rule that fails, and PasswordChangeRefusalText turns that
 * result into the warning. The two body functions check nothing themselves, so the screening has
 * to come before them.
 */
#include "trading/core/password_change.h"

#include <algorithm>
#include <string>

PasswordChangeCheck CheckPasswordChange(bool fund, std::string_view old, std::string_view fresh,
                                        std::string_view repeated, std::string_view current) {
    if (!fund && old != current) return PasswordChangeCheck::WrongOld;
    // Comparing with '0' and '9' directly also refuses GBK bytes, which isdigit must not be given
    // as negative chars. "12a", an empty text and nine digits end here.
    if (fund && (fresh.empty() || fresh.size() > 8 ||
                 !std::all_of(fresh.begin(), fresh.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return PasswordChangeCheck::FundNotDigits;
    if (fresh != repeated) return PasswordChangeCheck::Mismatch;
    if (fresh == old) return PasswordChangeCheck::Same;
    return PasswordChangeCheck::Ok;
}

const char* PasswordChangeRefusalText(PasswordChangeCheck check) {
    switch (check) {
        case PasswordChangeCheck::Ok:
            return "";
        case PasswordChangeCheck::WrongOld:
            return "旧密码输入错误！";
        case PasswordChangeCheck::FundNotDigits:
            return "新密码里含有非法字符，请使用8位以内的数字";
        case PasswordChangeCheck::Mismatch:
            return "两次输入密码不一致！";
        case PasswordChangeCheck::Same:
            return "新密码和旧密码相同！";
    }
    return "";
}

RequestBody ChangePasswordBody(const TROperator& op, std::string_view old, std::string_view fresh) {
    // The head ends in '|' so that the old password starts a field of its own: 0, empty, client
    // 8001 and 0 give "0||8001|0|".
    RequestBody b = RequestBody::WithHead(std::to_string(op.RequestPrefixNo) + "|" +
                                          op.RequestPrefixText + "|" + std::to_string(op.ClientNo) +
                                          "|" + std::to_string(op.PassChangePrefixNo) + "|");
    b.typed(old, "旧密码").typed(fresh, "新密码").field(op.LoginEcho);
    return b;
}

RequestBody ChangeFundPasswordBody(const TROperator& op, std::string_view old,
                                   std::string_view fresh) {
    RequestBody b(op);
    b.typed(old, "旧密码").typed(fresh, "新密码");
    return b;
}
