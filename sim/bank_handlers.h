#pragma once
// The bank side of brokerage-sim: each client's accounts at its banks with their balances and
// limits, and the transfer log, with the answers of the transfer page: the transfer password
// check 5102, the accounts 5401, a transfer 5402 (bank to futures "01", futures to bank "02", the
// bank's balance "04"), the transfers of a date range 5403 (a page at a time) and the limits 5404.
//
// The accounts come from brokerage-sim.ini, one section per client:
//
//   [Bank 80001]
//   Accounts=ID,NAME,ACCOUNT,PERSONALID,PASSWORDFLAG,BANKPASSWORD,BALANCE,SINGLELIMIT/...
//
// PASSWORDFLAG "1": a transfer from the bank asks for the bank password; BALANCE and SINGLELIMIT
// are money (SINGLELIMIT 0: none). The transfer password is the client's fund password (its
// trading password when it has none). A transfer moves the money between the bank balance and
// the futures funds at once, with a line of fund flow.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "handler_table.h"
#include "order_book.h"

struct SimBankAccount {
    int client = 0;
    std::string bankId;
    std::string bankName;  // GBK
    std::string account;
    std::string personalId;
    bool bankPasswordNeeded = false;  // for "01"
    std::string bankPassword;
    Money4 balance = 0;
    Money4 singleLimit = 0;  // 0: none
};

struct SimTransfer {
    int64_t serial = 0;  // counted from 1 over every client
    int client = 0;
    int date = 0;  // YYYYMMDD
    int time = 0;  // HHMMSS
    std::string bankId;
    std::string kind;  // "01", "02", "04"
    Money4 amount = 0;
    std::string summary;  // GBK
};

class BankDesk {
public:
    static constexpr int kPageSize = 20;

    // Reads the [Bank N] sections of the clients `clients` from the ini at `path`; false with
    // `error` naming the section when one cannot be read. A client without a section has no
    // account.
    bool load(const std::string& path, const std::vector<int>& clients, std::string& error);
    void add(SimBankAccount account) { accounts_.push_back(std::move(account)); }

    std::vector<SimBankAccount*> accountsOf(int client);
    SimBankAccount* account(int client, std::string_view bankId);
    const std::vector<SimTransfer>& transfers() const { return transfers_; }
    const SimTransfer& log(SimTransfer t);

private:
    std::vector<SimBankAccount> accounts_;
    std::vector<SimTransfer> transfers_;
};

// Registers 5102, 5401, 5402, 5403 and 5404 on the trade server's table.
void RegisterBankHandlers(HandlerTable& table, OrderBook& book, BankDesk& desk);
