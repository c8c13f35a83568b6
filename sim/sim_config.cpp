/*
 * Reads the server's settings, its clients and its contract varieties from one INI file into a
 * SimConfig, and converts between price or date text and the numbers kept for them. LoadSimConfig
 * reads the server section first, because each client takes its default kind from it, then the
 * clients, then the varieties. One ConfigReader is handed through all three; the first bad value
 * puts a message into the caller's error string and a false result travels straight back up. A key
 * that is absent leaves the field's default in place. The caller's configuration is replaced only
 * after every section has passed.
 */
#include "sim_config.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"

namespace {

// Empty text is no number here, although std::all_of alone would answer true for it.
bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The whole text must be the number: from_chars takes no leading space or '+', and comparing `end`
// with the text's end refuses "12a". A number too large for long long comes back as an error code.
// `out` is written only on success, so a caller's default survives a refusal.
bool ParseInt(std::string_view s, long long min, long long max, long long& out) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Gives one part more than there are commas, empty ones included: "a,,b" gives three parts and an
// empty text gives one empty part. Callers rely on this to refuse empty lists and stray commas.
// Splitting by bytes is possible in GBK text because a second byte is 40h or above, never ','
// (2Ch).
std::vector<std::string> SplitComma(std::string_view s) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t end = s.find(',', pos);
        parts.push_back(TrimStr(s.substr(pos, end == std::string_view::npos ? end : end - pos)));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parts;
}

// Typed reads of one INI file. Each reader returns true with `out` untouched when an optional key
// is absent, so the defaults set in the structures hold, and returns false with the error text
// filled in when the value is unfit.
class ConfigReader {
public:
    // The error string is held by reference and must outlive the reader.
    ConfigReader(const std::string& path, std::string& error) : ini_(path), error_(error) {}

    IniFile& ini() { return ini_; }

    // The result is always false, so that a check can report and leave in one `return fail(...)`.
    // An empty key makes the message speak of the section as a whole.
    bool fail(std::string_view section, std::string_view key, std::string_view why) {
        error_ = ini_.path() + ": [" + std::string(section) + "]";
        if (!key.empty()) error_ += " " + std::string(key);
        error_ += " " + std::string(why);
        return false;
    }

    // Refuses keys the section does not know, so that a misspelt key is not silently ignored.
    bool onlyKeys(std::string_view section, std::initializer_list<std::string_view> known) {
        for (const std::string& key : ini_.ReadSection(section)) {
            // Both sides are upper-cased, so a key's letter case does not matter.
            const std::string upper = UpperCaseAscii(key);
            const bool found = std::any_of(known.begin(), known.end(), [&](std::string_view k) {
                return UpperCaseAscii(k) == upper;
            });
            if (!found) return fail(section, key, "is not a known key");
        }
        return true;
    }

    // With `required`, both an absent and an empty value are refused. Without it, a key that is
    // present but empty overwrites the default with an empty text.
    bool text(std::string_view section, std::string_view key, std::string& out,
              bool required = false) {
        if (!ini_.ValueExists(section, key)) {
            if (required) return fail(section, key, "is missing");
            return true;
        }
        std::string v = ini_.ReadString(section, key);
        if (required && v.empty()) return fail(section, key, "must not be empty");
        if (!IsFieldText(v)) return fail(section, key, "must not hold '|' or a line break");
        out = std::move(v);
        return true;
    }

    // Accepts exactly "0" or "1"; words such as "yes" are refused instead of being read as off.
    bool flag(std::string_view section, std::string_view key, bool& out) {
        if (!ini_.ValueExists(section, key)) return true;
        const std::string v = ini_.ReadString(section, key);
        if (v != "0" && v != "1") return fail(section, key, "must be 0 or 1");
        out = v == "1";
        return true;
    }

    // A one-character code of the given set.
    bool code(std::string_view section, std::string_view key, std::string_view allowed,
              std::string& out) {
        if (!ini_.ValueExists(section, key)) return true;
        const std::string v = ini_.ReadString(section, key);
        // The length is tested first, so v[0] is not read from an empty value and "01" is not
        // taken for '0'.
        if (v.size() != 1 || allowed.find(v[0]) == std::string_view::npos)
            return fail(section, key, "must be one of " + JoinChars(allowed));
        out = v;
        return true;
    }

    // Both limits are inclusive. Callers choose them so that the value fits the narrower type they
    // cast it to afterwards.
    bool integer(std::string_view section, std::string_view key, long long min, long long max,
                 long long& out) {
        if (!ini_.ValueExists(section, key)) return true;
        if (!ParseInt(ini_.ReadString(section, key), min, max, out))
            return fail(section, key,
                        "must be a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max));
        return true;
    }

    // With `zeroAllowed` a plain "0" is stored as 0, a value that ParseDate itself would refuse
    // for not having eight digits.
    bool date(std::string_view section, std::string_view key, bool zeroAllowed, int& out) {
        if (!ini_.ValueExists(section, key)) return true;
        const std::string s = ini_.ReadString(section, key);
        if (zeroAllowed && s == "0") {
            out = 0;
            return true;
        }
        if (!ParseDate(s, out)) return fail(section, key, "must be a date YYYYMMDD");
        return true;
    }

private:
    static std::string JoinChars(std::string_view chars) {
        std::string s;
        for (char c : chars) {
            if (!s.empty()) s += ", ";
            s += c;
        }
        return s;
    }

    // Opened in the constructor; whether the file could be read is asked through loaded() before
    // any section is read.
    IniFile ini_;
    std::string& error_;
};

// Fills `s` over its defaults and stops at the first bad key. Fields read before that are already
// changed, which does no harm because LoadSimConfig works on a copy of its own.
bool ReadServer(ConfigReader& r, ServerSettings& s) {
    constexpr std::string_view sec = "Server";
    if (!r.onlyKeys(
            sec, {"Version", "ConfigDate", "Kind", "CipherKind", "ConnectionLimit", "CompressAbove",
                  "PacketBody", "PriceInterval", "PriceSeed", "LowerVersionText", "TradeDate",
                  "LastTradeDate", "LoginTimeout", "IdleTimeout", "MaxConnections"}))
        return false;
    if (!r.text(sec, "Version", s.version)) return false;
    // A build number of 0 counts as unreadable, so a version whose last part is 0 is refused as
    // well. An empty version is let through.
    if (!s.version.empty() && VersionBuildNumber(s.version) == 0)
        return r.fail(sec, "Version", "must read a.b.c.dddd (as 1.0.0.0001)");
    if (!r.date(sec, "ConfigDate", false, s.configDate)) return false;
    if (r.ini().ValueExists(sec, "Kind")) {
        s.defaultKind = r.ini().ReadString(sec, "Kind");
        if (s.defaultKind != "2006" && s.defaultKind != "older")
            return r.fail(sec, "Kind", "must be 2006 or older");
    }
    // code() works on strings, so the character is wrapped in one. It starts out holding the
    // default, which keeps cipher[0] valid when the key is absent.
    std::string cipher(1, s.cipherKind);
    if (!r.code(sec, "CipherKind", "012", cipher)) return false;
    s.cipherKind = cipher[0];

    // One long long carries every number below. It must be loaded with the field's current value
    // before each read: with the key absent, integer() leaves it alone and the assignment puts the
    // default back. Without the reload the previous setting's value would land in the next field.
    long long v = s.connectionLimit;
    if (!r.integer(sec, "ConnectionLimit", -1, 1000000, v)) return false;
    s.connectionLimit = static_cast<int>(v);
    v = static_cast<long long>(s.compressAbove);
    if (!r.integer(sec, "CompressAbove", 0, 100000000, v)) return false;
    s.compressAbove = static_cast<size_t>(v);
    v = static_cast<long long>(s.packetBody);
    if (!r.integer(sec, "PacketBody", 8, 16384, v)) return false;
    s.packetBody = static_cast<size_t>(v);
    v = s.priceIntervalMs;
    if (!r.integer(sec, "PriceInterval", 0, 3600000, v)) return false;
    s.priceIntervalMs = static_cast<int>(v);
    v = s.priceSeed;
    // The upper limit is the largest uint32_t, so the cast below loses nothing.
    if (!r.integer(sec, "PriceSeed", 0, 4294967295LL, v)) return false;
    s.priceSeed = static_cast<uint32_t>(v);
    if (!r.text(sec, "LowerVersionText", s.lowerVersionText)) return false;
    // Both trade dates may be 0, unlike ConfigDate above, which must be a real date when given.
    if (!r.date(sec, "TradeDate", true, s.tradeDate)) return false;
    if (!r.date(sec, "LastTradeDate", true, s.lastTradeDate)) return false;
    v = s.loginTimeoutS;
    if (!r.integer(sec, "LoginTimeout", 1, 86400, v)) return false;
    s.loginTimeoutS = static_cast<int>(v);
    v = s.idleTimeoutS;
    if (!r.integer(sec, "IdleTimeout", 1, 86400, v)) return false;
    s.idleTimeoutS = static_cast<int>(v);
    v = s.maxConnections;
    if (!r.integer(sec, "MaxConnections", 1, 1000000, v)) return false;
    s.maxConnections = static_cast<int>(v);
    return true;
}

// Reads the section "Client N" into a fresh `c`. The server settings must be complete by now,
// since the default kind is taken from them.
bool ReadClient(ConfigReader& r, const ServerSettings& server, int number, ClientConfig& c) {
    const std::string sec = "Client " + std::to_string(number);
    if (!r.ini().SectionExists(sec)) return r.fail(sec, "", "is missing (named in [Clients] List)");
    if (!r.onlyKeys(sec, {"Name",       "Password",         "FundPassword",    "Rights",
                          "ServerKind", "QuotesOn",         "BankOn",          "ShowSystemInfo",
                          "CALogin",    "BillConfirmState", "BillConfirmMode", "BillMode",
                          "ShowFee",    "ShowExchRisk",     "ShowMarginRatio", "ServersTabFlag",
                          "LoginEcho",  "WebBillUrl",       "SystemInfoText",  "TradeCode1",
                          "TradeCode2", "TradeCode3",       "TradeCode4",      "WithdrawBanks",
                          "WebBillCompanyId", "WebBillKeyId", "WebBillPassword"}))
        return false;
    c.number = number;
    if (!r.text(sec, "Name", c.name, true)) return false;

    // Passwords are typed into an edit of at most 8 characters.
    auto password = [&](std::string_view key, std::string& out, bool required) {
        if (!r.text(sec, key, out, required)) return false;
        // Space, control characters, DEL and every byte from 80h up are refused, which also rules
        // out GBK text.
        const bool printable = std::all_of(out.begin(), out.end(), [](char ch) {
            return static_cast<unsigned char>(ch) > ' ' && static_cast<unsigned char>(ch) < 0x7F;
        });
        if (out.size() > 8 || !printable)
            return r.fail(sec, key, "must be 1 to 8 printable ASCII characters");
        return true;
    };
    if (!password("Password", c.password, true)) return false;
    // Only an absent fund password falls back to the login password; one that is present but empty
    // is an error. The login password must therefore have been read before this.
    if (r.ini().ValueExists(sec, "FundPassword")) {
        if (!password("FundPassword", c.fundPassword, true)) return false;
    } else {
        c.fundPassword = c.password;
    }

    if (!r.text(sec, "Rights", c.rights)) return false;
    // The empty text is tested apart because AllDigits refuses it, while a client without a Rights
    // value is allowed.
    if (!c.rights.empty() && !AllDigits(c.rights)) return r.fail(sec, "Rights", "must be digits");

    // Set first so that an absent ServerKind keeps the server's default.
    c.serverKind = server.defaultKind;
    if (r.ini().ValueExists(sec, "ServerKind")) {
        c.serverKind = r.ini().ReadString(sec, "ServerKind");
        if (c.serverKind != "2006" && c.serverKind != "older")
            return r.fail(sec, "ServerKind", "must be 2006 or older");
    }

    LoginFlags& f = c.login;
    if (!r.flag(sec, "QuotesOn", f.quotesOn) || !r.flag(sec, "BankOn", f.bankOn) ||
        !r.flag(sec, "ShowSystemInfo", f.showSystemInfo) || !r.flag(sec, "CALogin", f.caLogin))
        return false;
    if (!r.code(sec, "BillConfirmState", "0123", f.billConfirmState) ||
        !r.code(sec, "BillConfirmMode", "0123", f.billConfirmMode) ||
        !r.code(sec, "BillMode", "0123", f.billMode) || !r.code(sec, "ShowFee", "01", f.showFee) ||
        !r.code(sec, "ShowExchRisk", "01", f.showExchRisk) ||
        !r.code(sec, "ShowMarginRatio", "01", f.showMarginRatio) ||
        !r.code(sec, "ServersTabFlag", "01", f.serversTabFlag))
        return false;
    if (!r.text(sec, "LoginEcho", f.loginEcho) || !r.text(sec, "WebBillUrl", f.webBillUrl) ||
        !r.text(sec, "SystemInfoText", f.systemInfoText))
        return false;
    if (!r.text(sec, "WebBillCompanyId", c.webBill.companyId) ||
        !r.text(sec, "WebBillKeyId", c.webBill.keyId) ||
        !r.text(sec, "WebBillPassword", c.webBill.password))
        return false;
    // The keys count from 1 and the array from 0: TradeCode1 goes to tradeCodes[0].
    for (int i = 0; i < 4; ++i) {
        const std::string key = "TradeCode" + std::to_string(i + 1);
        if (!r.text(sec, key, c.tradeCodes[i])) return false;
    }
    if (r.ini().ValueExists(sec, "WithdrawBanks")) {
        const std::string all = r.ini().ReadString(sec, "WithdrawBanks");
        // `<=` makes an empty value or a trailing '/' yield one more, empty item, which is then
        // refused. For "1,A,5/" (6 bytes) the first item ends at 5, pos becomes 6, and the second
        // item is empty with one part instead of three. After a proper last item pos is size + 1
        // and the loop ends.
        for (size_t pos = 0; pos <= all.size();) {
            size_t end = all.find('/', pos);
            if (end == std::string::npos) end = all.size();
            const std::vector<std::string> f = SplitComma(std::string_view(all).substr(pos, end - pos));
            if (f.size() != 3 || f[0].empty() || f[1].empty() || f[2].empty() ||
                !std::all_of(f.begin(), f.end(), [](const std::string& x) { return IsFieldText(x); }))
                return r.fail(sec, "WithdrawBanks",
                              "must be NUMBER,NAME,ACCOUNT of each bank, separated by '/'");
            c.withdrawBanks.push_back({f[0], f[1], f[2]});
            pos = end + 1;
        }
    }
    return true;
}

// Clients are kept in the order of the list. A section "Client N" whose number is not listed is
// not read.
bool ReadClients(ConfigReader& r, const ServerSettings& server, std::vector<ClientConfig>& out) {
    constexpr std::string_view sec = "Clients";
    if (!r.onlyKeys(sec, {"List"})) return false;
    if (!r.ini().ValueExists(sec, "List")) return r.fail(sec, "List", "is missing");
    std::set<int> seen;
    // An empty list still gives one empty item, which ParseInt refuses, so at least one client is
    // needed.
    for (const std::string& item : SplitComma(r.ini().ReadString(sec, "List"))) {
        long long number = 0;
        if (!ParseInt(item, 1, 2147483647, number))
            return r.fail(sec, "List", "\"" + item + "\" is not a client number");
        // Numbers are compared, not texts, so "1" and "01" count as the same client.
        if (!seen.insert(static_cast<int>(number)).second)
            return r.fail(sec, "List", "names client " + item + " twice");
        ClientConfig c;
        if (!ReadClient(r, server, static_cast<int>(number), c)) return false;
        out.push_back(std::move(c));
    }
    return true;
}

// The delivery months "1/3/5": numbers 1 to 12, rising.
bool ParseMonths(std::string_view text, std::vector<int>& out) {
    // Each month must be above the one before, which rules out duplicates too: "1/3/3" fails at
    // the second 3. On failure `out` holds the months read so far.
    out.clear();
    size_t pos = 0;
    while (true) {
        const size_t end = text.find('/', pos);
        long long m = 0;
        if (!ParseInt(TrimStr(text.substr(pos, end == std::string_view::npos ? end : end - pos)), 1,
                      12, m) ||
            (!out.empty() && m <= out.back()))
            return false;
        out.push_back(static_cast<int>(m));
        if (end == std::string_view::npos) return true;
        pos = end + 1;
    }
}

// Each line of the section is one variety: the key is its code prefix and the value nine fields
// separated by commas. The checks run in field order, so the message names the first bad one.
bool ReadVarieties(ConfigReader& r, std::vector<VarietyConfig>& out) {
    constexpr std::string_view sec = "Varieties";
    std::set<std::string> seen;
    for (const auto& [prefix, value] : r.ini().ReadSectionValues(sec)) {
        const std::vector<std::string> f = SplitComma(value);
        VarietyConfig v;
        v.prefix = prefix;
        const bool letters =
            !prefix.empty() && std::all_of(prefix.begin(), prefix.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            });
        if (!letters) return r.fail(sec, prefix, "is not a code prefix (letters)");
        // Prefixes are compared in upper case, so "cu" and "CU" clash, while v.prefix keeps the
        // spelling of the file.
        if (!seen.insert(UpperCaseAscii(prefix)).second)
            return r.fail(sec, prefix, "is given twice");
        // An empty year mark still needs its comma, as in "1,NAME,1/3/5,4,2,,50000,10,5". The name
        // cannot hold a comma.
        if (f.size() != 9)
            return r.fail(sec, prefix,
                          "must read exchange,name,delivery months,count,year digits,year mark,"
                          "previous settlement,price tick,limit percent");
        if (f[0].size() != 1 || f[0][0] < '1' || f[0][0] > '4')
            return r.fail(sec, prefix, "exchange must be 1 to 4");
        v.exchange = f[0];
        if (f[1].empty() || !IsFieldText(f[1])) return r.fail(sec, prefix, "name is not a text");
        v.name = f[1];
        if (!ParseMonths(f[2], v.months))
            return r.fail(
                sec, prefix,
                "delivery months \"" + f[2] + "\" must be months 1 to 12, rising, by '/'");
        long long n = 0;
        if (!ParseInt(f[3], 1, 99, n))
            return r.fail(sec, prefix, "count must be a whole number from 1 to 99");
        v.count = static_cast<int>(n);
        if (f[4] != "1" && f[4] != "2") return r.fail(sec, prefix, "year digits must be 1 or 2");
        v.oneYearDigit = f[4] == "1";
        if (!f[5].empty() && f[5] != G("区分"))
            return r.fail(sec, prefix, "year mark must be " + G("区分") + " or empty");
        v.yearMark = !f[5].empty();
        if (!ParsePrice(f[6], v.prevSettle) || v.prevSettle <= 0)
            return r.fail(sec, prefix, "previous settlement \"" + f[6] + "\" is not a price");
        if (!ParsePrice(f[7], v.tick) || v.tick <= 0)
            return r.fail(sec, prefix, "price tick \"" + f[7] + "\" is not a price");
        // Both are whole ten-thousandths, so the remainder is exact: 100.1 with a tick of 0.2 is
        // 1001000 % 2000 = 1000 and is refused. The tick must have been found above 0 before this
        // division.
        if (v.prevSettle % v.tick != 0)
            return r.fail(sec, prefix, "previous settlement is not a multiple of the price tick");
        if (!ParseInt(f[8], 1, 99, n))
            return r.fail(sec, prefix, "limit percent must be a whole number from 1 to 99");
        v.limitPercent = static_cast<int>(n);
        out.push_back(std::move(v));
    }
    return true;
}

}  // namespace

// Walks by GBK character, not by byte: '|' (7Ch) may be the second byte of a character, and such a
// byte must not be taken for a separator. The byte after a lead byte is therefore skipped unseen.
bool IsFieldText(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsGbkLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '|' || c == '\r' || c == '\n') return false;
    }
    return true;
}

// The shortest decimal text of the price. 1234500 gives 123 and the fraction 4500, so "123.45"; a
// whole price gets no point.
std::string PriceText(Price4 p) {
    const bool negative = p < 0;
    // Negated as unsigned, because the most negative value has no positive counterpart in the
    // signed type.
    const uint64_t a = negative ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
    std::string s = std::to_string(a / kPriceUnit);
    uint64_t frac = a % kPriceUnit;
    if (frac != 0) {
        std::string digits = std::to_string(frac);
        // The zeros in front hold the decimal place: a fraction of 50 becomes "0050", then "005",
        // so the text is "0.005" and not "0.5". The trimming loop ends because the fraction is not
        // 0.
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        s += "." + digits;
    }
    return negative ? "-" + s : s;
}

// Takes digits with at most one point and four decimals, no sign and no spaces. "5." and ".5" are
// refused, for a point needs digits on both sides. `out` is untouched on failure.
bool ParsePrice(std::string_view text, Price4& out) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view frac =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Twelve whole digits times 10000 stay well inside 64 bits.
    if (!AllDigits(whole) || whole.size() > 12 || frac.size() > 4) return false;
    if (dot != std::string_view::npos && !AllDigits(frac)) return false;
    long long w = 0;
    if (!ParseInt(whole, 0, 999999999999LL, w)) return false;
    long long f = 0;
    if (!frac.empty()) {
        ParseInt(frac, 0, 9999, f);
        // Scales the decimals to four places: "3.25" reads 25, becomes 2500 and gives 32500 in
        // all.
        for (size_t i = frac.size(); i < 4; ++i) f *= 10;
    }
    out = w * kPriceUnit + f;
    return true;
}

// Exactly eight digits; the lower limit of 10000101 also refuses leading zeros and a minus sign.
// `yyyymmdd` is written only on success.
bool ParseDate(std::string_view text, int& yyyymmdd) {
    long long v = 0;
    if (text.size() != 8 || !ParseInt(text, 10000101, 99991231, v)) return false;
    try {
        // Called only for its exception: the range above lets through numbers such as 20239999,
        // whose month and day are none.
        IntToDateChecked(static_cast<int>(v));
    } catch (const std::invalid_argument&) {
        return false;
    }
    yyyymmdd = static_cast<int>(v);
    return true;
}

// On false `error` tells why and `out` is as it was.
bool LoadSimConfig(const std::string& path, SimConfig& out, std::string& error) {
    if (!CheckRequiredFile(path, error)) return false;
    ConfigReader r(path, error);
    if (!r.ini().loaded(&error)) return false;
    // Filled apart from `out`, so that a failure half way leaves no mixture of old and new
    // settings.
    SimConfig c;
    if (!ReadServer(r, c.server) || !ReadClients(r, c.server, c.clients) ||
        !ReadVarieties(r, c.varieties))
        return false;
    out = std::move(c);
    return true;
}
