/*
 * Feeds datagrams into two queues as they arrive and drains them in a timer step, so the lists
 * change on ticks and not on arrival. Each list has a row index, cell marks and a time-ordered
 * queue of running highlights. These refer to rows by number, so a change of the rows must be
 * followed by a rebuild or a carry-over of them. Applying a record finds the row, rebuilds its
 * line and marks the changed cells, which the style handler reads when the list paints.
 */
#include "quote_intake.h"
#include "common/ui/qt_gbk.h"

#include <QByteArray>
#include <QEvent>
#include <QFrame>
#include <QHostAddress>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/steady_clock.h"
#include "common/udp_frames.h"
#include "common/ui/new_list.h"
#include "mainform/main_form.h"
#include "mainform/proxied_udp_channel.h"
#include "mainform/udp_channel.h"

namespace {

constexpr int kRed = 255;
constexpr int kGreen = 65280;
constexpr int kWhite = 0xFFFFFF;

// The low byte is the red part: 255 gives QColor(255, 0, 0), and 65280, which is 0x00FF00, gives
// QColor(0, 255, 0).
QColor ColorOf(int tcolor) {
    // The colour numbers are blue-green-red.
    return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF);
}

long long TruncOf(std::string_view text) {
    const double v = SafeStrToFloat(text, 0);
    // Casting a double outside the range of long long is undefined, so infinities, NaN and values
    // beyond 9e18 become 0 first.
    if (!std::isfinite(v) || std::fabs(v) > 9e18) return 0;
    return static_cast<long long>(v);
}

// The first 15 entries stand in the order in which RebuildQuoteRow writes the row fields; a change
// of one order needs the same change in the other. The vector is built once, and the reference
// stays valid until the program ends.
const std::vector<std::string>& QuoteFieldDefs() {
    static const std::vector<std::string> defs = {
        "Code|ftString",         "Name|ftString",         "LastPrice|ftFloat",
        "BuyPrice|ftFloat",      "BuyAmount|ftInteger",   "SalePrice|ftFloat",
        "SaleAmount|ftInteger",  "BusinAmount|ftInteger", "HoldAmount|ftInteger",
        "Direction|ftFloat",     "Directionscal|ftFloat", "HighPrice|ftFloat",
        "LowPrice|ftFloat",      "SquarePrice|ftFloat",   "OpenPrice|ftFloat",
        "BuyPrice2|ftFloat",     "BuyAmount2|ftInteger",  "BuyPrice3|ftFloat",
        "BuyAmount3|ftInteger",  "BuyPrice4|ftFloat",     "BuyAmount4|ftInteger",
        "BuyPrice5|ftFloat",     "BuyAmount5|ftInteger",  "SalePrice2|ftFloat",
        "SaleAmount2|ftInteger", "SalePrice3|ftFloat",    "SaleAmount3|ftInteger",
        "SalePrice4|ftFloat",    "SaleAmount4|ftInteger", "SalePrice5|ftFloat",
        "SaleAmount5|ftInteger",
    };
    return defs;
}

// Captions of the 15 columns; column 13 reads 昨结算 on the financial exchange's list.
const char* const kCaptions[MainQuoteIntake::kColumns] = {
    "合约代码", "合约名称", "最新价", "买价", "买量", "卖价", "卖量",  "成交量",
    "持仓量",   "涨跌",     "涨跌幅", "最高", "最低", "均价", "开盘价"};

struct PageInfo {
    const char* list;
};
// Indexed by QuotePage, so the entries must keep the order of that enum. The names become the
// lists' object names and the start of their column names.
const PageInfo kPages[kQuotePageCount] = {{"dxTreeListPriceSelected"},
                                          {"dxTreeListPriceSh"},
                                          {"dxTreeListPriceDl"},
                                          {"dxTreeListPriceZz"},
                                          {"dxTreeListPriceSj"}};

// Qt gives a point size of -1 for a font set in pixels; 9 then stands in, so that mark sizes stay
// positive.
int FontSizeOf(const TNewList& list) {
    const int size = list.ListFont().font.pointSize();
    return size > 0 ? size : 9;
}

// Appends `value` and '|' (the last field without the separator).
void AppendField(std::string& line, std::string_view value, bool last = false) {
    line += value;
    if (!last) line += '|';
}

}  // namespace

int CompareColor(long long reference, long long value) {
    if (value > reference) return kRed;
    if (value < reference) return kGreen;
    return kWhite;
}

bool ShowsPreviousSettlement(const QuoteFields& q) {
    return q.f(19) == "4";
}

std::string NoQuoteToZero(std::string_view text) {
    if (text.empty() || text == "-") return "0";
    return std::string(text);
}

int FindColumnByCaption(const TNewList& list, const QString& caption) {
    for (int c = 0; c < list.ColumnCount(); ++c)
        if (list.ColumnCaption(c) == caption) return c;
    return -1;
}

QuoteRowUpdate RebuildQuoteRow(std::string_view oldRow, const QuoteFields& q) {
    QuoteRowUpdate out;
    const std::string_view last = q.f(3);
    // A last price of "0" forces the change to "0" as well, whatever the record has in f13.
    const std::string_view change = last == "0" ? std::string_view("0") : q.f(13);
    // The reference price: last minus change, or the opening price when that is no number.
    const double ref = SafeStrToFloat(last, 0) - SafeStrToFloat(change, 0);
    // The bound of 9e18 keeps the cast within long long. With last 3520 and change -15 the
    // reference is 3535, so a high of 3550 is marked red and a low of 3510 green.
    const long long reference =
        std::isfinite(ref) && std::fabs(ref) < 9e18 ? static_cast<long long>(ref) : TruncOf(q.f(2));
    const bool financial = ShowsPreviousSettlement(q);
    const std::string percent = ChangePercentText(q);

    // Row fields 2-13: value and whether "0" shows as "-".
    struct Shown {
        std::string_view value;
        bool dash;
    };
    // The position decides the row field: entry i fills field i + 2. The views point into the
    // record and into `percent`, so both must outlive the loop.
    const Shown shown[12] = {
        {last, true},     {q.f(4), true},  {q.f(5), true},  {q.f(7), true},
        {q.f(8), true},   {q.f(14), true}, {q.f(15), true}, {change, false},
        {percent, false}, {q.f(10), true}, {q.f(11), true}, {financial ? q.f(1) : q.f(12), true},
    };
    out.line.reserve(oldRow.size() + 64);
    AppendField(out.line, q.f(0));
    // The name is carried over from the old row; the record is not asked for it.
    AppendField(out.line, GetFieldView(oldRow, 1));
    for (int i = 0; i < 12; ++i) {
        const int field = i + 2;
        const std::string_view text =
            shown[i].dash && shown[i].value == "0" ? std::string_view("-") : shown[i].value;
        AppendField(out.line, text);
        // The comparison is on the shown text, after "0" has become "-". A field that stays "-"
        // therefore makes no change entry, though it is still written to the line.
        if (text == GetFieldView(oldRow, field)) continue;
        QuoteRowChange ch{field, std::nullopt};
        // Fields 4 and 6 are the buy and sell amounts, 7 the volume and 8 the open interest. They
        // are not prices, so comparing them with the reference would mean nothing, and they keep
        // the font colour.
        const bool volume = field == 4 || field == 6 || field == 7 || field == 8;
        if (text == "-" || volume) {
            ch.color = std::nullopt;
        } else if (field == 9) {
            ch.color = CompareColor(0, TruncOf(text));
        } else if (field == 10) {
            // The last character of the percent text is cut off before parsing; the sign of the
            // number alone picks the colour.
            const double p = SafeStrToFloat(text.substr(0, text.size() - 1), 0);
            ch.color = p > 0 ? kRed : p < 0 ? kGreen : kWhite;
        } else {
            ch.color = CompareColor(reference, TruncOf(text));
        }
        out.changes.push_back(ch);
    }
    // The opening price is row field 14. It stands outside the loop, so it is never turned into
    // "-" and never gets a change entry.
    AppendField(out.line, q.f(2));
    // These 16 record fields become row fields 15-30, and f17 and f18 become 31 and 32, which
    // completes the 33 fields of a row.
    for (int n = 30; n <= 45; ++n) AppendField(out.line, q.f(n));
    AppendField(out.line, q.f(17));
    AppendField(out.line, q.f(18), true);
    return out;
}

namespace {

// A money value in whole ten-thousandths; false when not a number.
bool Money4(std::string_view text, long long& out) {
    double v = 0;
    // The bound of 9e14 leaves room for the factor 10000: the product stays within 9e18, which
    // long long can hold.
    if (!TryParseDecimal(TrimView(text), v) || std::fabs(v) > 9e14) return false;
    // Rounding, not truncating, removes the binary error of decimal prices, so sums and
    // comparisons of the results are exact.
    out = std::llround(v * 10000.0);
    return true;
}

std::string Money4Text(long long m) {
    const bool negative = m < 0;
    const long long a = negative ? -m : m;
    std::string text = (negative ? "-" : "") + std::to_string(a / 10000);
    std::string frac = std::to_string(a % 10000);
    // The padding keeps the zeros after the point: 10050 splits into 1 and 50, which becomes
    // "0050" and, without its trailing zeros, gives "1.005".
    frac = std::string(4 - frac.size(), '0') + frac;
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) text += "." + frac;
    return text;
}

}  // namespace

// Direction "1" buys and follows f7, "2" sells and follows f4, and any other direction leaves the
// price alone. Without following, only a blank price is filled, with the last price f3.
std::optional<std::string> FollowPrice(const FollowPriceInput& in, const QuoteFields& q) {
    const bool buy = in.direction == "1";
    if (!buy && in.direction != "2") return std::nullopt;
    const std::string_view best = buy ? q.f(7) : q.f(4);
    std::optional<std::string> price;
    if (in.followPrice)
        price = std::string(best);
    else if (TrimView(in.price).empty())
        price = std::string(q.f(3));
    // The step is added only on top of a followed price, so all three conditions must hold.
    // Otherwise the price chosen above stands.
    if (in.bsPrice && in.combinePrice && in.followPrice) {
        long long base = 0;
        long long step = 0;
        long long limit = 0;
        // A step that is no number counts as 0, so the price stays at the best price.
        if (!Money4(*in.bsPrice, step)) step = 0;
        if (Money4(best, base) && Money4(buy ? q.f(17) : q.f(18), limit)) {
            const long long next = buy ? base + step : base - step;
            // The stepped price must lie strictly inside the limit, f17 for a buy and f18 for a
            // sale. A best price of 3521 with step 1 gives 3522 when the limit is 3600; with a
            // limit of 3522 the price stays 3521.
            if (buy ? next < limit : next > limit) price = Money4Text(next);
        }
    }
    return price;
}

// ---- MainQuoteIntake ----------------------------------------------------------------------------

MainQuoteIntake::MainQuoteIntake(TfrmMain& main, const SteadyClock& clock)
    : QObject(&main), main_(main), clock_(clock) {
    // The loop index is used as the QuotePage everywhere, so the tabs must stand in the order of
    // that enum, here and in activeIndex().
    QWidget* const tabs[kQuotePageCount] = {main.TabSSelectedPrice, main.TabSShPrice,
                                            main.TabSDlPrice, main.TabSZzPrice, main.TabSSjPrice};
    for (int p = 0; p < kQuotePageCount; ++p) {
        auto* layout = new QVBoxLayout(tabs[p]);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new TNewList(tabs[p]);
        list->setObjectName(QString::fromLatin1(kPages[p].list));
        list->setAccessibleName(main.PageControlPrice->tabText(p));
        for (int c = 0; c < kColumns; ++c) {
            const char* caption =
                c == 13 && p == static_cast<int>(QuotePage::Financial) ? "昨结算" : kCaptions[c];
            // Column names count from 1: the first column of the second list is
            // "dxTreeListPriceShColumn1".
            list->AddColumn(
                U(caption), c == 1 ? 90 : 64,
                QString::fromLatin1(kPages[p].list) + "Column" + QString::number(c + 1));
        }
        list->NumberColumns();
        list->SetListColor(Qt::black);
        TListFont font = list->ListFont();
        font.color = QColor(192, 192, 192);
        if (font.font.pointSize() <= 0) font.font.setPointSize(9);
        list->SetListFont(font);
        list->SetChangeLineDrawColor(false);
        layout->addWidget(list);
        lists_[p] = list;

        ListState& s = state_[p];
        // Only fields 2-13 are looked up below. The code, the name, the opening price and the
        // fields without a column keep -1, which applyToList skips.
        s.columnOfField.fill(-1);
        for (int field = 2; field <= 13; ++field) {
            const char* caption = field == 13 && p == static_cast<int>(QuotePage::Financial)
                                      ? "昨结算"
                                      : kCaptions[field];
            s.columnOfField[field] = FindColumnByCaption(*list, U(caption));
        }
        // The handler reads the marks at paint time and holds no copy. A mark changed without a
        // row update therefore needs a repaint to be seen, as at the end of ExpireMarks.
        list->SetCellStyleHandler([this, p](int row, int column, TNewListCellStyle& style) {
            const ListState& st = state_[p];
            if (row < 0 || row >= static_cast<int>(st.marks.size()) || column < 0 ||
                column >= kColumns)
                return;
            const TCellMark& m = st.marks[row][column];
            // A column of -1 is the default of a mark that was never set; the cell then keeps the
            // list's own style.
            if (m.Column < 0) return;
            const bool flash = m.Mode == '0';
            style.textColor = flash ? m.FlashColor : m.Color;
            style.font.setPointSize(flash ? m.FlashFontSize : m.FontSize);
            style.font.setBold(flash);
        });
        main.RegisterList(list, QuoteFieldDefs());
        // A header click sorts the rows: the marks follow them, and other rows may show now.
        connect(list, &TNewList::headerClicked, this, [this, p] {
            carryMarksWithRows(p);
            if (hooks.subscribeDirty) hooks.subscribeDirty();
        });
    }
    // The hook is tested at each call, not here, so it can be set after construction.
    auto dirty = [this] {
        if (hooks.subscribeDirty) hooks.subscribeDirty();
    };
    connect(main.PageControlPrice, &QTabWidget::currentChanged, this, dirty);
    for (TNewList* list : lists_)
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, dirty);
    priceListPanel_ = main.pnlPriceList;
    priceListPanel_->installEventFilter(this);

    SystemTimer& timer = main.Timer();
    // Records are applied before old highlights end. A cell that changes again in this tick gets a
    // new time first, so its older entry no longer ends the highlight.
    timer.addStep(TickStage::Quotes, [this](int64_t nowMs) {
        DrainQuotes(SystemTimer::kQuotesPerTick);
        ExpireMarks(nowMs);
        return true;
    });
    // The rows on screen are watched first (none while the quote area is hidden).
    timer.addQuoteCodes([this] {
        std::vector<std::string> codes;
        if (!main_.QuoteAreaShown()) return codes;
        const std::string visible = VisibleCodes();
        // Splits at the commas: "A1,B2," gives "A1" from 0 to 2 and "B2" from 3 to 5, then start
        // is 6, the size, and the loop ends without an empty code. A last code without a comma
        // would be taken too.
        for (size_t start = 0; start < visible.size();) {
            size_t end = visible.find(',', start);
            if (end == std::string::npos) end = visible.size();
            codes.push_back(visible.substr(start, end - start));
            start = end + 1;
        }
        return codes;
    });
    connect(&timer, &SystemTimer::quoteLoginDue, this, [this](const std::string& codes) {
        SendQuoteLogin(std::to_string(main_.Environment().ctx.Operator.ClientNo), codes);
    });
}

MainQuoteIntake::~MainQuoteIntake() = default;

bool MainQuoteIntake::eventFilter(QObject* watched, QEvent* event) {
    // Only the pointer is compared: the window may be half destroyed when its panel goes.
    if (watched == priceListPanel_ && event->type() == QEvent::Resize && hooks.subscribeDirty)
        hooks.subscribeDirty();
    // False lets the panel handle the event as usual; the filter only watches.
    return false;
}

void MainQuoteIntake::attach(UdpChannel* channel) {
    // Stored before the null test, so attaching null also drops the old pointer and the two Send
    // methods then return false.
    channel_ = channel;
    // Each attached channel may give the warning about foreign datagrams once more.
    foreignWarned_ = false;
    const TROperator& op = main_.Environment().ctx.Operator;
    Ipv4Endpoint server;
    if (MakeIpv4Endpoint(TrimView(op.QuoteHost), op.QuotePort, server)) intake_.setServer(server);
    if (!channel) return;
    // A read event with an error is let pass: the next datagram is read as ever.
    connect(channel, &UdpChannel::datagram, this, &MainQuoteIntake::WSocketPriceDataAvailable);
    connect(channel, &UdpChannel::channelError, this, [this, channel](const QString& text) {
        if (hooks.errorRow)
            hooks.errorRow(
                ChannelErrorRow("错误：接收行情侦听失败，不能接收到行情！", channel, text));
    });
    connect(channel, &UdpChannel::foreignDatagram, this, &MainQuoteIntake::warnForeign);
    // Only the proxied channel has the readFailed signal; for another kind the cast gives null and
    // nothing is connected.
    if (auto* proxied = qobject_cast<ProxiedUdpChannel*>(channel)) {
        connect(proxied, &ProxiedUdpChannel::readFailed, this, [this] {
            if (hooks.errorRow)
                hooks.errorRow(G("错误：接收行情侦听失败，请检查代理网络是否正常！！"));
        });
    }
}

// Compares widgets, not tab positions, so the result is a QuotePage number even if the tab control
// holds other tabs.
int MainQuoteIntake::activeIndex() const {
    QWidget* current = main_.PageControlPrice->currentWidget();
    QWidget* const tabs[kQuotePageCount] = {main_.TabSSelectedPrice, main_.TabSShPrice,
                                            main_.TabSDlPrice, main_.TabSZzPrice,
                                            main_.TabSSjPrice};
    for (int p = 0; p < kQuotePageCount; ++p)
        if (tabs[p] == current) return p;
    return -1;
}

TNewList* MainQuoteIntake::activeList() const {
    const int p = activeIndex();
    return p < 0 ? nullptr : lists_[p];
}

void MainQuoteIntake::SetQuoteRows(QuotePage page, std::vector<std::string> lines) {
    const int p = static_cast<int>(page);
    lists_[p]->ClearRows();
    lists_[p]->AddRows(std::move(lines));
    // The index and the marks are both read from the list's lines, so they can be rebuilt only
    // after the rows are in.
    reindex(p);
    resetMarks(p);
    if (hooks.subscribeDirty) hooks.subscribeDirty();
}

void MainQuoteIntake::AddQuoteRows(QuotePage page, std::vector<std::string> lines) {
    const int p = static_cast<int>(page);
    lists_[p]->AddRows(std::move(lines));
    reindex(p);
    resetMarks(p);
    if (hooks.subscribeDirty) hooks.subscribeDirty();
}

void MainQuoteIntake::reindex(int p) {
    ListState& s = state_[p];
    s.rowOf.clear();
    const std::vector<std::string>& lines = lists_[p]->DataLines();
    // emplace keeps the first entry of a key, so a code listed twice is indexed at its upper row.
    for (int r = 0; r < static_cast<int>(lines.size()); ++r)
        s.rowOf.emplace(std::string(GetFieldView(lines[r], 0)), r);
}

void MainQuoteIntake::resetMarks(int p) {
    ListState& s = state_[p];
    const TNewList& list = *lists_[p];
    const int size = FontSizeOf(list);
    TCellMark plain;
    plain.Color = list.ListFont().color;
    plain.FontSize = size;
    plain.FlashColor = ColorOf(kWhite);
    plain.FlashFontSize = size + 2;
    plain.Time = clock_.nowMs();
    plain.Mode = '1';
    s.marks.assign(static_cast<size_t>(list.RowCount()), {});
    // Remembers which code each row of marks belongs to. carryMarksWithRows needs this order after
    // the list itself has been sorted.
    s.markCodes.clear();
    for (const std::string& line : list.DataLines())
        s.markCodes.emplace_back(GetFieldView(line, 0));
    for (int r = 0; r < list.RowCount(); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            TCellMark& m = s.marks[r][c];
            m = plain;
            m.Row = r;
            m.Column = c;
        }
    }
    // The marks were all made plain, so the running highlights have nothing left to end.
    s.flashing.clear();
}

void MainQuoteIntake::carryMarksWithRows(int p) {
    ListState& s = state_[p];
    const std::vector<std::string>& lines = lists_[p]->DataLines();
    // With other row counts the old marks cannot be matched one to one, so all of them start again
    // as plain marks.
    if (s.marks.size() != lines.size() || s.markCodes.size() != lines.size()) {
        reindex(p);
        resetMarks(p);
        return;
    }
    // The old places of each code, in their order (a code may be listed twice).
    std::unordered_map<std::string_view, std::deque<size_t>> placesOf;
    // The keys are views into s.markCodes. That vector must stay untouched until the last lookup,
    // which is why the new codes are gathered in a separate one.
    for (size_t r = 0; r < s.markCodes.size(); ++r) placesOf[s.markCodes[r]].push_back(r);
    std::vector<std::array<TCellMark, kColumns>> marks(lines.size());
    std::vector<std::string> codes(lines.size());
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::string_view code = GetFieldView(lines[r], 0);
        auto places = placesOf.find(code);
        if (places == placesOf.end() || places->second.empty()) {
            // Not a row of the marks' list: the marks start again.
            reindex(p);
            resetMarks(p);
            return;
        }
        // The first new row of a code takes its first old place. Codes A, B, A sorted to B, A, A
        // take the marks of old rows 1, 0 and 2.
        marks[r] = s.marks[places->second.front()];
        places->second.pop_front();
        for (TCellMark& m : marks[r]) m.Row = static_cast<int>(r);
        codes[r] = std::string(code);
    }
    s.marks = std::move(marks);
    s.markCodes = std::move(codes);
    // Highlights still running, oldest first, at their rows' new places.
    s.flashing.clear();
    for (int r = 0; r < static_cast<int>(s.marks.size()); ++r)
        for (const TCellMark& m : s.marks[r])
            if (m.Mode == '0') s.flashing.push_back({r, m.Column, m.Time});
    // The walk above goes by row, but ExpireMarks stops at the first entry that is too young, so
    // the queue must be in order of time.
    std::stable_sort(s.flashing.begin(), s.flashing.end(),
                     [](const ListState::Flash& a, const ListState::Flash& b) {
                         return a.time < b.time;
                     });
    reindex(p);
}

const TCellMark* MainQuoteIntake::mark(QuotePage page, int row, int column) const {
    const ListState& s = state_[static_cast<int>(page)];
    if (row < 0 || row >= static_cast<int>(s.marks.size()) || column < 0 || column >= kColumns)
        return nullptr;
    const TCellMark& m = s.marks[row][column];
    return m.Column < 0 ? nullptr : &m;
}

// Gives the row of a code, or -1. On return there is a row of marks for each line, which
// applyToList relies on when it writes to the marks.
int MainQuoteIntake::rowOfCode(int p, std::string_view code) {
    const std::vector<std::string>& lines = lists_[p]->DataLines();
    ListState& s = state_[p];
    // Rows changed behind the index (a sort, a fill by other means): build it again.
    if (s.rowOf.size() != lines.size() || s.marks.size() != lines.size()) {
        reindex(p);
        // reindex does not touch the marks, so they are made again only when their count is off;
        // otherwise running highlights would be lost.
        if (s.marks.size() != lines.size()) resetMarks(p);
    }
    auto found = s.rowOf.find(code);
    if (found == s.rowOf.end()) return -1;
    // A sort can leave the sizes equal while rows have moved, so the line itself must confirm the
    // code. If it does not, the index is built once more and asked again.
    if (found->second < static_cast<int>(lines.size()) &&
        GetFieldView(lines[found->second], 0) == code)
        return found->second;
    reindex(p);
    found = s.rowOf.find(code);
    return found == s.rowOf.end() ? -1 : found->second;
}

void MainQuoteIntake::WSocketPriceDataAvailable(const QByteArray& data, const QHostAddress& from,
                                                quint16 port) {
    const bool arbitrage = main_.PageControlPrice->currentWidget() == main_.tsArbitrade;
    // The datagram only goes into the queues here; DrainQuotes applies the records later, on the
    // timer's tick.
    const QuoteIntake::Result r =
        intake_.feed(std::string_view(data.constData(), data.size()),
                     ServerSideSender(intake_.server(), from, port), arbitrage, queues_);
    if (r.foreign) warnForeign();
    if (r.text) QuoteReceived = true;
}

void MainQuoteIntake::warnForeign() {
    // Without a hook the flag stays unset, so the warning can still be given once a hook is there.
    if (foreignWarned_ || !hooks.errorRow) return;
    foreignWarned_ = true;
    hooks.errorRow(G("警告：行情通道收到非服务器地址的数据包，已丢弃！"));
}

void MainQuoteIntake::ApplyQuote(const std::string& record) {
    try {
        const QuoteFields q(record);
        // Sent before the list is looked at, so the listeners get the record even when no quote
        // list is active or the contract is not in it.
        Q_EMIT entryQuote(q);
        const int p = activeIndex();
        if (p >= 0) applyToList(p, q);
    } catch (const std::exception&) {
        // A record that cannot be applied leaves the rest of it unapplied.
    }
}

void MainQuoteIntake::applyToList(int p, const QuoteFields& q) {
    const int row = rowOfCode(p, q.f(0));
    if (row < 0) return;
    TNewList& list = *lists_[p];
    // The old line is read before UpdateRow replaces it; the result owns its text and does not
    // point into the list.
    QuoteRowUpdate update = RebuildQuoteRow(list.DataLines()[row], q);
    list.UpdateRow(row, update.line);
    ListState& s = state_[p];
    const int size = FontSizeOf(list);
    const int64_t now = clock_.nowMs();
    const QColor fontColor = list.ListFont().color;
    for (const QuoteRowChange& ch : update.changes) {
        const int column = s.columnOfField[ch.field];
        if (column < 0 || column >= kColumns) continue;
        TCellMark& m = s.marks[row][column];
        m.Row = row;
        m.Column = column;
        // No colour in the change means the list's font colour, taken now: a later change of the
        // font does not reach this mark.
        m.Color = ch.color ? ColorOf(*ch.color) : fontColor;
        m.FontSize = size;
        m.FlashColor = ColorOf(kWhite);
        m.FlashFontSize = size + 2;
        m.Time = now;
        // With flashing off the mark goes straight to plain mode and shows its colour at once,
        // without an entry in the queue.
        m.Mode = FlashPriceFlag ? '0' : '1';
        if (m.Mode == '0') s.flashing.push_back({row, column, now});
    }
}

int MainQuoteIntake::DrainQuotes(int maxPerQueue) {
    int taken = 0;
    // The limit holds for each queue separately, so a call with 50 can take up to 100 records.
    // What is left waits for the next call.
    for (int n = 0; n < maxPerQueue; ++n) {
        std::optional<std::string> record = queues_.QuoteQueue.takeFront();
        if (!record) break;
        ApplyQuote(*record);
        ++taken;
    }
    for (int n = 0; n < maxPerQueue; ++n) {
        std::optional<std::string> record = queues_.ArbiQuoteQueue.takeFront();
        if (!record) break;
        Q_EMIT arbiQuote(*record);
        ++taken;
    }
    return taken;
}

void MainQuoteIntake::ExpireMarks(int64_t nowMs) {
    // Only the active list is served. Highlights of the others stay in their queues and end on the
    // first call after their tab comes to the front.
    const int p = activeIndex();
    if (p < 0) return;
    ListState& s = state_[p];
    bool changed = false;
    // The oldest entry is in front, so the loop can stop at the first one under 1000 ms. A mark
    // set at 5000 still flashes at 5999 and ends at 6000.
    while (!s.flashing.empty() && nowMs - s.flashing.front().time >= kFlashMs) {
        const ListState::Flash f = s.flashing.front();
        s.flashing.pop_front();
        if (f.row >= static_cast<int>(s.marks.size())) continue;
        TCellMark& m = s.marks[f.row][f.column];
        // A later change of the cell has its own entry further back.
        if (m.Mode == '0' && m.Time == f.time) {
            m.Mode = '1';
            changed = true;
        }
    }
    if (changed) lists_[p]->viewport()->update();
}

std::string MainQuoteIntake::VisibleCodes() const {
    const TNewList* list = activeList();
    std::string codes;
    if (!list || list->RowCount() == 0) return codes;
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    // If no row is found at the top left corner, the walk starts at row 0.
    int first = top.isValid() ? top.row() : 0;
    const std::vector<std::string>& lines = list->DataLines();
    for (int r = first; r < static_cast<int>(lines.size()); ++r) {
        const QModelIndex index = list->model()->index(r, 0);
        const QRect rect = list->visualRect(index);
        // Row rectangles are in viewport coordinates, so a top edge below the viewport's height
        // means that this row and those after it are off screen.
        if (rect.top() > list->viewport()->height()) break;
        const std::string_view code = GetFieldView(lines[r], 0);
        if (code.empty()) continue;
        codes += code;
        codes += ',';
    }
    return codes;
}

bool MainQuoteIntake::SendQuoteLogin(const std::string& clientNo, const std::string& watchedCodes) {
    const TROperator& op = main_.Environment().ctx.Operator;
    // The null test must come first; with no channel, or one not yet ready, nothing is sent and
    // the result is false. Host and port are read from the operator's settings at each call.
    return channel_ && channel_->isReady() &&
           channel_->sendText(op.QuoteHost, op.QuotePort, QuoteLoginNotice(clientNo, watchedCodes));
}

bool MainQuoteIntake::SendQuoteLogOut(const std::string& clientNo,
                                      const std::string& watchedCodes) {
    const TROperator& op = main_.Environment().ctx.Operator;
    // Goes out under the same conditions as the login notice, so it must be sent while the channel
    // is still attached and ready.
    return channel_ && channel_->isReady() &&
           channel_->sendText(op.QuoteHost, op.QuotePort,
                              QuoteLogOutNotice(clientNo, watchedCodes));
}
