#pragma once
// The bank side of the back office: each client's accounts at its banks with their balances and
// limits, and the log of the transfers (transfer_kind "01" bank to futures, "02" futures to bank,
// "04" the bank's balance). Money is whole ten-thousandths. The accounts come from
// brokerage-sim.ini, one section per client:
//
//   [Bank 80001]
//   Accounts=ID,NAME,ACCOUNT,PERSONALID,PASSWORDFLAG,BANKPASSWORD,BALANCE,SINGLELIMIT/...
//
// PASSWORDFLAG "1": a transfer from the bank asks for the bank password; BALANCE and SINGLELIMIT
// are money (SINGLELIMIT 0: none). The state file keeps the balances and the log.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SimBankAccount {
    int client = 0;
    std::string bankId;
    std::string bankName;  // GBK
    std::string account;
    std::string personalId;
    bool bankPasswordNeeded = false;  // for "01"
    std::string bankPassword;
    int64_t balance = 0;
    int64_t singleLimit = 0;  // 0: none
};

struct SimTransfer {
    int64_t serial = 0;  // counted from 1 over every client
    int client = 0;
    int date = 0;  // YYYYMMDD
    int time = 0;  // HHMMSS
    std::string bankId;
    std::string kind;  // "01", "02", "04"
    int64_t amount = 0;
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
    const std::vector<SimBankAccount>& accounts() const { return accounts_; }
    const std::vector<SimTransfer>& transfers() const { return transfers_; }
    // A new transfer, numbered after the last one.
    const SimTransfer& log(SimTransfer t);
    // The log as a state file kept it, oldest first.
    void restoreTransfers(std::vector<SimTransfer> transfers) { transfers_ = std::move(transfers); }

private:
    std::vector<SimBankAccount> accounts_;
    std::vector<SimTransfer> transfers_;
};

