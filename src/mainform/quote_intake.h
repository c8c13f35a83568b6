#pragma once
// The quote side of the main window: the quote channel's datagrams into the quote queues, the
// five quote lists of PageControlPrice (own selection, 上海, 大连, 郑州, 中金) with their change
// marks, and the application of queued records that the system timer asks for.
//
// A record is applied to the list of the active quote tab only: its contract's row is found by
// a hash of the codes, rebuilt, and every changed cell gets a change mark, which flashes (white,
// bold, two points larger) while the flash option is on and falls back to its colour after 1 s
// on the steady clock. The entry pages and the five-level price window are the pages' business:
// they get each record through hooks.
//
// The system timer's tick calls DrainQuotes(SystemTimer::kQuotesPerTick) and ExpireMarks(now).
#include <QColor>
#include <QObject>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/quote_frames.h"

class QByteArray;
class QHostAddress;
class SteadyClock;
class TNewList;
class TfrmMain;
class UdpChannel;

// The quote lists, in the order of their tabs.
enum class QuotePage { Selected = 0, Shanghai, Dalian, Zhengzhou, Financial };
constexpr int kQuotePageCount = 5;

// A change mark of one cell. Time is the steady clock's milliseconds.
struct TCellMark {
    int Row = 0;
    int Column = -1;
    QColor Color;       // font colour in plain mode
    int FontSize = 9;   // font size in plain mode
    QColor FlashColor;  // font colour while highlighted
    int FlashFontSize = 11;
    int64_t Time = 0;
    char Mode = '1';  // '0' highlighted, '1' plain
};

// Colours as the lists compare prices: 255 (red) when value > reference, 65280 (green) when
// value < reference, 0xFFFFFF (white) when equal.
int CompareColor(long long reference, long long value);
// The record's exchange shows the previous settlement (f1) where the others show the average
// price (f12): the financial exchange, f19 "4". The quote rows' 均价 field and the price
// window's 均价/前结算 follow it.
bool ShowsPreviousSettlement(const QuoteFields& q);
// "0" for "-" or an empty text, else the text.
std::string NoQuoteToZero(std::string_view text);
// The first column whose caption is `caption`; -1 when none.
int FindColumnByCaption(const TNewList& list, const QString& caption);

// A quote row rebuilt from its old line and a record: the new line (33 fields joined by '|')
// and the row fields whose shown text changed, with the colour of their mark (a colour number
// as CompareColor gives it, or nullopt for the list's font colour).
struct QuoteRowChange {
    int field = 0;
    std::optional<int> color;
};
struct QuoteRowUpdate {
    std::string line;
    std::vector<QuoteRowChange> changes;
};
QuoteRowUpdate RebuildQuoteRow(std::string_view oldRow, const QuoteFields& q);

// The follow-price rule of the normal order entry, for the order page. `direction` is the
// first word of the buy/sell box; `price` the entry's price text; `bsPrice` the price step of
// the contract's default-amount row, when it has one. Gives the new price text, or nothing
// when the price stays.
struct FollowPriceInput {
    std::string_view direction;
    bool followPrice = false;  // EntrustPriceChangFlag
    std::string_view price;
    std::optional<std::string_view> bsPrice;
    bool combinePrice = false;  // CheckBoxCombinePrice
};
std::optional<std::string> FollowPrice(const FollowPriceInput& in, const QuoteFields& q);

class MainQuoteIntake : public QObject {
    Q_OBJECT

public:
    static constexpr int kColumns = 15;
    static constexpr int kRowFields = 33;
    static constexpr int64_t kFlashMs = 1000;

    // Makes the five lists on the quote tabs of `main` and registers them.
    MainQuoteIntake(TfrmMain& main, const SteadyClock& clock);
    ~MainQuoteIntake() override;

    // The quote channel (null: none). The quote server is the operator's QuoteHost:QuotePort;
    // datagrams from another host are dropped, and the first of them is told in the returns
    // list (hooks.errorRow).
    void attach(UdpChannel* channel);

    TNewList* list(QuotePage page) const { return lists_[static_cast<int>(page)]; }
    // The list of the active quote tab; null on the combination tab.
    TNewList* activeList() const;
    int activeIndex() const;  // 0-4, -1 on the combination tab

    // Fills a list with rows (code, name, ...), with a plain mark for every cell; the quote
    // subscription is due again.
    void SetQuoteRows(QuotePage page, std::vector<std::string> lines);
    // Appends rows to a list; every cell gets a plain mark again and the subscription is due.
    void AddQuoteRows(QuotePage page, std::vector<std::string> lines);
    // The mark of a cell; null when none.
    const TCellMark* mark(QuotePage page, int row, int column) const;

    // Data event of the quote channel.
    void WSocketPriceDataAvailable(const QByteArray& data, const QHostAddress& from, quint16 port);
    // Applies one quote record (never raises).
    void ApplyQuote(const std::string& record);
    // Applies at most `maxPerQueue` records of QuoteQueue and of ArbiQuoteQueue (the latter
    // through arbiQuote). Gives the number taken.
    int DrainQuotes(int maxPerQueue);
    // Highlighted marks of the active list at least 1 s old turn plain.
    void ExpireMarks(int64_t nowMs);

    // The codes of the rows of the active list that show on screen, each followed by ','.
    std::string VisibleCodes() const;
    // Notices to the quote server; false when they did not leave.
    bool SendQuoteLogin(const std::string& clientNo, const std::string& watchedCodes);
    bool SendQuoteLogOut(const std::string& clientNo, const std::string& watchedCodes);

    QuoteQueues& queues() { return queues_; }
    const QuoteIntake& intake() const { return intake_; }

    bool QuoteReceived = false;   // a datagram with text has arrived
    bool FlashPriceFlag = false;  // option 行情闪动

    struct Hooks {
        // An error row for the returns list.
        std::function<void(const std::string& gbkText)> errorRow;
        // What the lists show changed (another tab, scrolled, resized): the subscription is due.
        std::function<void()> subscribeDirty;
    } hooks;

Q_SIGNALS:
    // A quote record for the entry pages (labels, follow price) and the five-level price
    // window; they compare the code themselves.
    void entryQuote(const QuoteFields& q);
    // A combination quote record for the arbitrage list.
    void arbiQuote(const std::string& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CodeHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct ListState {
        std::unordered_map<std::string, int, CodeHash, std::equal_to<>> rowOf;  // code -> row
        std::vector<std::array<TCellMark, kColumns>> marks;
        std::vector<std::string> markCodes;  // the code of each row of marks
        std::array<int, kRowFields> columnOfField{};  // by caption; -1 when none
        struct Flash {
            int row;
            int column;
            int64_t time;
        };
        std::deque<Flash> flashing;  // oldest first
    };

    int rowOfCode(int page, std::string_view code);
    void reindex(int page);
    void resetMarks(int page);
    // After the rows were sorted: each row's marks go with it to its new place.
    void carryMarksWithRows(int page);
    void applyToList(int page, const QuoteFields& q);
    void warnForeign();

    TfrmMain& main_;
    const SteadyClock& clock_;
    UdpChannel* channel_ = nullptr;
    QObject* priceListPanel_ = nullptr;  // its resizes make the subscription due
    std::array<TNewList*, kQuotePageCount> lists_{};
    std::array<ListState, kQuotePageCount> state_;
    QuoteIntake intake_;
    QuoteQueues queues_;
    bool foreignWarned_ = false;  // the dropping of foreign datagrams has been told
};
