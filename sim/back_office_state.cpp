/*
 * Turns the back office and its order book into tab-separated text and back, and keeps that text
 * in a file while the program runs. A change reaches StateStore::onChange, which starts a timer;
 * the timer's flush builds the whole text anew and has WriteFileAtomically replace the file. On
 * the way in, open hands the file's text to the codec, which parses it into local containers and
 * touches the office and the book only once every line has passed. A store writes nothing until
 * open has succeeded, and it works on the caller's office and book by reference, so both must
 * outlive it.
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
#include <vector>

namespace {

// Compared whole with the first line on reading, so changing this text makes files already saved
// unreadable.
constexpr std::string_view kFirstLine = "brokerage-sim state 1";

// After this no column holds a raw TAB or LF, which lets the reader split lines and columns before
// it undoes the escapes. The backslash itself must be doubled, or a column holding a backslash and
// a "t" would come back as a TAB. A GBK trail byte can equal the backslash; it is doubled here and
// halved again on reading.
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

// False for a backslash at the very end or before a letter that Escape does not write; `out` then
// holds only the part before it.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps from the backslash to its letter; the loop's own increment then passes the letter.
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
    // The kind is written without escaping, so it must hold no TAB, LF or backslash. The line is
    // closed by the destructor: used as a temporary, a record ends with its statement, while a
    // named writer would leave its line open until the end of its scope.
    explicit RecordWriter(std::string& out, std::string_view kind) : out_(out) { out_ += kind; }
    ~RecordWriter() { out_ += '\n'; }
    RecordWriter& operator<<(std::string_view text) {
        (out_ += '\t') += Escape(text);
        return *this;
    }
    RecordWriter& operator<<(const std::string& text) { return *this << std::string_view(text); }
    // Keeps a char as its letter; as an integer, '1' would be written as 49.
    RecordWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
    RecordWriter& operator<<(int64_t n) { return *this << std::string_view(std::to_string(n)); }
    // Without this overload an int would fit both char and int64_t equally well and the call would
    // be ambiguous.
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
    // True when every column was read and nothing failed.
    bool finish() {
        // Only surplus columns are found here, since take() already fails on missing ones. A login
        // line with six columns gives "has 6 columns, 5 expected".
        if (ok() && next_ != columns_.size())
            error_ = "has " + std::to_string(columns_.size()) + " columns, " +
                     std::to_string(next_) + " expected";
        return ok();
    }

    std::string text() {
        const std::string* c = take();
        return c ? *c : std::string();
    }
    // The column must be one whole decimal number: an empty column, "12x", "+5" and a leading
    // space all fail. The value returned after a failure means nothing, so callers check ok() or
    // finish() before they use it.
    int64_t number(int64_t min = INT64_MIN) {
        const std::string* c = take();
        int64_t v = 0;
        if (!c) return 0;
        const auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), v);
        // take() has already moved next_ on, so it is now the number of this column, counted from
        // 1 without the kind.
        if (c->empty() || ec != std::errc() || end != c->data() + c->size() || v < min)
            fail("column " + std::to_string(next_) + " is no number" +
                 (min != INT64_MIN ? " of " + std::to_string(min) + " or more" : ""));
        return v;
    }
    // A value above INT32_MAX is still cast, but the failure kept here has the whole record
    // refused.
    int integer(int64_t min = 0) {
        const int64_t v = number(min);
        if (v > INT32_MAX) fail("column " + std::to_string(next_) + " is out of range");
        return static_cast<int>(v);
    }
    // Accepts exactly one character out of `allowed`; any failure returns '\0'.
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
    // After the first failure it hands out nothing more, so a record's fields can be read in a row
    // without a check after each one. The pointer stays valid because columns_ does not change
    // after construction.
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
    size_t next_ = 0;
    std::string error_;
};

}  // namespace

// Reads and writes the order book's own records; a friend of OrderBook.
class BackOfficeStateCodec {
public:
    static std::string write(const BackOffice& office, const OrderBook& book);
    static bool read(std::string_view text, BackOffice& office, OrderBook& book,
                     std::string& error);
};

// The order of records matters to read(): an account must come before its holdings, and orders
// must come with rising numbers.
std::string BackOfficeStateCodec::write(const BackOffice& office, const OrderBook& book) {
    std::string out;
    // A guess that only saves reallocations; the text may outgrow it. Ten orders and ten fills
    // reserve 256 + 1600 + 1200 = 3056 bytes.
    out.reserve(256 + book.orders_.size() * 160 + book.fillList_.size() * 120);
    out += kFirstLine;
    out += '\n';
    // The trade date, not the calendar date: read() compares it with the office's trade date to
    // tell whether the day's orders still count.
    RecordWriter(out, "day") << office.tradeDate();
    RecordWriter(out, "counters") << book.nextNumber_ << book.references_ << book.fills_;
    for (const auto& c : office.clients()) {
        const ClientState& s = c->state;
        if (s.logins == 0) continue;
        RecordWriter(out, "login")
            << c->config.number << s.logins << s.lastLoginDate << s.lastLoginTime << s.lastLoginIp;
    }
    for (const auto& [client, a] : book.accounts_) {
        RecordWriter(out, "account") << client << a.balance << a.fees << a.margin << a.frozen;
        for (const auto& [key, h] : a.holdings)
            RecordWriter(out, "holding")
                << client << key.first << key.second << h.yesterday << h.today << h.frozenYesterday
                << h.frozenToday << h.margin << h.cost;
    }
    // The state is saved as the enumerator's number, and read() takes 0 to 5. Renumbering
    // OrderState would change the meaning of saved files.
    for (const auto& o : book.orders_)
        RecordWriter(out, "order")
            << o->number << o->client << o->date << o->time << o->code << o->exchange << o->account
            << o->handSize << o->openClose << o->buySell << o->price << o->hands << o->filled
            << o->withdrawn << o->hedge << static_cast<int>(o->state) << o->frozenPerHand
            << o->closeYesterday << o->closeToday << o->turnover << o->exchangeOrderNo
            << o->reference;
    for (const SimFill& f : book.fillList_)
        RecordWriter(out, "fill") << f.number << f.order << f.client << f.date << f.time << f.code
                                  << f.exchange << f.account << f.openClose << f.buySell << f.price
                                  << f.hands << f.handSize << f.fee;
    for (const SimFlow& f : book.flows_)
        RecordWriter(out, "flow") << f.serial << f.client << f.date << f.flag << f.flagName
                                  << f.summary << f.before << f.amount << f.after;
    // Shows that the text is complete: a file cut off exactly between two records would otherwise
    // look valid.
    out += "end\n";
    return out;
}

bool BackOfficeStateCodec::read(std::string_view text, BackOffice& office, OrderBook& book,
                                std::string& error) {
    struct Login {
        int client;
        ClientState state;
    };
    // Stays empty until a "day" line is read, so that a file without one can be told apart and
    // refused.
    std::optional<int> day;
    int64_t nextNumber = 0, references = 0, fills = 0;
    std::vector<Login> logins;
    std::map<int, SimAccount> accounts;
    std::vector<std::unique_ptr<SimOrder>> orders;
    std::deque<SimFill> fillList;
    std::deque<SimFlow> flows;
    bool ended = false;

    size_t lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    for (size_t pos = 0; pos < text.size();) {
        ++lineNo;
        const size_t eol = text.find('\n', pos);
        // Each line needs its LF, the "end" line too, so a text cut inside a line is never taken
        // for a shorter record.
        if (eol == std::string_view::npos) return fail("the file ends inside a line");
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (lineNo == 1) {
            if (line != kFirstLine) return fail("is not \"" + std::string(kFirstLine) + "\"");
            continue;
        }
        if (ended) return fail("follows the end");
        if (line == "end") {
            ended = true;
            continue;
        }

        std::vector<std::string> columns;
        std::string kind;
        // Splits at raw TABs first and undoes the escapes in each piece, so an escaped TAB cannot
        // split a column. The piece at position 0 is the kind: "day", TAB, "20240105" gives the
        // kind "day" and one column. A TAB at the end of the line adds an empty column.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            const std::string_view raw =
                line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
            std::string column;
            if (!Unescape(raw, column)) return fail("has a broken escape");
            if (at == 0)
                kind = std::move(column);
            else
                columns.push_back(std::move(column));
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        RecordReader r(std::move(columns));

        if (kind == "day") {
            day = r.integer(19000101);
        } else if (kind == "counters") {
            // nextNumber is at least 1 here, so 0 later means that the file had no "counters" line
            // and the book keeps its own next number.
            nextNumber = r.number(1);
            references = r.number(0);
            fills = r.number(0);
        } else if (kind == "login") {
            Login l{};
            l.client = r.integer(1);
            l.state.logins = r.integer(0);
            l.state.lastLoginDate = r.text();
            l.state.lastLoginTime = r.text();
            l.state.lastLoginIp = r.text();
            logins.push_back(std::move(l));
        } else if (kind == "account") {
            const int client = r.integer(1);
            SimAccount a;
            a.balance = r.number();
            a.fees = r.number();
            a.margin = r.number();
            a.frozen = r.number();
            // Inserted only when the columns were read well; otherwise the meaningless client
            // number of a bad line could be reported as a duplicate.
            if (r.ok() && !accounts.emplace(client, std::move(a)).second)
                return fail("names client " + std::to_string(client) + " a second time");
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
            const auto a = accounts.find(client);
            if (r.ok() && a == accounts.end())
                return fail("holds for client " + std::to_string(client) + " before its account");
            // After a failed column `a` may be the end iterator, so it is used only when the
            // reader is still ok.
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
            // A bad column gives '\0' and thus a value outside the enum; finish() below then
            // refuses the file, so that order never reaches the book.
            o->state = static_cast<OrderState>(r.code("012345") - '0');
            o->frozenPerHand = r.number(0);
            o->closeYesterday = r.number(0);
            o->closeToday = r.number(0);
            o->turnover = r.number();
            o->exchangeOrderNo = r.text();
            o->reference = r.text();
            // Of 5 hands, 3 filled and 2 withdrawn pass; 3 filled and 3 withdrawn do not.
            if (r.ok() && o->filled + o->withdrawn > o->hands)
                return fail("order " + std::to_string(o->number) +
                            " has more hands done than asked");
            // Strictly rising numbers rule out duplicates and make the last order the highest,
            // which the counter correction after the loop relies on. After order 9, another 9 or
            // an 8 is refused.
            if (r.ok() && !orders.empty() && orders.back()->number >= o->number)
                return fail("order " + std::to_string(o->number) + " is not above the one before");
            orders.push_back(std::move(o));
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
            fillList.push_back(std::move(f));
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
            flows.push_back(std::move(f));
        } else {
            // An unknown kind, an empty line included, refuses the file instead of being skipped:
            // open() writes the file anew after reading, and a skipped record would be lost.
            return fail("is no record: \"" + kind + "\"");
        }
        // Reports the first column failure of any kind of record, which is why the checks in the
        // branches above look at r.ok() first.
        if (!r.finish()) return fail(kind + " " + r.error());
    }
    // Both checks run before anything is handed over. An empty text ends up here with line number
    // 0.
    if (!ended) return fail("the file ends before its \"end\" line");
    if (!day) return fail("the file has no \"day\" line");

    // Only equality counts: a file of any other date takes the branch below.
    if (*day == office.tradeDate()) {
        // The counters never name what the file already holds.
        if (!orders.empty()) nextNumber = std::max(nextNumber, orders.back()->number + 1);
        // Fills are not checked for rising numbers, so all of them are searched. With a counter of
        // 3 and a fill numbered 5, the counter becomes 5; the order counter holds the next number
        // instead, so a last order 12 makes it 13.
        for (const SimFill& f : fillList) fills = std::max(fills, f.number);
        book.orders_ = std::move(orders);
        book.fillList_ = std::move(fillList);
        book.flows_ = std::move(flows);
        if (nextNumber > 0) book.nextNumber_ = nextNumber;
        book.references_ = references;
        book.fills_ = fills;
    } else {
        // A new trading day: what was bought and sold is held from yesterday; the orders of that
        // day are gone, and nothing stays frozen for them.
        for (auto& [client, a] : accounts) {
            // Must come before the fees are cleared. A balance of 1000000 with fees of 2500 starts
            // the new day at 997500.
            a.balance -= a.fees;
            a.fees = 0;
            a.frozen = 0;
            for (auto it = a.holdings.begin(); it != a.holdings.end();) {
                SimHolding& h = it->second;
                // With 2 hands from yesterday and 3 from today, the new day starts with 5 and 0.
                h.yesterday += h.today;
                h.today = 0;
                h.frozenYesterday = h.frozenToday = 0;
                // A holding with nothing left is dropped. erase() returns the next entry, which
                // keeps the loop valid; `h` must not be used after it.
                it = h.total() == 0 ? a.holdings.erase(it) : std::next(it);
            }
        }
    }
    // Replaces the book's accounts rather than merging with them.
    book.accounts_ = std::move(accounts);
    // Logins carry over whatever the day. One whose client the office does not find is passed
    // over, and the next write leaves it out.
    for (Login& l : logins)
        if (SimClient* c = office.client(l.client)) c->state = std::move(l.state);
    return true;
}

std::string BackOfficeStateText(const BackOffice& office, const OrderBook& book) {
    return BackOfficeStateCodec::write(office, book);
}

bool RestoreBackOfficeState(std::string_view text, BackOffice& office, OrderBook& book,
                            std::string& error) {
    return BackOfficeStateCodec::read(text, office, book, error);
}

// The order of steps carries the guarantee: the content is flushed before the rename, so a crash
// cannot leave the new name on content that never reached the disk. The temporary file sits beside
// the target because rename() does not work across file systems. Two writers of one path at the
// same time would share that temporary file.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::string tmp = path + ".tmp";
    // The error number is passed in because unlink() may overwrite errno before the message is
    // built.
    auto fail = [&](const std::string& what, int err, bool removeTmp) {
        if (removeTmp) ::unlink(tmp.c_str());
        error = path + ": cannot save: " + what + ": " + std::strerror(err);
        return false;
    };
    // O_TRUNC empties a temporary file left by an interrupted run.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot create " + tmp, errno, false);
    // write() may take only part: of 10000 bytes it may accept 4096, and the loop goes on with the
    // other 5904. A call interrupted by a signal is repeated.
    for (std::string_view rest = content; !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close(), which may change errno.
            const int err = errno;
            ::close(fd);
            return fail("cannot write " + tmp, err, true);
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot flush " + tmp, err, true);
    }
    if (::close(fd) != 0) return fail("cannot close " + tmp, errno, true);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename " + tmp, errno, true);
    // Make the rename itself durable.
    const size_t slash = path.rfind('/');
    // "state.txt" gives ".", "/state.txt" gives "/", and "/data/state.txt" gives "/data".
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    // A failure from here on is ignored: the new content already stands under its name, so the
    // save counts as done.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// ---- StateStore ---------------------------------------------------------------------------------

StateStore::StateStore(BackOffice& office, OrderBook& book, QObject* parent)
    : QObject(parent), office_(office), book_(book) {
    // Fires once per start, so each batch of changes gets one write; onChange() starts it again
    // for the next.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        std::string error;
        // After a failed write the change stays unsaved, and the next change starts the timer
        // again.
        if (!flush(&error)) std::fprintf(stderr, "brokerage-sim: %s\n", error.c_str());
    });
}

StateStore::~StateStore() {
    if (!isOpen()) return;
    // The listener holds `this`, so it must be gone before the store is.
    office_.setChangeListener(nullptr);
    std::string error;
    if (!flush(&error)) std::fprintf(stderr, "brokerage-sim: %s\n", error.c_str());
}

// path_ and the listener are set only after the first write has worked, so a failed open leaves
// the store closed. If only that write fails, the office and the book already hold what was read.
bool StateStore::open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) {
            error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        std::string why;
        if (!RestoreBackOfficeState(text.str(), office_, book_, why)) {
            error = path + ": " + why;
            return false;
        }
    } else if (errno != ENOENT) {
        // A missing file is a normal first start. Any other failure stops here, before the write
        // below could replace a file that exists but cannot be opened.
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!WriteFileAtomically(path, BackOfficeStateText(office_, book_), error)) return false;
    path_ = path;
    unsaved_ = false;
    // The office keeps a single change listener, so this replaces one set earlier.
    office_.setChangeListener([this] { onChange(); });
    return true;
}

void StateStore::onChange() {
    unsaved_ = true;
    // A running timer is not restarted, so a steady stream of changes cannot keep putting the
    // write off.
    if (timer_.isActive()) return;
    // Waiting four times the last write's duration holds writing to about a fifth of the time.
    // With a delay of 200 ms, a 30 ms write leaves the wait at 200, and a 100 ms write raises it
    // to 400.
    timer_.start(static_cast<int>(std::max<int64_t>(delayMs_, 4 * lastWriteMs_)));
}

bool StateStore::flush(std::string* error) {
    // Nothing to write counts as success, also for a store that was never opened.
    if (!isOpen() || !unsaved_) return true;
    // This write covers the changes the timer was waiting for.
    timer_.stop();
    QElapsedTimer took;
    took.start();
    std::string why;
    const bool written = WriteFileAtomically(path_, BackOfficeStateText(office_, book_), why);
    // Covers building the text as well as writing it, and is taken for failed writes too.
    lastWriteMs_ = took.elapsed();
    if (!written) {
        if (error) *error = why;
        return false;
    }
    unsaved_ = false;
    return true;
}
