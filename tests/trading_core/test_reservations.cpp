// Reserved withdrawals and password changes in the trading core: amounts truncated to cents on
// their decimal text, the bank lookup over the whole list, the checks of a draw and of a new
// password, and the bodies that carry typed passwords and remarks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "trading/core/password_change.h"
#include "trading/core/reservations.h"

namespace {

TEST(ReservationAmounts, TruncatedToCentsOnTheirText) {
    struct Case {
        const char* text;
        std::optional<std::string> cents;
    };
    const Case cases[] = {
        {"0.29", "0.29"},           {"5000.29", "5000.29"},   {"5000.299", "5000.29"},
        {"5000.00", "5000"},        {"12.30", "12.3"},        {" 7 ", "7"},
        {"0012.5", "12.5"},         {".5", "0.5"},            {"5.", "5"},
        {"-1.239", "-1.23"},        {"-0.001", "0"},          {"1E3", "1000"},
        {"1.005e2", "100.5"},       {"", std::nullopt},       {"abc", std::nullopt},
        {"1,000", std::nullopt},    {"1.2.3", std::nullopt},  {"-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TruncateToCents(c.text), c.cents);
    }
    EXPECT_EQ(CentsOf("0.29"), 29);
    EXPECT_EQ(CentsOf("5000.299"), 500029);
    EXPECT_EQ(CentsOf("x"), std::nullopt);
}

TEST(ReservationBanks, TheLookupSearchesTheWholeList) {
    const std::vector<TBankListItem> banks = {
        {"01", G("工商银行"), "111"}, {"02", "", "222"}, {"03", G("农业银行"), "333"}, {"", "", ""}};
    EXPECT_EQ(FindBankByNo(banks, "01"), G("工商银行") + ",111");
    // Past an item without a name, and past the list's empty end.
    EXPECT_EQ(FindBankByNo(banks, "03"), G("农业银行") + ",333");
    EXPECT_EQ(FindBankByNo(banks, "02"), "");
    EXPECT_EQ(FindBankByNo(banks, "3"), "");
    EXPECT_EQ(AccountPart(FindBankByNo(banks, "03")), "333");
    EXPECT_EQ(AccountPart(""), "");
    EXPECT_EQ(BankNoOfItem(BankItemText(banks[2])), "03");
}

TEST(ReservationDraws, TheDialogsTextsAgainstTheReservedAmount) {
    struct Case {
        const char* password;
        const char* amount;
        const char* reserved;
        DrawCheck check;
    };
    const Case cases[] = {
        {"222222", "5000", "5000", DrawCheck::Ok},
        {"222222", "0.29", "0.29", DrawCheck::Ok},
        {"222222", "5000.01", "5000", DrawCheck::AboveReserved},
        {"222222", "0.3", "0.29", DrawCheck::AboveReserved},
        {"222222", "0", "5000", DrawCheck::NotPositive},
        {"222222", "-1", "5000", DrawCheck::NotPositive},
        {"222222", "", "5000", DrawCheck::AmountNotNumber},
        {"222222", "1 000", "5000", DrawCheck::AmountNotNumber},
        {"", "10", "5000", DrawCheck::NoPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + c.amount);
        EXPECT_EQ(CheckDrawInput(c.password, c.amount, c.reserved), c.check);
    }
    const auto row = [](const char* status, const char* valid) {
        return ReservationRecord(std::string("1|80001||20070516||0||01|20070518||") + valid +
                                 "|5000.00|" + status + "|||");
    };
    EXPECT_EQ(CheckDrawRow(row("1", "20070516"), 20070516, "111"), DrawCheck::Ok);
    EXPECT_EQ(CheckDrawRow(row("1", "20070515"), 20070516, "111"), DrawCheck::Expired);
    EXPECT_EQ(CheckDrawRow(row("1", ""), 20070516, "111"), DrawCheck::Expired);
    EXPECT_EQ(CheckDrawRow(row("0", "29991231"), 20070516, "111"), DrawCheck::NotDrawable);
    EXPECT_EQ(CheckDrawRow(row("2", "29991231"), 20070516, "111"), DrawCheck::NotDrawable);
    EXPECT_EQ(CheckDrawRow(row("1", "29991231"), 20070516, ""), DrawCheck::NoAccount);
    EXPECT_TRUE(MayCancel(row("0", "")));
    EXPECT_TRUE(MayCancel(row("1", "")));
    EXPECT_FALSE(MayCancel(row("2", "")));
    EXPECT_FALSE(MayCancel(row("3", "")));
}

TEST(PasswordChanges, TheChecksInTheirOrder) {
    struct Case {
        bool fund;
        const char* old;
        const char* fresh;
        const char* repeated;
        PasswordChangeCheck check;
    };
    const Case cases[] = {
        {false, "111111", "abc123", "abc123", PasswordChangeCheck::Ok},
        {false, "111112", "abc123", "abc123", PasswordChangeCheck::WrongOld},
        {false, "111111", "abc123", "abc124", PasswordChangeCheck::Mismatch},
        {false, "111111", "111111", "111111", PasswordChangeCheck::Same},
        // The fund password's old one is the server's to check.
        {true, "anything", "12345678", "12345678", PasswordChangeCheck::Ok},
        {true, "1", "123456789", "123456789", PasswordChangeCheck::FundNotDigits},
        {true, "1", "12a4", "12a4", PasswordChangeCheck::FundNotDigits},
        {true, "1", "+12", "+12", PasswordChangeCheck::FundNotDigits},
        {true, "1", " 12", " 12", PasswordChangeCheck::FundNotDigits},
        {true, "1", "", "", PasswordChangeCheck::FundNotDigits},
        {true, "1", "12", "13", PasswordChangeCheck::Mismatch},
        {true, "12", "12", "12", PasswordChangeCheck::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fund ? "fund " : "trading ") + c.fresh);
        EXPECT_EQ(CheckPasswordChange(c.fund, c.old, c.fresh, c.repeated, "111111"), c.check);
    }
}

TEST(PasswordChanges, TypedFieldsRefuseTheSeparators) {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    op.LoginEcho = "0";
    EXPECT_EQ(ChangePasswordBody(op, "111111", "654321").text(), "0||80001|0|111111|654321|0|");
    EXPECT_EQ(ChangeFundPasswordBody(op, "222222", "1234").text(), "0||80001|111111|222222|1234|");
    EXPECT_EQ(ChangePasswordBody(op, "111111", "65|321").refusedField(), "新密码");
    EXPECT_EQ(ChangePasswordBody(op, "11\r1", "654321").refusedField(), "旧密码");
    const ReservationRecord row("7|80001||20070516||0||01|20070518||29991231|5000.00|1|||");
    EXPECT_EQ(DrawReservationBody(op, "22|22", "10", row, "").refusedField(), "资金密码");
    EXPECT_EQ(DrawReservationBody(op, "2222", "1|0", row, "").refusedField(), "取款金额");
    EXPECT_EQ(RegisterReservationBody(op, "01", "0", "20070518", "10", "a\nb").refusedField(), "备注");
}

}  // namespace
