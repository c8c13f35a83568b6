// Bank transfers in the trading core: the request bodies written byte for byte, the paging
// positions, the rows of the account and transfer lists, and the amounts of the money edits.
#include <gtest/gtest.h>

#include <string>

#include "common/gbk.h"
#include "trading/core/bank_transfers.h"

namespace {

TROperator Operator() {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    return op;
}

TEST(BankTransferBodies, EachRequestIsWrittenAsTheServerReadsIt) {
    const TROperator op = Operator();
    EXPECT_EQ(TransferPasswordBody(op, "222222").text(), "0||80001|111111|222222");
    EXPECT_EQ(BankAccountsBody(op).text(), "0||80001|111111|");
    TransferTicket t;
    t.transferPassword = "222222";
    t.bankPassword = "123456";
    t.kind = "01";
    t.amount = 10000.5;
    t.bankId = "01";
    t.bankAccount = "6222021001000012345";
    t.personalId = "110101197001011234";
    t.certificate = true;
    EXPECT_EQ(TransferBody(op, t).text(),
              "0||80001|111111|222222|123456|01|10000.5|01|6222021001000012345|"
              "110101197001011234|True|");
    EXPECT_EQ(BankSerialsBody(op, "222222", "01", "20070501", "20070516", FirstPageSerial(0))
                  .text(),
              "0||80001|111111|222222|01|20070501|20070516|999999999|2|");
    EXPECT_EQ(BankLimitsBody(op, G("01 中国工商银行"), "转帐银行").text(),
              "0||80001|111111|" + G("01 中国工商银行"));

    // A separator in a typed field would shift the fields after it: the body names the field.
    for (const char* bad : {"12|34", "12\r\n"}) {
        EXPECT_EQ(TransferPasswordBody(op, bad).refusedField(), "资金密码") << bad;
        t.bankPassword = bad;
        EXPECT_EQ(TransferBody(op, t).refusedField(), "银行密码") << bad;
    }
}

TEST(BankTransferBodies, PagesStartAtTheirPositions) {
    EXPECT_EQ(FirstPageSerial(0), "999999999");
    EXPECT_EQ(FirstPageSerial(-3), "999999999");
    EXPECT_EQ(FirstPageSerial(120), "120");
    EXPECT_EQ(NextPageSerial(""), "99999999");
    EXPECT_EQ(NextPageSerial(" 17 "), "17");
}

TEST(BankTransferRows, TheListsShowTheirRecordsFields) {
    // Bank id, name, account, personal id, then positions 3 to 12.
    const std::string account = "01|6222|1101|" + G("工行") + "|1|0|0|235959|0|235959|0|0||";
    EXPECT_EQ(BankAccountRow(account),
              "01|" + G("工行") + "|6222|1101|" + G("工行") + "|1|0|0|235959|0|235959|0|0||");
    EXPECT_EQ(BankItem(BankAccountRecord(account)), "01 " + G("工行"));

    struct Case {
        const char* record;
        const char* row;
    };
    const Case cases[] = {
        {"80001|7|B7|01|10000.5|01|93005|20070516|成功|银转期成功|3|",
         "20070516|09:30:05|7|银转期|成功|10,000.50|银转期成功|01|80001|B7|"},
        {"80001|8|B8|02|4000|01|141502|20070516|成功||3|",
         "20070516|14:15:02|8|期转银|成功|4,000.00||01|80001|B8|"},
        {"80001|9|B9|04|0|03|150000|20070516|处理中||1|",
         "20070516|15:00:00|9|查询银行余额|处理中|0.00||03|80001|B9|"},
        {"80001|10||05|x|03|late|20070516|||2|", "20070516|late|10|05||0.00||03|80001||"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GbkToUtf8(BankSerialRow(BankSerialRecord(G(c.record)))), c.row) << c.record;
    EXPECT_FALSE(BankSerialSettled(BankSerialRecord(G(cases[2].record))));
    EXPECT_TRUE(BankSerialSettled(BankSerialRecord(G(cases[0].record))));
    EXPECT_TRUE(BankSerialSettled(BankSerialRecord(G(cases[3].record))));
}

TEST(BankTransferAmounts, TheEditsReadAsMoneyAndAgreeWithinAThousandth) {
    EXPECT_DOUBLE_EQ(TransferAmount(G("￥1,000.50")), 1000.5);
    EXPECT_DOUBLE_EQ(TransferAmount(" 250 "), 250);
    EXPECT_DOUBLE_EQ(TransferAmount("abc"), 0);
    EXPECT_DOUBLE_EQ(TransferAmount(""), 0);
    EXPECT_TRUE(TransferAmountsAgree(1000.00, 1000.0009));
    EXPECT_TRUE(TransferAmountsAgree(1000.0009, 1000.00));
    EXPECT_TRUE(TransferAmountsAgree(0.1 + 0.2, 0.3));
    EXPECT_FALSE(TransferAmountsAgree(1000.00, 1000.01));
    EXPECT_FALSE(TransferAmountsAgree(1000.00, 999.99));
}

}  // namespace
