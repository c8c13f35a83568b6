/*
 * Keeps the back office and the order book across restarts in two files: a snapshot of the whole
 * state and a log of what changed since. A change marks its key in StateStore; a zero-delay timer
 * then appends one flush of records, closed by a numbered and checked commit line, and a slower
 * timer rewrites the snapshot. On opening, both files are read into a StateImage, which is
 * installed once they have been read without error. A generation number in both files ties a log
 * to its snapshot, so the new snapshot has to be saved before the log is started anew.
 */
#include "back_office_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "common/stored_file.h"

namespace {

constexpr std::string_view kFirstLine = "brokerage-sim state 2";
constexpr std::string_view kFirstLineBefore = "brokerage-sim state 1";  // no log, no clients
// The generation follows in decimal, as in "brokerage-sim log 3"; ReplayLog refuses a complete
// first line of any other form.
constexpr std::string_view kLogFirstLine = "brokerage-sim log ";
constexpr std::string_view kCommit = "commit";
// With the tab, so that a kind that merely begins with these letters is not taken for a commit.
constexpr std::string_view kCommitStart = "commit\t";

// Removes raw tabs and newlines from a column, so that in the files they stand for separators
// alone. The backslash is doubled to keep the way back unambiguous: a tab becomes backslash and t,
// while a backslash followed by t becomes two backslashes and t.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The reverse of Escape. It is strict: an unknown letter after a backslash fails, as Escape writes
// none. On failure `out` holds the part decoded so far.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character has no letter to go with it.
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                return false;
        }
    }
    return true;
}

// One record as it is written: its kind, then its columns.
class RecordWriter {
public:
    // Writes straight into the caller's string, which must outlive the writer.
    explicit RecordWriter(std::string& out, std::string_view kind) : out_(out) { out_ += kind; }
    // The newline comes with the destructor: for a temporary at the end of its statement, for a
    // named writer at the end of its scope. Nothing else may be appended to the string before
    // that.
    ~RecordWriter() { out_ += '\n'; }
    RecordWriter& operator<<(std::string_view text) {
        (out_ += '\t') += Escape(text);
        return *this;
    }
    RecordWriter& operator<<(const std::string& text) { return *this << std::string_view(text); }
    RecordWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
    RecordWriter& operator<<(int64_t n) { return *this << std::string_view(std::to_string(n)); }
    // An int would otherwise convert equally well to char and to int64_t, and the call would be
    // ambiguous.
    RecordWriter& operator<<(int n) { return *this << static_cast<int64_t>(n); }

private:
    std::string& out_;
};

// The columns of one record, read in order; the first failure is kept.
class RecordReader {
public:
    explicit RecordReader(std::vector<std::string> columns) : columns_(std::move(columns)) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // A column is left to read.
    bool more() const { return ok() && next_ < columns_.size(); }
    // True when every column was read and nothing failed.
    bool finish() {
        // The column count is checked only if nothing failed earlier, so that the first error is
        // the one reported.
        if (ok() && next_ != columns_.size())
            error_ = "has " + std::to_string(columns_.size()) + " columns, " +
                     std::to_string(next_) + " expected";
        return ok();
    }

    std::string text() {
        const std::string* c = take();
        return c ? *c : std::string();
    }
    // Reads a whole column as a decimal number of at least `min`. After a failure the returned
    // value means nothing, so callers look at ok() before they use it.
    int64_t number(int64_t min = INT64_MIN) {
        const std::string* c = take();
        int64_t v = 0;
        if (!c) return 0;
        const auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), v);
        // The number must fill the column: "12x" is refused because parsing stops before the x,
        // and a value too large for 64 bits is refused through `ec`.
        if (c->empty() || ec != std::errc() || end != c->data() + c->size() || v < min)
            fail("column " + std::to_string(next_) + " is no number" +
                 (min != INT64_MIN ? " of " + std::to_string(min) + " or more" : ""));
        return v;
    }
    // The default minimum of 0 also keeps negative numbers out, so the upper bound is the one left
    // to check before the cast.
    int integer(int64_t min = 0) {
        const int64_t v = number(min);
        if (v > INT32_MAX) fail("column " + std::to_string(next_) + " is out of range");
        return static_cast<int>(v);
    }
    // A column of exactly one character out of `allowed`; '\0' stands for a failure.
    char code(std::string_view allowed) {
        const std::string* c = take();
        if (!c) return '\0';
        if (c->size() != 1 || allowed.find((*c)[0]) == std::string_view::npos) {
            fail("column " + std::to_string(next_) + " must be one of " + std::string(allowed));
            return '\0';
        }
        return (*c)[0];
    }

private:
    // Hands out the next column, or null once anything has failed. Because of this a caller can
    // read all its columns in a row and test for errors once at the end. The pointer goes into
    // columns_, which does not change after construction.
    const std::string* take() {
        if (!ok()) return nullptr;
        if (next_ >= columns_.size()) {
            fail("has too few columns");
            return nullptr;
        }
        return &columns_[next_++];
    }
    void fail(std::string why) {
        if (ok()) error_ = std::move(why);
    }

    std::vector<std::string> columns_;
    // Index of the next column. As take() has already moved it on when a message is built, it is
    // also the number of the column just read, counted from 1.
    size_t next_ = 0;
    std::string error_;
};

// A line as its kind and its columns, unescaped; false when an escape is broken.
bool SplitRecord(std::string_view line, std::string& kind, std::vector<std::string>& columns) {
    // The caller's vector may have been moved from by the record before; clearing it makes it
    // usable again.
    columns.clear();
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        const std::string_view raw =
            line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        std::string column;
        if (!Unescape(raw, column)) return false;
        // Only the first piece starts at 0, the later ones after a tab. "bank\t7\tA\t500" gives
        // the kind "bank" and the columns "7", "A" and "500"; a tab at the end of the line gives a
        // last, empty column.
        if (at == 0)
            kind = std::move(column);
        else
            columns.push_back(std::move(column));
        if (tab == std::string_view::npos) return true;
        at = tab + 1;
    }
}

// The check of a flush's lines in the log: 32-bit FNV-1a, as 8 hex digits.
std::string CheckOf(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (const char c : bytes) {
        // Through unsigned char, as a negative char would be sign-extended and change the upper 24
        // bits as well. Names in UTF-8 have such bytes, and the result would depend on the
        // platform's char.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Eight digits and the terminating zero. For no bytes at all the result is the start value,
    // "811c9dc5".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal that arrives before anything was written is no failure; the write is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The whole content of a file; false with `error` set when it exists but cannot be read. A file
// that is not there reads as nothing (`exists` false).
bool ReadWholeFile(const std::string& path, std::string& text, bool& exists, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!in) {
        // A missing file is the normal first start; anything else that prevents opening must be
        // reported, or an existing state would be taken for none and written over.
        if (errno == ENOENT) return true;
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file sets the fail bit of `all` but not the bad bit of `in`, so it reads as empty
    // text. ReadSnapshot then refuses it for want of an "end" line, while ReplayLog accepts it as
    // a log that holds nothing yet.
    if (in.bad()) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    text = all.str();
    return true;
}

// What the state files hold, read but not yet put into the back office.
struct StateImage {
    // The trading day the snapshot was written for. ReadSnapshot succeeds only when it is set, and
    // install() relies on that.
    std::optional<int> day;
    // Stays 0 for a snapshot of the older format, which names no log.
    int64_t generation = 0;  // of the snapshot
    // 0 in nextNumber means that no counters record was read.
    int64_t nextNumber = 0, references = 0, fills = 0;
    struct Opened {
        ClientConfig config;
        std::string idNumber;
    };
    std::vector<Opened> clients;
    std::map<int, ClientState> logins;
    std::map<int, SimAccount> accounts;
    // Kept ascending, as ReadRecord finds a logged order by binary search and install() takes the
    // highest number from the back.
    std::vector<std::unique_ptr<SimOrder>> orders;  // by number
    std::deque<SimFill> fillList;
    std::deque<SimFlow> flows;
    std::map<int, std::pair<std::string, std::string>> passwords;  // trading, fund
    std::map<int64_t, SimReservation> reservations;
    std::map<int, int> bills;  // client: the trading day whose bill it confirmed
    std::map<std::pair<int, std::string>, int64_t> bankBalances;  // (client, bank id)
    std::map<int64_t, SimTransfer> transfers;
    std::map<int64_t, SimBatch> batches;
};

// Reads one record into the image. A record of the log (`logged`) replaces the one of the same
// key; in the snapshot each key is named once. False with `why`.
bool ReadRecord(const std::string& kind, std::vector<std::string> columns, const BackOffice& office,
                bool logged, StateImage& img, std::string& why) {
    // After a bad column the reader goes on handing out zeros and empty strings, so objects are
    // stored only under r.ok() and the error is reported at the end. The order of the reads must
    // be the order in which BackOfficeStateCodec writes the columns.
    RecordReader r(std::move(columns));
    if (kind == "counters") {
        img.nextNumber = r.number(1);
        img.references = r.number(0);
        img.fills = r.number(0);
    } else if (kind == "client") {
        StateImage::Opened o;
        ClientConfig& c = o.config;
        c.number = r.integer(1);
        c.name = r.text();
        c.password = r.text();
        c.fundPassword = r.text();
        c.rights = r.text();
        c.serverKind = r.text();
        // A fresh ClientConfig settles how many trade codes are read; the writer has to put out
        // the same number, or the ID number after them is read from the wrong column.
        for (std::string& code : c.tradeCodes) code = r.text();
        o.idNumber = r.text();
        // Neither the number nor the ID number may occur twice, in the log either: an account is
        // logged when it is opened, not replaced later. The scan runs even after a bad column, but
        // its result counts only when the columns were good.
        const bool twice =
            std::any_of(img.clients.begin(), img.clients.end(), [&](const StateImage::Opened& x) {
                return x.config.number == c.number || x.idNumber == o.idNumber;
            });
        if (r.ok() && twice) {
            why = "names client " + std::to_string(c.number) + " or its ID number a second time";
            return false;
        }
        // The image is not installed yet, so the office knows the clients of the settings here. An
        // opened account whose number the settings use as well is refused, not merged.
        if (r.ok() && office.client(c.number)) {
            why = "client " + std::to_string(c.number) + " is a client of the settings too";
            return false;
        }
        if (r.ok()) img.clients.push_back(std::move(o));
    } else if (kind == "login") {
        const int client = r.integer(1);
        ClientState s;
        s.logins = r.integer(0);
        s.lastLoginDate = r.text();
        s.lastLoginTime = r.text();
        s.lastLoginIp = r.text();
        if (r.ok()) img.logins[client] = std::move(s);
    } else if (kind == "account") {
        const int client = r.integer(1);
        SimAccount a;
        a.balance = r.number();
        a.fees = r.number();
        a.margin = r.number();
        a.frozen = r.number();
        if (r.ok()) {
            // try_emplace leaves an existing account as it is and says so through `made`. In the
            // snapshot that is a duplicate; in the log it is the account's newer state.
            const auto [it, made] = img.accounts.try_emplace(client);
            if (!made && !logged) {
                why = "names client " + std::to_string(client) + " a second time";
                return false;
            }
            // The account record carries no holdings, so those read so far are taken over before
            // the account is replaced. The holding records that follow then overwrite them one by
            // one, by code and side.
            a.holdings = std::move(it->second.holdings);
            it->second = std::move(a);
        }
    } else if (kind == "holding") {
        const int client = r.integer(1);
        const std::string code = r.text();
        const char side = r.code("12");
        SimHolding h;
        h.yesterday = r.number(0);
        h.today = r.number(0);
        h.frozenYesterday = r.number(0);
        h.frozenToday = r.number(0);
        h.margin = r.number();
        h.cost = r.number();
        // A holding needs its account in place, which is why account() writes the account line
        // before the holdings.
        const auto a = img.accounts.find(client);
        if (r.ok() && a == img.accounts.end()) {
            why = "holds for client " + std::to_string(client) + " before its account";
            return false;
        }
        if (r.ok()) a->second.holdings[{code, side}] = h;
    } else if (kind == "order") {
        auto o = std::make_unique<SimOrder>();
        o->number = r.number(1);
        o->client = r.integer(1);
        o->date = r.integer(0);
        o->time = r.text();
        o->code = r.text();
        o->exchange = r.text();
        o->account = r.text();
        o->handSize = r.integer(1);
        o->openClose = r.code("124");
        o->buySell = r.code("12");
        o->price = r.number(0);
        o->hands = r.number(1);
        o->filled = r.number(0);
        o->withdrawn = r.number(0);
        o->hedge = r.code("01");
        // The state is stored as its digit: '2' gives 2. After a failed column the cast yields a
        // meaningless value, but the order is then thrown away.
        o->state = static_cast<OrderState>(r.code("012345") - '0');
        o->frozenPerHand = r.number(0);
        o->closeYesterday = r.number(0);
        o->closeToday = r.number(0);
        o->turnover = r.number();
        o->exchangeOrderNo = r.text();
        o->reference = r.text();
        // Filled and withdrawn hands together cannot exceed the order: of 5 hands, 3 filled and 2
        // withdrawn pass, 3 and 3 do not.
        if (r.ok() && o->filled + o->withdrawn > o->hands) {
            why = "order " + std::to_string(o->number) + " has more hands done than asked";
            return false;
        }
        if (r.ok()) {
            std::vector<std::unique_ptr<SimOrder>>& orders = img.orders;
            // The usual case: the snapshot lists orders ascending and a new order in the log has a
            // higher number, so it goes to the back. Otherwise the last number is at least this
            // one, so the search below finds an element and `it` can be dereferenced.
            if (orders.empty() || orders.back()->number < o->number) {
                orders.push_back(std::move(o));
            } else {
                // A logged order that is kept already is replaced.
                const auto it = std::lower_bound(
                    orders.begin(), orders.end(), o->number,
                    [](const std::unique_ptr<SimOrder>& x, int64_t n) { return x->number < n; });
                if (!logged || (*it)->number != o->number) {
                    why = "order " + std::to_string(o->number) + " is not above the one before";
                    return false;
                }
                *it = std::move(o);
            }
        }
    } else if (kind == "batch") {
        SimBatch b;
        b.number = r.number(1);
        b.client = r.integer(1);
        b.code = r.text();
        b.openClose = r.code("124");
        b.buySell = r.code("12");
        // A batch has as many columns as it has orders, and at least one. more() turns false at
        // the first failure too, so a bad number ends the loop.
        do {
            b.orders.push_back(r.number(1));
        } while (r.more());
        if (r.ok() && !logged && img.batches.count(b.number)) {
            why = "names batch " + std::to_string(b.number) + " a second time";
            return false;
        }
        if (r.ok()) img.batches[b.number] = std::move(b);
    } else if (kind == "fill") {
        SimFill f;
        f.number = r.number(1);
        f.order = r.number(1);
        f.client = r.integer(1);
        f.date = r.integer(0);
        f.time = r.text();
        f.code = r.text();
        f.exchange = r.text();
        f.account = r.text();
        f.openClose = r.code("124");
        f.buySell = r.code("12");
        f.price = r.number(0);
        f.hands = r.number(1);
        f.handSize = r.integer(1);
        f.fee = r.number();
        // Fills, like the flows below, are appended without a look at their number. Each must
        // therefore stand in the files once, which StateStore ensures by counting the ones already
        // written.
        if (r.ok()) img.fillList.push_back(std::move(f));
    } else if (kind == "flow") {
        SimFlow f;
        f.serial = r.number(1);
        f.client = r.integer(1);
        f.date = r.integer(0);
        f.flag = r.text();
        f.flagName = r.text();
        f.summary = r.text();
        f.before = r.number();
        f.amount = r.number();
        f.after = r.number();
        if (r.ok()) img.flows.push_back(std::move(f));
    } else if (kind == "password") {
        const int client = r.integer(1);
        std::string password = r.text();
        std::string fund = r.text();
        if (r.ok()) img.passwords[client] = {std::move(password), std::move(fund)};
    } else if (kind == "bank") {
        const int client = r.integer(1);
        std::string bankId = r.text();
        const int64_t balance = r.number();
        if (r.ok()) img.bankBalances[{client, std::move(bankId)}] = balance;
    } else if (kind == "transfer") {
        SimTransfer t;
        t.serial = r.number(1);
        t.client = r.integer(1);
        t.date = r.integer(0);
        t.time = r.integer(0);
        t.bankId = r.text();
        t.kind = r.text();
        t.amount = r.number(0);
        t.summary = r.text();
        // A second record of the same serial is an error in the snapshot; in the log it replaces
        // the first. Batches and reservations follow the same rule.
        if (r.ok() && !logged && img.transfers.count(t.serial)) {
            why = "names transfer " + std::to_string(t.serial) + " a second time";
            return false;
        }
        if (r.ok()) img.transfers[t.serial] = std::move(t);
    } else if (kind == "bill") {
        const int client = r.integer(1);
        const int day = r.integer(1);
        if (r.ok()) img.bills[client] = day;
    } else if (kind == "reservation") {
        SimReservation v;
        v.serial = r.number(1);
        v.client = r.integer(1);
        v.date = r.integer(0);
        v.kind = r.code("03");
        v.bankNo = r.text();
        v.reservedDate = r.integer(0);
        v.validDate = r.integer(0);
        v.amount = r.number(0);
        v.drawn = r.number(0);
        v.status = r.code("0123");
        v.executeDate = r.integer(0);
        v.remark = r.text();
        if (r.ok() && !logged && img.reservations.count(v.serial)) {
            why = "names reservation " + std::to_string(v.serial) + " a second time";
            return false;
        }
        if (r.ok()) img.reservations[v.serial] = std::move(v);
    } else {
        why = "is no record: \"" + kind + "\"";
        return false;
    }
    // Catches failed columns and surplus ones. With surplus columns the record is in the image
    // already, which does no harm as the callers drop the image on an error.
    if (!r.finish()) {
        why = kind + " " + r.error();
        return false;
    }
    return true;
}

bool ReadSnapshot(std::string_view text, const BackOffice& office, StateImage& img,
                  std::string& error) {
    bool ended = false;
    bool hasLog = false;
    size_t lineNo = 0;
    // Takes the line number by reference, so a message names the line being read at the moment of
    // the call.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::string kind;
    std::vector<std::string> columns;
    for (size_t pos = 0; pos < text.size();) {
        ++lineNo;
        const size_t eol = text.find('\n', pos);
        // The snapshot ends with a newline, so a last line without one means that the file was
        // cut.
        if (eol == std::string_view::npos) return fail("the file ends inside a line");
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (lineNo == 1) {
            // Decides which records are known: in the older format "log" and "client" are refused
            // as no records.
            hasLog = line == kFirstLine;
            if (!hasLog && line != kFirstLineBefore)
                return fail("is not \"" + std::string(kFirstLine) + "\"");
            continue;
        }
        if (ended) return fail("follows the end");
        // The marker proves that the snapshot was written to its end. Without it a file cut
        // exactly between two lines would pass for a smaller but valid state.
        if (line == "end") {
            ended = true;
            continue;
        }
        if (!SplitRecord(line, kind, columns)) return fail("has a broken escape");
        // These two describe the file itself and are not part of ReadRecord, so a log that
        // contains one of them is refused.
        if (kind == "day" || (kind == "log" && hasLog)) {
            RecordReader r(std::move(columns));
            if (kind == "day")
                img.day = r.integer(19000101);
            else
                img.generation = r.number(0);
            if (!r.finish()) return fail(kind + " " + r.error());
            continue;
        }
        if (kind == "client" && !hasLog) return fail("is no record: \"client\"");
        std::string why;
        if (!ReadRecord(kind, std::move(columns), office, false, img, why)) return fail(why);
    }
    if (!ended) return fail("the file ends before its \"end\" line");
    if (!img.day) return fail("the file has no \"day\" line");
    return true;
}

// Puts the whole flushes of a log on the image, when the log follows the image's snapshot.
// `note` tells of a flush cut short at the end, which is left out.
bool ReplayLog(std::string_view text, const BackOffice& office, StateImage& img, std::string& error,
               std::string& note) {
    size_t lineNo = 1;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    const size_t firstEnd = text.find('\n');
    // A log cut short in its first line holds nothing yet.
    if (firstEnd == std::string_view::npos) return true;
    const std::string_view first = text.substr(0, firstEnd);
    // Stays or becomes -1 for any header that is not the prefix followed by a plain number; a
    // negative number is refused with it.
    int64_t generation = -1;
    if (first.substr(0, kLogFirstLine.size()) == kLogFirstLine) {
        const std::string_view n = first.substr(kLogFirstLine.size());
        const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), generation);
        if (n.empty() || ec != std::errc() || end != n.data() + n.size()) generation = -1;
    }
    if (generation < 0) return fail("is not \"" + std::string(kLogFirstLine) + "N\"");
    // Happens when the program stopped after saving a snapshot but before starting the log anew: a
    // snapshot of generation 8 lies beside a log of generation 7, and all that log holds went into
    // the snapshot.
    if (generation < img.generation) return true;  // in the snapshot already
    // A newer log builds on a snapshot that is not this one, so its records would be put on the
    // wrong state. A log whose state file is gone ends here too, as the image then has generation
    // 0 and logs are started from 1 on.
    if (generation > img.generation)
        return fail("is the log of generation " + std::to_string(generation) +
                    ", but the state file is of generation " + std::to_string(img.generation));

    // The text is a view into the log, which stays in memory for the whole replay; the number is
    // kept for error messages.
    struct Line {
        size_t number;
        std::string_view text;
    };
    // The records since the last commit. They wait here and reach the image only after their
    // commit has been checked, so a flush counts whole or not at all.
    std::vector<Line> flush;
    size_t flushStart = firstEnd + 1;
    size_t flushLine = 2;
    int64_t sequence = 0;
    std::string kind;
    std::vector<std::string> columns;
    // A cut at the end is no error: the flushes before it stay on the image and the replay
    // succeeds, with a note for the log.
    auto cutShort = [&] {
        note = "line " + std::to_string(flushLine) +
               ": the last flush was cut short before its answers left; it is left out";
        return true;
    };
    for (size_t pos = flushStart; pos < text.size();) {
        ++lineNo;
        const size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) return cutShort();
        const std::string_view line = text.substr(pos, eol - pos);
        const size_t lineStart = pos;
        pos = eol + 1;
        if (line.substr(0, kCommitStart.size()) != kCommitStart) {
            flush.push_back({lineNo, line});
            continue;
        }
        // The check covers the raw bytes of the flush with their newlines, from just after the
        // previous commit up to this one, the same text that commit() hashes.
        const std::string check = CheckOf(text.substr(flushStart, lineStart - flushStart));
        // The commit must carry the next number as well as the right check, so a flush that is
        // missing or doubled is noticed too. If it does not match, the search for a later commit
        // starts at this line; the newline before it lies outside, so the line does not find
        // itself.
        if (line != std::string(kCommitStart) + std::to_string(sequence + 1) + '\t' + check) {
            // Damage in the middle of the log is no cut at its end: answers of later flushes left.
            if (text.find("\n" + std::string(kCommitStart), lineStart) != std::string_view::npos)
                return fail("the commit does not match its flush (the log is damaged)");
            return cutShort();
        }
        // While the records are read, lineNo points at each of them for the messages; afterwards
        // it returns to the commit line, from which the outer loop counts on.
        const size_t commitLine = lineNo;
        for (const Line& l : flush) {
            lineNo = l.number;
            if (!SplitRecord(l.text, kind, columns)) return fail("has a broken escape");
            std::string why;
            if (!ReadRecord(kind, std::move(columns), office, true, img, why)) return fail(why);
        }
        lineNo = commitLine;
        ++sequence;
        flush.clear();
        flushStart = pos;
        flushLine = lineNo + 1;
    }
    // Whole lines without a commit after them: the writing stopped between the records and their
    // commit.
    if (!flush.empty()) return cutShort();
    return true;
}

}  // namespace

// Writes the back office's records and puts read ones into it; a friend of OrderBook.
class BackOfficeStateCodec {
public:
    static std::string snapshot(const BackOffice& office, const OrderBook& book,
                                int64_t generation);
    // The records of what changed (each as it now is), the fills and fund flow after the first
    // `fillsKept` and `flowsKept`, and the counters.
    static void changes(const BackOffice& office, const OrderBook& book,
                        const std::set<int>& clients, const std::set<int>& logins,
                        const std::set<int>& accounts, const std::set<int64_t>& orders,
                        size_t fillsKept, size_t flowsKept, std::string& out,
                        const std::set<int>& passwordsChanged = {},
                        const std::set<int64_t>& reservations = {},
                        const std::set<int>& bills = {},
                        const std::set<int64_t>& transfers = {},
                        const std::set<int64_t>& batches = {});
    // StateStore remembers these two sizes to know which fills and flows are in the files. That
    // works as long as both lists grow only at their end while a store is open.
    static size_t fillCount(const OrderBook& book) { return book.fillList_.size(); }
    static size_t flowCount(const OrderBook& book) { return book.flows_.size(); }
    // Puts a read image into `office` and `book`, as of their trade date.
    static void install(StateImage& img, BackOffice& office, OrderBook& book);

private:
    // The writers below append one record each, account() one more per holding. Their columns must
    // stay in step with ReadRecord, which knows them by position alone.
    static void client(std::string& out, const SimClient& c);
    static void login(std::string& out, const SimClient& c);
    static void account(std::string& out, int client, const SimAccount& a);
    static void order(std::string& out, const SimOrder& o);
    static void batch(std::string& out, const SimBatch& b);
    static void fill(std::string& out, const SimFill& f);
    static void flow(std::string& out, const SimFlow& f);
    static void counters(std::string& out, const OrderBook& book);
    static void passwords(std::string& out, const SimClient& c);
    static void reservation(std::string& out, const SimReservation& r);
    static void bill(std::string& out, const SimClient& c);
    static void bankAccount(std::string& out, const SimBankAccount& a);
    static void transfer(std::string& out, const SimTransfer& t);
};

void BackOfficeStateCodec::bankAccount(std::string& out, const SimBankAccount& a) {
    RecordWriter(out, "bank") << a.client << a.bankId << a.balance;
}

void BackOfficeStateCodec::transfer(std::string& out, const SimTransfer& t) {
    RecordWriter(out, "transfer") << t.serial << t.client << t.date << t.time << t.bankId << t.kind
                                  << t.amount << t.summary;
}

void BackOfficeStateCodec::bill(std::string& out, const SimClient& c) {
    RecordWriter(out, "bill") << c.config.number << c.billConfirmed;
}

void BackOfficeStateCodec::passwords(std::string& out, const SimClient& c) {
    RecordWriter(out, "password") << c.config.number << c.config.password << c.config.fundPassword;
}

void BackOfficeStateCodec::reservation(std::string& out, const SimReservation& r) {
    RecordWriter(out, "reservation") << r.serial << r.client << r.date << r.kind << r.bankNo
                                     << r.reservedDate << r.validDate << r.amount << r.drawn
                                     << r.status << r.executeDate << r.remark;
}

void BackOfficeStateCodec::client(std::string& out, const SimClient& c) {
    const ClientConfig& k = c.config;
    // Named, not a temporary, because the loop below adds columns; the line ends when the function
    // returns.
    RecordWriter w(out, "client");
    w << k.number << k.name << k.password << k.fundPassword << k.rights << k.serverKind;
    for (const std::string& code : k.tradeCodes) w << code;
    w << c.idNumber;
}

void BackOfficeStateCodec::login(std::string& out, const SimClient& c) {
    const ClientState& s = c.state;
    RecordWriter(out, "login") << c.config.number << s.logins << s.lastLoginDate << s.lastLoginTime
                               << s.lastLoginIp;
}

void BackOfficeStateCodec::account(std::string& out, int client, const SimAccount& a) {
    RecordWriter(out, "account") << client << a.balance << a.fees << a.margin << a.frozen;
    // The holdings follow their account at once, as the reader refuses a holding whose account it
    // has not seen.
    for (const auto& [key, h] : a.holdings)
        RecordWriter(out, "holding") << client << key.first << key.second << h.yesterday << h.today
                                     << h.frozenYesterday << h.frozenToday << h.margin << h.cost;
}

void BackOfficeStateCodec::order(std::string& out, const SimOrder& o) {
    RecordWriter(out, "order") << o.number << o.client << o.date << o.time << o.code << o.exchange
                               << o.account << o.handSize << o.openClose << o.buySell << o.price
                               << o.hands << o.filled << o.withdrawn << o.hedge
                               << static_cast<int>(o.state) << o.frozenPerHand << o.closeYesterday
                               << o.closeToday << o.turnover << o.exchangeOrderNo << o.reference;
}

void BackOfficeStateCodec::batch(std::string& out, const SimBatch& b) {
    RecordWriter w(out, "batch");
    w << b.number << b.client << b.code << b.openClose << b.buySell;
    // The orders come last, since their number varies and the reader takes all remaining columns
    // as orders.
    for (const int64_t n : b.orders) w << n;
}

void BackOfficeStateCodec::fill(std::string& out, const SimFill& f) {
    RecordWriter(out, "fill") << f.number << f.order << f.client << f.date << f.time << f.code
                              << f.exchange << f.account << f.openClose << f.buySell << f.price
                              << f.hands << f.handSize << f.fee;
}

void BackOfficeStateCodec::flow(std::string& out, const SimFlow& f) {
    RecordWriter(out, "flow") << f.serial << f.client << f.date << f.flag << f.flagName << f.summary
                              << f.before << f.amount << f.after;
}

void BackOfficeStateCodec::counters(std::string& out, const OrderBook& book) {
    RecordWriter(out, "counters") << book.nextNumber_ << book.references_ << book.fills_;
}

std::string BackOfficeStateCodec::snapshot(const BackOffice& office, const OrderBook& book,
                                           int64_t generation) {
    std::string out;
    // A rough guess of the size, to avoid repeated reallocation; the text may grow beyond it.
    out.reserve(256 + book.orders_.size() * 160 + book.fillList_.size() * 120);
    out += kFirstLine;
    out += '\n';
    // The trade date, not the calendar day: install() compares it with the trade date at the next
    // start to tell whether a new trading day has begun.
    RecordWriter(out, "day") << office.tradeDate();
    // The generation of the log that will follow this snapshot, which is why callers pass the
    // current one plus 1.
    RecordWriter(out, "log") << generation;
    counters(out, book);
    // Clients of the settings have no ID number and come from the settings again; written here,
    // they would be refused at the next start.
    for (const auto& c : office.clients())
        if (!c->idNumber.empty()) client(out, *c);
    for (const auto& c : office.clients())
        if (c->state.logins != 0) login(out, *c);
    for (const auto& [number, a] : book.accounts_) account(out, number, a);
    // The reader demands ascending numbers here and refuses the snapshot otherwise.
    for (const auto& o : book.orders_) order(out, *o);
    for (const auto& [number, b] : book.batches_) batch(out, b);
    for (const SimFill& f : book.fillList_) fill(out, f);
    for (const SimFlow& f : book.flows_) flow(out, f);
    for (const auto& c : office.clients())
        if (c->passwordsChanged) passwords(out, *c);
    for (const auto& [serial, r] : office.reservations()) reservation(out, r);
    for (const auto& c : office.clients())
        if (c->billConfirmed != 0) bill(out, *c);
    for (const SimBankAccount& a : office.bank().accounts()) bankAccount(out, a);
    for (const SimTransfer& t : office.bank().transfers()) transfer(out, t);
    out += "end\n";
    return out;
}

void BackOfficeStateCodec::changes(const BackOffice& office, const OrderBook& book,
                                   const std::set<int>& clients, const std::set<int>& logins,
                                   const std::set<int>& accounts, const std::set<int64_t>& orders,
                                   size_t fillsKept, size_t flowsKept, std::string& out,
                                   const std::set<int>& passwordsChanged,
                                   const std::set<int64_t>& reservations,
                                   const std::set<int>& bills,
                                   const std::set<int64_t>& transfers,
                                   const std::set<int64_t>& batches) {
    // The sets hold keys; the values are looked up now, so several changes of one client since the
    // last flush make one record with its latest state. A key that is no longer found is skipped.
    for (const int n : clients)
        if (const SimClient* c = office.client(n)) client(out, *c);
    for (const int n : logins)
        if (const SimClient* c = office.client(n)) login(out, *c);
    for (const int n : accounts) {
        const auto a = book.accounts_.find(n);
        if (a != book.accounts_.end()) account(out, n, a->second);
    }
    for (const int64_t n : orders)
        if (const SimOrder* x = book.order(n)) order(out, *x);
    for (const int64_t n : batches)
        if (const SimBatch* b = book.batch(n)) batch(out, *b);
    // Fills have no key set of their own. With 10 in the files and 13 in the book, the numbers 10
    // to 12 of the list are written.
    for (size_t i = fillsKept; i < book.fillList_.size(); ++i) fill(out, book.fillList_[i]);
    for (size_t i = flowsKept; i < book.flows_.size(); ++i) flow(out, book.flows_[i]);
    for (const int n : passwordsChanged)
        if (const SimClient* c = office.client(n)) passwords(out, *c);
    for (const int64_t n : reservations) {
        const auto r = office.reservations().find(n);
        if (r != office.reservations().end()) reservation(out, r->second);
    }
    for (const int n : bills)
        if (const SimClient* c = office.client(n)) bill(out, *c);
    const BankDesk& desk = office.bank();
    // A transfer is written together with the balance of its bank account, so both are in the same
    // flush and a restart cannot see one without the other.
    for (const int64_t n : transfers)
        for (const SimTransfer& t : desk.transfers())
            if (t.serial == n) {
                transfer(out, t);
                for (const SimBankAccount& a : desk.accounts())
                    if (a.client == t.client && a.bankId == t.bankId) bankAccount(out, a);
            }
    // Written with every flush, so the counters always match the orders and fills logged before
    // them.
    counters(out, book);
}

void BackOfficeStateCodec::install(StateImage& img, BackOffice& office, OrderBook& book) {
    // The opened accounts come first: logins, passwords and bills further down are put on clients
    // found by number, and would be dropped if their client did not exist yet.
    for (StateImage::Opened& o : img.clients)
        office.addOpenedClient(std::move(o.config), std::move(o.idNumber));
    // On the same trading day the book goes on where it stopped; on any other day only what
    // outlives a day is carried over.
    if (*img.day == office.tradeDate()) {
        // The counters never name what the files already hold.
        int64_t nextNumber = img.nextNumber, fills = img.fills;
        // With a counter of 12 and a last order 14, the next number becomes 15, so a number
        // already given out is not used again.
        if (!img.orders.empty()) nextNumber = std::max(nextNumber, img.orders.back()->number + 1);
        for (const SimFill& f : img.fillList) fills = std::max(fills, f.number);
        book.orders_ = std::move(img.orders);
        book.fillList_ = std::move(img.fillList);
        book.flows_ = std::move(img.flows);
        book.batches_ = std::move(img.batches);
        // Without any number read, the book keeps its own start value.
        if (nextNumber > 0) book.nextNumber_ = nextNumber;
        book.references_ = img.references;
        book.fills_ = fills;
    } else {
        // A new trading day: what was bought and sold is held from yesterday; the orders of that
        // day are gone with their batches, and nothing stays frozen for them.
        for (auto& [client, a] : img.accounts) {
            // The fees of the finished day are settled against the balance: 100000 with fees of
            // 250 becomes 99750 with none.
            a.balance -= a.fees;
            a.fees = 0;
            a.frozen = 0;
            for (auto it = a.holdings.begin(); it != a.holdings.end();) {
                // Today's hands become yesterday's: 3 from yesterday and 2 from today give 5 and
                // 0. The frozen hands belonged to orders that no longer exist, so they are free
                // again.
                SimHolding& h = it->second;
                h.yesterday += h.today;
                h.today = 0;
                h.frozenYesterday = h.frozenToday = 0;
                // erase() returns the iterator after the removed element; stepping on from the
                // erased one would be undefined.
                it = h.total() == 0 ? a.holdings.erase(it) : std::next(it);
            }
        }
    }
    book.accounts_ = std::move(img.accounts);
    // The state of a client whom the settings no longer name finds no owner here and is dropped.
    // Passwords and bills are treated alike.
    for (auto& [number, state] : img.logins)
        if (SimClient* c = office.client(number)) c->state = std::move(state);
    // Changed passwords stand over the settings' ones; reservations outlive their day.
    for (auto& [number, p] : img.passwords)
        if (SimClient* c = office.client(number)) {
            c->config.password = std::move(p.first);
            c->config.fundPassword = std::move(p.second);
            c->passwordsChanged = true;
        }
    office.reservations() = std::move(img.reservations);
    for (const auto& [number, day] : img.bills)
        if (SimClient* c = office.client(number)) c->billConfirmed = day;
    // Bank balances and transfers outlive their day; a balance of an account the settings no
    // longer name is dropped.
    for (const auto& [key, balance] : img.bankBalances)
        if (SimBankAccount* a = office.bank().account(key.first, key.second)) a->balance = balance;
    // The image keeps transfers in a map by serial, so the list handed over is in ascending order.
    std::vector<SimTransfer> transfers;
    for (auto& [serial, t] : img.transfers) transfers.push_back(std::move(t));
    office.bank().restoreTransfers(std::move(transfers));
}

// The snapshot alone, without touching a file; `logGeneration` is the generation the following log
// must carry.
std::string BackOfficeStateText(const BackOffice& office, const OrderBook& book,
                                int64_t logGeneration) {
    return BackOfficeStateCodec::snapshot(office, book, logGeneration);
}

// Reads a snapshot only; a log beside it is not looked at. The text is checked in full first, so
// on false `office` and `book` are as they were.
bool RestoreBackOfficeState(std::string_view text, BackOffice& office, OrderBook& book,
                            std::string& error) {
    StateImage img;
    if (!ReadSnapshot(text, office, img, error)) return false;
    BackOfficeStateCodec::install(img, office, book);
    return true;
}

// ---- StateStore ---------------------------------------------------------------------------------

StateStore::StateStore(BackOffice& office, OrderBook& book, QObject* parent)
    : QObject(parent), office_(office), book_(book) {
    // Started with a delay of 0, it fires when control is back in the event loop, so all changes
    // made while one event is handled go into one flush.
    commitTimer_.setSingleShot(true);
    connect(&commitTimer_, &QTimer::timeout, this, [this] {
        std::string error;
        if (!commit(&error)) say(error);
    });
    // Rewrites the snapshot some time after a change, so that the log does not grow without end.
    snapshotTimer_.setSingleShot(true);
    connect(&snapshotTimer_, &QTimer::timeout, this, [this] {
        std::string error;
        if (!flush(&error)) say(error);
    });
}

// The listener goes first, as it holds `this`. The snapshot is tried next; if that fails, the
// pending changes at least go into the log, from which the next start can replay them.
StateStore::~StateStore() {
    if (!isOpen()) return;
    office_.setChangeListener(nullptr);
    std::string error;
    if (!flush(&error)) {
        say(error);
        if (!commit(&error)) say(error);
    }
    ::close(logFd_);
}

void StateStore::say(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "brokerage-sim: %s\n", line.c_str());
}

// Reads both files, installs the result and begins a new generation with a fresh snapshot and an
// empty log. A file that cannot be read or parsed stops it before the back office is touched and
// before anything is written, so the files stay for inspection.
bool StateStore::open(const std::string& path, std::string& error) {
    const std::string log = path + ".log";
    std::string text, logText;
    bool exists = false, logExists = false;
    if (!ReadWholeFile(path, text, exists, error) || !ReadWholeFile(log, logText, logExists, error))
        return false;
    // The snapshot goes on the image first, as the log's records build on it and are compared with
    // its generation.
    StateImage img;
    std::string why, note;
    if (exists && !ReadSnapshot(text, office_, img, why)) {
        error = path + ": " + why;
        return false;
    }
    if (logExists && !ReplayLog(logText, office_, img, why, note)) {
        error = log + ": " + why;
        return false;
    }
    // Without a state file there is nothing to install, and the image has no day that install()
    // could compare.
    if (exists) BackOfficeStateCodec::install(img, office_, book_);
    if (!note.empty()) say("note: " + log + ": " + note);

    generation_ = img.generation;
    // Saved before the log is opened and cut: until the snapshot stands, the old log is still
    // needed. The day's changeover and the replayed records are in it too.
    if (!SaveStoredFile(path, BackOfficeStateText(office_, book_, generation_ + 1), &error))
        return false;
    ++generation_;
    // With O_APPEND each write goes to the current end of the file. After a truncation the old
    // offset would otherwise leave a hole of zero bytes before the next write.
    logFd_ = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (logFd_ < 0) {
        error = log + ": cannot open: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    if (!restartLog(error)) {
        ::close(logFd_);
        logFd_ = -1;
        path_.clear();
        return false;
    }
    // The snapshot just saved holds all fills and flows, so the log begins with the ones added
    // from here on.
    fillsKept_ = BackOfficeStateCodec::fillCount(book_);
    flowsKept_ = BackOfficeStateCodec::flowCount(book_);
    unsaved_ = logPending_ = false;
    // Set last, as install() adds opened accounts, and the change each one reports is in the
    // snapshot already.
    office_.setChangeListener([this](const StateChange& c) { onChange(c); });
    return true;
}

// Empties the log and writes the header of the current generation. To be called only once the
// snapshot of that generation is saved, since what the log held is lost here.
bool StateStore::restartLog(std::string& error) {
    const std::string first = std::string(kLogFirstLine) + std::to_string(generation_) + "\n";
    if (::ftruncate(logFd_, 0) != 0 || !WriteAll(logFd_, first) || ::fdatasync(logFd_) != 0) {
        error = logPath() + ": cannot start anew: " + std::strerror(errno);
        return false;
    }
    // Updated on success alone. While it differs from generation_, a restart is still owed, and
    // commit() makes up for it before it writes.
    logGeneration_ = generation_;
    logSequence_ = 0;
    // The length up to which the log is whole; commit() cuts back to it after a failed write.
    logSize_ = static_cast<int64_t>(first.size());
    return true;
}

// Notes the key and starts the timers but writes nothing itself. The sets make repeated changes of
// one key count once.
void StateStore::onChange(const StateChange& change) {
    switch (change.kind) {
        case StateChange::Kind::Login:
            changes_.logins.insert(static_cast<int>(change.key));
            break;
        case StateChange::Kind::Client:
            changes_.clients.insert(static_cast<int>(change.key));
            break;
        case StateChange::Kind::Account:
            changes_.accounts.insert(static_cast<int>(change.key));
            break;
        case StateChange::Kind::Order:
            changes_.orders.insert(change.key);
            break;
        case StateChange::Kind::Password:
            changes_.passwords.insert(static_cast<int>(change.key));
            break;
        case StateChange::Kind::Reservation:
            changes_.reservations.insert(change.key);
            break;
        case StateChange::Kind::Bill:
            changes_.bills.insert(static_cast<int>(change.key));
            break;
        case StateChange::Kind::Transfer:
            changes_.transfers.insert(change.key);
            break;
        case StateChange::Kind::Batch:
            changes_.batches.insert(change.key);
            break;
    }
    unsaved_ = logPending_ = true;
    // A running timer is left alone, so after a failed commit the retry keeps its pause of one
    // second however many changes arrive.
    if (!commitTimer_.isActive()) commitTimer_.start(0);
    // Not restarted by later changes, so a steady stream of them cannot put the snapshot off. The
    // delay is at least four times the last write: after one of 500 ms the next waits 2000 ms or
    // more, which keeps writing to about a fifth of the time.
    if (!snapshotTimer_.isActive())
        snapshotTimer_.start(static_cast<int>(std::max<int64_t>(delayMs_, 4 * lastWriteMs_)));
}

// Appends the pending changes to the log as one flush and reports them as kept once fdatasync has
// returned. On failure the changes stay pending and are tried again after a second.
bool StateStore::commit(std::string* error) {
    if (!isOpen() || !logPending_) return true;
    commitTimer_.stop();
    std::string why;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        commitTimer_.start(1000);
        return false;
    };
    // The snapshot was renewed but the log could not be restarted then. Records added under the
    // old header would be ignored at the next start, as that generation is behind the snapshot.
    if (logGeneration_ != generation_ && !restartLog(why)) return fail(why);
    std::string text;
    BackOfficeStateCodec::changes(office_, book_, changes_.clients, changes_.logins,
                                  changes_.accounts, changes_.orders, fillsKept_, flowsKept_, text,
                                  changes_.passwords, changes_.reservations, changes_.bills,
                                  changes_.transfers, changes_.batches);
    // Computed before the commit record is appended to the same string, as the check covers the
    // records alone.
    const std::string check = CheckOf(text);
    RecordWriter(text, kCommit) << logSequence_ + 1 << std::string_view(check);
    if (!WriteAll(logFd_, text) || ::fdatasync(logFd_) != 0) {
        // Kept now, because the truncation below may change errno.
        const int err = errno;
        // What was written of this flush goes, so that its next try follows the whole ones.
        (void)::ftruncate(logFd_, logSize_);
        return fail(logPath() + ": cannot write: " + std::strerror(err));
    }
    ++logSequence_;
    logSize_ += static_cast<int64_t>(text.size());
    // Cleared only after the write succeeded, together with the counts below; after a failure the
    // next try therefore contains the same changes again.
    changes_ = {};
    fillsKept_ = BackOfficeStateCodec::fillCount(book_);
    flowsKept_ = BackOfficeStateCodec::flowCount(book_);
    logPending_ = false;
    // Emitted last, when the store's state is settled: a slot called directly may change the back
    // office, and that change then counts as pending for the next flush.
    Q_EMIT committedUpTo(++committed_);
    return true;
}

// Called after a snapshot was saved, which holds the changes not yet logged as well, so they need
// no flush of their own.
void StateStore::allWritten() {
    changes_ = {};
    fillsKept_ = BackOfficeStateCodec::fillCount(book_);
    flowsKept_ = BackOfficeStateCodec::flowCount(book_);
    unsaved_ = false;
    // If changes were waiting for the log, the snapshot has taken the place of their commit, and
    // those waiting for committedUpTo must hear of it.
    if (!logPending_) return;
    logPending_ = false;
    commitTimer_.stop();
    Q_EMIT committedUpTo(++committed_);
}

// Writes the whole state as a new snapshot and starts the log again for it. If the save fails, the
// generation stays, and so do the unsaved marks; the old snapshot and its log still belong
// together.
bool StateStore::flush(std::string* error) {
    if (!isOpen() || !unsaved_) return true;
    snapshotTimer_.stop();
    QElapsedTimer took;
    took.start();
    std::string why;
    const bool written =
        SaveStoredFile(path_, BackOfficeStateText(office_, book_, generation_ + 1), &why);
    if (written) {
        // Everything is in the snapshot: the log starts again for it.
        ++generation_;
        allWritten();
        // A failure here loses nothing, as the snapshot holds the state; commit() restarts the log
        // before its next write.
        if (!restartLog(why) && error) *error = why;
    } else if (error) {
        *error = why;
    }
    // Measured for failed attempts too; onChange() derives the next delay from it.
    lastWriteMs_ = took.elapsed();
    // True only when the log follows the new snapshot as well, so a caller may see false although
    // the snapshot was saved.
    return written && logGeneration_ == generation_;
}
