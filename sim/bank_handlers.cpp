#include "bank_handlers.h"

#include <algorithm>
#include <utility>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "sim_config.h"

namespace {

using Refusal = OrderBook::Refusal;

// Refusal numbers of the transfers; "2006" servers put them in brackets before the text.
constexpr int kBadTransferPassword = 252001;
constexpr int kNoBankAccount = 252002;
constexpr int kBadBankPassword = 252003;
constexpr int kBadTransferAmount = 252004;
constexpr int kBankShort = 252005;
constexpr int kFuturesShort = 252006;
constexpr int kOverLimit = 252007;
constexpr int kBadTransferKind = 252008;

std::string TransferPasswordOf(const SimClient& client) {
    return client.config.fundPassword.empty() ? client.config.password
                                              : client.config.fundPassword;
}

// ---- 5102 ---------------------------------------------------------------------------------------

// The transfer password in field 4 (the body's last field).
SimReply CheckTransferPassword(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    if (GetField(request.body, 4) != TransferPasswordOf(*client))
        return Refuse(client->config.serverKind, {kBadTransferPassword, G("资金密码错误")});
    return SimReply::Ok(JoinFields({std::to_string(client->config.number)}) + "\r\n");
}

// ---- 5401 ---------------------------------------------------------------------------------------

// One record per account: bank id, account, personal id, bank name, the bank-password flag, the
// source flag, the times transfers are taken (from, to; twice), the bank's and the account's
// status and a note.
SimReply ListAccounts(const SimRequest& request, SimSession& session, OrderBook& book,
                      BankDesk& desk) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    std::string body;
    for (const SimBankAccount* a : desk.accountsOf(client->config.number))
        body += JoinFields({a->bankId, a->account, a->personalId, a->bankName,
                            a->bankPasswordNeeded ? "1" : "0", "0", "0", "235959", "0", "235959",
                            "0", "0", ""}) +
                "\r\n";
    return SimReply::Ok(body);
}

// ---- 5402 ---------------------------------------------------------------------------------------

bool ReadMoney(std::string_view text, Money4& out) {
    Price4 p = 0;
    if (!ParsePrice(TrimView(text), p)) return false;
    out = p;
    return true;
}

// Fields 4 transfer password, 5 bank password, 6 kind, 7 amount, 8 bank id, 9 bank account, 10
// personal id, 11 certificate flag. "02" takes the fund password; "01" the bank password when
// the account asks for it, "04" always; an older server's client proved the transfer password
// before and sends it with every kind. The answer names the transfer's serial.
SimReply Transfer(const SimRequest& request, SimSession& session, OrderBook& book,
                  BankDesk& desk) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const std::string& serverKind = client->config.serverKind;
    const auto refuse = [&](int number, const char* text) {
        return Refuse(serverKind, Refusal{number, G(text)});
    };
    const std::string kind = TrimStr(request.field(6));
    if (kind != "01" && kind != "02" && kind != "04") return refuse(kBadTransferKind, "转帐类型非法");
    SimBankAccount* a = desk.account(client->config.number, TrimStr(request.field(8)));
    if (!a || TrimStr(request.field(9)) != a->account)
        return refuse(kNoBankAccount, "没有开通该银行的转帐");
    const std::string transferPassword = request.field(4);
    const std::string bankPassword = request.field(5);
    const bool older = serverKind != "2006";
    if ((older || kind == "02") && transferPassword != TransferPasswordOf(*client))
        return refuse(kBadTransferPassword, "资金密码错误");
    const bool bankPasswordAsked = kind == "04" || (kind == "01" && a->bankPasswordNeeded);
    if ((bankPasswordAsked || !bankPassword.empty()) && bankPassword != a->bankPassword)
        return refuse(kBadBankPassword, "银行密码错误");

    Money4 amount = 0;
    if (kind != "04") {
        if (!ReadMoney(request.field(7), amount) || amount <= 0 || amount % 100 != 0)
            return refuse(kBadTransferAmount, "转帐金额非法");
        if (a->singleLimit > 0 && amount > a->singleLimit)
            return refuse(kOverLimit, "超过单次可转金额");
    }
    SimTransfer t;
    t.client = client->config.number;
    t.date = office.today();
    t.time = office.timeNumber();
    t.bankId = a->bankId;
    t.kind = kind;
    const int number = client->config.number;
    if (kind == "01") {
        if (amount > a->balance) return refuse(kBankShort, "银行余额不足");
        a->balance -= amount;
        book.addFlow(number, "1", G("入金"), amount, G("银行转入"));
        t.amount = amount;
        t.summary = G("银转期成功");
    } else if (kind == "02") {
        if (amount > book.account(number).available()) return refuse(kFuturesShort, "期货可取资金不足");
        a->balance += amount;
        book.addFlow(number, "2", G("出金"), -amount, G("转出银行"));
        t.amount = amount;
        t.summary = G("期转银成功");
    } else {
        t.summary = G("银行余额：") + MoneyText(a->balance);
    }
    const SimTransfer& logged = desk.log(std::move(t));
    office.changed(StateChange::Kind::Transfer, logged.serial);
    return SimReply::Ok(JoinFields({std::to_string(logged.serial)}) + "\r\n");
}

// ---- 5403 ---------------------------------------------------------------------------------------

// Fields 4 transfer password (checked when given), 5 bank id (empty: every bank), 6 and 7 the
// dates, 8 the position: the transfers numbered below it, newest first, a page at a time. A
// record: client, serial, the bank's serial, kind, amount, bank, time, date, status, summary and
// the processing state ("3": done).
SimReply ListTransfers(const SimRequest& request, SimSession& session, OrderBook& book,
                       BankDesk& desk) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string password = request.field(4);
    if (!password.empty() && password != TransferPasswordOf(*client))
        return Refuse(client->config.serverKind, {kBadTransferPassword, G("资金密码错误")});
    const std::string bankId = TrimStr(request.field(5));
    long long from = 0, to = 0, position = 0;
    if (!TryParseInt(request.field(6), from) || !TryParseInt(request.field(7), to) ||
        !TryParseInt(request.field(8), position))
        return Refuse(client->config.serverKind, {kBadTransferKind, G("查询条件非法")});
    std::string body;
    int count = 0;
    const auto& all = desk.transfers();
    for (auto it = all.rbegin(); it != all.rend() && count < BankDesk::kPageSize; ++it) {
        const SimTransfer& t = *it;
        if (t.client != client->config.number || t.serial >= position) continue;
        if (t.date < from || t.date > to || (!bankId.empty() && t.bankId != bankId)) continue;
        body += JoinFields({std::to_string(t.client), std::to_string(t.serial),
                            "B" + std::to_string(t.serial), t.kind, MoneyText(t.amount), t.bankId,
                            std::to_string(t.time), std::to_string(t.date), G("成功"), t.summary,
                            "3"}) +
                "\r\n";
        ++count;
    }
    return SimReply::Ok(body);
}

// ---- 5404 ---------------------------------------------------------------------------------------

// Field 4: the bank box's text (its first word names the bank) or the transfer password (the
// first account then). The record: personal id, the single limit, the transfers out of the day,
// the money taken out today... and the money moved today in all.
SimReply Limits(const SimRequest& request, SimSession& session, OrderBook& book, BankDesk& desk) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const int number = client->config.number;
    const std::string value = TrimStr(GetField(request.body, 4));
    const std::string word = value.substr(0, value.find(' '));
    SimBankAccount* a = desk.account(number, word);
    if (!a) {
        const auto mine = desk.accountsOf(number);
        if (mine.empty())
            return Refuse(client->config.serverKind, {kNoBankAccount, G("没有开通该银行的转帐")});
        a = mine.front();
    }
    int outCount = 0;
    Money4 out = 0, moved = 0;
    for (const SimTransfer& t : desk.transfers()) {
        if (t.client != number || t.date != office.today() || t.kind == "04") continue;
        moved += t.amount;
        if (t.kind == "02") {
            ++outCount;
            out += t.amount;
        }
    }
    return SimReply::Ok(JoinFields({a->personalId, MoneyText(a->singleLimit),
                                    std::to_string(outCount), MoneyText(out), MoneyText(moved)}) +
                        "\r\n");
}

}  // namespace

void RegisterBankHandlers(HandlerTable& table, OrderBook& book) {
    BankDesk& desk = book.office().bank();
    table.add("5102", [&book](const SimRequest& r, SimSession& s) {
        return CheckTransferPassword(r, s, book);
    });
    table.add("5401", [&book, &desk](const SimRequest& r, SimSession& s) {
        return ListAccounts(r, s, book, desk);
    });
    table.add("5402", [&book, &desk](const SimRequest& r, SimSession& s) {
        return Transfer(r, s, book, desk);
    });
    table.add("5403", [&book, &desk](const SimRequest& r, SimSession& s) {
        return ListTransfers(r, s, book, desk);
    });
    table.add("5404", [&book, &desk](const SimRequest& r, SimSession& s) {
        return Limits(r, s, book, desk);
    });
}
