#include "bank_desk.h"

#include <algorithm>
#include <utility>

#include "common/ini_file.h"
#include "common/new_function.h"
#include "sim_config.h"

namespace {

bool ReadMoney(std::string_view text, int64_t& out) {
    Price4 p = 0;
    if (!ParsePrice(TrimView(text), p)) return false;
    out = p;
    return true;
}

}  // namespace

bool BankDesk::load(const std::string& path, const std::vector<int>& clients, std::string& error) {
    IniFile ini(path);
    for (int client : clients) {
        const std::string section = "Bank " + std::to_string(client);
        if (!ini.SectionExists(section)) continue;
        const auto fail = [&](const std::string& why) {
            error = path + ": [" + section + "] Accounts " + why;
            return false;
        };
        const std::string all = ini.ReadString(section, "Accounts");
        size_t start = 0;
        while (start <= all.size() && !all.empty()) {
            const size_t end = std::min(all.find('/', start), all.size());
            const std::string item = all.substr(start, end - start);
            start = end + 1;
            std::vector<std::string> f;
            size_t p = 0;
            while (true) {
                const size_t comma = item.find(',', p);
                f.push_back(item.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
                if (comma == std::string::npos) break;
                p = comma + 1;
            }
            SimBankAccount a;
            a.client = client;
            if (f.size() != 8 || f[0].empty() || !IsFieldText(item) || (f[4] != "0" && f[4] != "1") ||
                !ReadMoney(f[6], a.balance) || !ReadMoney(f[7], a.singleLimit))
                return fail("must be ID,NAME,ACCOUNT,PERSONALID,PASSWORDFLAG,BANKPASSWORD,BALANCE,"
                            "SINGLELIMIT of each bank, separated by '/'");
            a.bankId = f[0];
            a.bankName = f[1];
            a.account = f[2];
            a.personalId = f[3];
            a.bankPasswordNeeded = f[4] == "1";
            a.bankPassword = f[5];
            accounts_.push_back(std::move(a));
            if (end == all.size()) break;
        }
    }
    return true;
}

std::vector<SimBankAccount*> BankDesk::accountsOf(int client) {
    std::vector<SimBankAccount*> out;
    for (SimBankAccount& a : accounts_)
        if (a.client == client) out.push_back(&a);
    return out;
}

SimBankAccount* BankDesk::account(int client, std::string_view bankId) {
    for (SimBankAccount& a : accounts_)
        if (a.client == client && a.bankId == bankId) return &a;
    return nullptr;
}

const SimTransfer& BankDesk::log(SimTransfer t) {
    t.serial = transfers_.empty() ? 1 : transfers_.back().serial + 1;
    transfers_.push_back(std::move(t));
    return transfers_.back();
}

