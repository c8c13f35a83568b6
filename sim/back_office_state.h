#pragma once
// The back office kept across restarts (brokerage-sim --state FILE): the clients' logins, the
// accounts opened by the account-opening server, funds and holdings, the day's orders, fills and
// fund flow, and the counters that number them.
//
// Two files keep it: FILE, a snapshot of the whole back office, and FILE.log, the changes made
// since that snapshot. Each change is appended to the log and flushed to disk before any answer
// given after it leaves (the servers hold their answers until then); the changes of one turn of
// the event loop share one flush. The snapshot is written after the changes, those that come
// close together once, through a temporary file and a rename; the log then starts again, empty.
// At start the snapshot is read and the log's changes are put on it.
//
// Both files are text, one record per line, its columns separated by TAB; a backslash, TAB, CR
// or LF inside a column is written "\\", "\t", "\r", "\n" (byte by byte, so any GBK text comes
// back as it was). The snapshot:
//
//   brokerage-sim state 2
//   day       TRADEDATE
//   log       GENERATION   (of the log that follows this snapshot)
//   counters  NEXTORDERNUMBER REFERENCES FILLS
//   client    NUMBER NAME PASSWORD FUNDPASSWORD RIGHTS SERVERKIND TRADECODE1 TRADECODE2
//             TRADECODE3 TRADECODE4 IDNUMBER   (an account opened by the account-opening server)
//   login     CLIENT LOGINS DATE TIME IP
//   account   CLIENT BALANCE FEES MARGIN FROZEN
//   holding   CLIENT CODE SIDE YESTERDAY TODAY FROZENYESTERDAY FROZENTODAY MARGIN COST
//   order     NUMBER CLIENT DATE TIME CODE EXCHANGE ACCOUNT HANDSIZE OPENCLOSE BUYSELL PRICE HANDS
//             FILLED WITHDRAWN HEDGE STATE FROZENPERHAND CLOSEYESTERDAY CLOSETODAY TURNOVER
//             EXCHANGEORDERNO REFERENCE
//   batch     NUMBER CLIENT CODE OPENCLOSE BUYSELL ORDER...   (orders placed as one batch,
//             numbered by the first; the numbers of its orders follow, oldest first)
//   fill      NUMBER ORDER CLIENT DATE TIME CODE EXCHANGE ACCOUNT OPENCLOSE BUYSELL PRICE HANDS
//             HANDSIZE FEE
//   flow      SERIAL CLIENT DATE FLAG FLAGNAME SUMMARY BEFORE AMOUNT AFTER
//   password  CLIENT PASSWORD FUNDPASSWORD   (a client whose passwords were changed)
//   reservation SERIAL CLIENT DATE KIND BANKNO RESERVEDDATE VALIDDATE AMOUNT DRAWN STATUS
//             EXECUTEDATE REMARK   (a reserved withdrawal; kept into later trading days)
//   bill      CLIENT TRADEDATE   (the last trading day whose bill the client confirmed)
//   bank      CLIENT BANKID BALANCE   (a bank account's balance; the account is brokerage-sim.ini's)
//   transfer  SERIAL CLIENT DATE TIME BANKID KIND AMOUNT SUMMARY   (a bank transfer; kept into
//             later trading days)
//   end
//
// A snapshot of the earlier form "brokerage-sim state 1" (no log, no opened accounts) is read
// too. The log:
//
//   brokerage-sim log GENERATION
//   ...the records of one flush: each client, login, account (with all its holdings), order and
//      batch that changed as it now is, the new fills and fund flow, the counters...
//   commit    SEQUENCE CHECK   (the flush's number, from 1; FNV-1a of its lines, 8 hex digits)
//   ...the next flush...
//
// Put on the snapshot, a logged record replaces the one of the same key (an order or a batch by
// its number, an account's funds, a holding, a login, the counters) or is added (an opened
// account, a new order or batch, fills and fund flow). A flush at the log's end without its
// whole commit line was cut short before its answers left: it is left out with a note. A log of
// a generation below the snapshot's is in the snapshot already (the sim stopped between the two
// writes) and is not read.
//
// Money and prices are whole ten-thousandths. A file of an earlier trading day starts a new day:
// funds, holdings and opened accounts carry over (today's hands become yesterday's, nothing stays
// frozen, the day's fees leave the balance); that day's orders with their batches, fills and
// fund flow and its counters stay behind.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "back_office.h"
#include "order_book.h"

// The snapshot of `office` and `book`, followed by the log of `logGeneration`.
std::string BackOfficeStateText(const BackOffice& office, const OrderBook& book,
                                int64_t logGeneration = 0);
// Puts the state of a snapshot's text into `office` and `book` (which should hold nothing yet).
// On failure nothing is changed and `error` reads "line N: why".
bool RestoreBackOfficeState(std::string_view text, BackOffice& office, OrderBook& book,
                            std::string& error);

// The state files of a running back office: read at open; then each change logged before the
// answers after it leave, and the snapshot written after the changes.
class StateStore : public QObject {
    Q_OBJECT
public:
    StateStore(BackOffice& office, OrderBook& book, QObject* parent = nullptr);
    ~StateStore() override;  // writes the snapshot when a change is not yet in it

    // Reads `path` and its log when they exist, writes the snapshot anew and starts the log (so
    // that a folder that cannot be written is found at once); from then on every change of the
    // back office is kept. False with `error` naming the file (and the line of a bad record); a
    // flush cut short at the log's end goes to the log sink as a note.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string logPath() const { return path_ + ".log"; }

    // ---- The log ------------------------------------------------------------------------------
    // The commit that an answer given now waits for: the next one while a change is not yet on
    // disk, else 0 (nothing to wait for).
    uint64_t awaited() const { return logPending_ ? committed_ + 1 : 0; }
    // The last commit done, counted from 1 over the run: a flush of the log or a snapshot.
    uint64_t committed() const { return committed_; }
    // Appends the changes not yet on disk to the log and flushes it; done by itself in the turn
    // of the event loop after the first of them. False with `error` set when it fails: the
    // answers keep waiting, and it is tried again a second later.
    bool commit(std::string* error = nullptr);

    // ---- The snapshot -------------------------------------------------------------------------
    // The snapshot is written this long after the first change not in it (at least; a write
    // that takes long makes the wait longer, so that writing never takes most of the time).
    void setDelay(int ms) { delayMs_ = ms; }
    // A change not yet in the snapshot.
    bool unsaved() const { return unsaved_; }
    // Writes the snapshot now when a change is not yet in it, and starts the log again. False
    // with `error` set when the write fails (the change stays unsaved; the log still keeps it).
    bool flush(std::string* error = nullptr);

    // Where notes and errors of writes made by the store's timers go (stderr, after
    // "brokerage-sim: ", unless set).
    using LogSink = std::function<void(const std::string& line)>;
    void setLog(LogSink sink) { log_ = std::move(sink); }

Q_SIGNALS:
    // The commits up to `sequence` are done: what waited for them may leave.
    void committedUpTo(quint64 sequence);

private:
    // What changed since the last write to either file.
    struct Changes {
        std::set<int> clients, logins, accounts, passwords, bills;
        std::set<int64_t> orders, reservations, transfers, batches;
    };

    void onChange(const StateChange& change);
    void say(const std::string& line) const;
    // Empties the log and writes its first line for the generation of the snapshot on disk.
    bool restartLog(std::string& error);
    // Everything in memory is on disk now.
    void allWritten();

    BackOffice& office_;
    OrderBook& book_;
    std::string path_;
    int logFd_ = -1;
    int64_t generation_ = 0;     // of the snapshot on disk
    int64_t logGeneration_ = 0;  // the first line of the log on disk names it
    int64_t logSequence_ = 0;    // the last commit line in the log
    int64_t logSize_ = 0;        // bytes of whole commits in the log
    Changes changes_;
    size_t fillsKept_ = 0;  // fills and fund flow already in a file
    size_t flowsKept_ = 0;
    uint64_t committed_ = 0;
    bool logPending_ = false;  // a change not yet on disk
    bool unsaved_ = false;     // a change not yet in the snapshot
    QTimer commitTimer_;
    QTimer snapshotTimer_;
    int delayMs_ = 200;
    int64_t lastWriteMs_ = 0;
    LogSink log_;
};
