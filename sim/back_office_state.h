#pragma once
// The back office kept across restarts (brokerage-sim --state FILE): the clients' logins, their
// funds and holdings, the day's orders, fills and fund flow, and the counters that number them.
//
// The file is text, one record per line, its columns separated by TAB; a backslash, TAB, CR or
// LF inside a column is written "\\", "\t", "\r", "\n" (byte by byte, so any GBK text comes
// back as it was):
//
//   brokerage-sim state 1
//   day       TRADEDATE
//   counters  NEXTORDERNUMBER REFERENCES FILLS
//   login     CLIENT LOGINS DATE TIME IP
//   account   CLIENT BALANCE FEES MARGIN FROZEN
//   holding   CLIENT CODE SIDE YESTERDAY TODAY FROZENYESTERDAY FROZENTODAY MARGIN COST
//   order     NUMBER CLIENT DATE TIME CODE EXCHANGE ACCOUNT HANDSIZE OPENCLOSE BUYSELL PRICE HANDS
//             FILLED WITHDRAWN HEDGE STATE FROZENPERHAND CLOSEYESTERDAY CLOSETODAY TURNOVER
//             EXCHANGEORDERNO REFERENCE
//   fill      NUMBER ORDER CLIENT DATE TIME CODE EXCHANGE ACCOUNT OPENCLOSE BUYSELL PRICE HANDS
//             HANDSIZE FEE
//   flow      SERIAL CLIENT DATE FLAG FLAGNAME SUMMARY BEFORE AMOUNT AFTER
//   end
//
// Money and prices are whole ten-thousandths. A file of an earlier trading day starts a new day:
// funds and holdings carry over (today's hands become yesterday's, nothing stays frozen, the
// day's fees leave the balance); that day's orders, fills and fund flow and its counters stay
// behind.
#include <QObject>
#include <QTimer>
#include <string>
#include <string_view>

#include "back_office.h"
#include "order_book.h"

// The state of `office` and `book` as the file holds it.
std::string BackOfficeStateText(const BackOffice& office, const OrderBook& book);
// Puts the state of a file's text into `office` and `book` (which should hold nothing yet). On
// failure nothing is changed and `error` reads "line N: why".
bool RestoreBackOfficeState(std::string_view text, BackOffice& office, OrderBook& book,
                            std::string& error);

// Writes `content` to "<path>.tmp" in the same folder, flushes it to disk and renames it over
// `path`, so the file is always either the old or the new content. False with `error` naming the
// path.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error);

// The state file of a running back office: read at open, then written after the changes, those
// that come close together written once.
class StateStore : public QObject {
    Q_OBJECT
public:
    StateStore(BackOffice& office, OrderBook& book, QObject* parent = nullptr);
    ~StateStore() override;  // writes what is still to be written

    // Reads `path` when it exists and writes it anew (so a folder that cannot be written is
    // found at once); from then on every change of the back office is written. False with
    // `error` naming the file (and the line of a bad record).
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Changes are written this long after the first of them (at least; a write that takes
    // long makes the wait longer, so that writing never takes most of the time).
    void setDelay(int ms) { delayMs_ = ms; }
    // A change not yet written.
    bool unsaved() const { return unsaved_; }
    // Writes now when there is a change not yet written. False with `error` set when the write
    // fails (the change stays unsaved).
    bool flush(std::string* error = nullptr);

private:
    void onChange();

    BackOffice& office_;
    OrderBook& book_;
    std::string path_;
    QTimer timer_;
    int delayMs_ = 200;
    int64_t lastWriteMs_ = 0;
    bool unsaved_ = false;
};
