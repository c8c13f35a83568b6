/*
 * Shows and sorts a table whose rows are kept as whole delimited GBK lines in a private model; a
 * cell's text is cut from its line and converted when the view asks for it. A column shows the
 * field its 1-based tag names, so tags must be set before rows are added. Rows change through the
 * model's methods, which tell the view, while the delegate, header, footer and indicator ask the
 * list for colours, fonts and texts as they paint. A header click reorders the lines themselves,
 * with their optional keys. Field definitions serve to find a field by name.
 */
#include "common/ui/new_list.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QtDebug>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <numeric>
#include <utility>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"

namespace {

constexpr int kIndicatorWidth = 12;
const QColor kAlternateRowColor(0xEB, 0xF3, 0xEB);
const QColor kGridLineColor(0xC0, 0xC0, 0xC0);

std::string indexError(int index) {
    return "List index out of bounds (" + std::to_string(index) + ")";
}

[[noreturn]] void throwTagError() {
    throw ListError(G("列表中每列的序号(Tag)没有设置正确！"));
}

// True when `needle` occurs in `s` at the start of a character.
bool containsAtCharStart(std::string_view s, std::string_view needle) {
    // Moves on by whole characters, two bytes after a lead byte, so the needle is not found where
    // the second byte of one character and the first byte of the next happen to look like it. A
    // lead byte that ends the text counts as one byte.
    size_t i = 0;
    while (i + needle.size() <= s.size()) {
        if (s.compare(i, needle.size(), needle) == 0) return true;
        i += (IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return false;
}

// A line of running totals stays last when the rows are sorted.
bool holdsTotalWord(std::string_view line) {
    static const std::string cumulative = G("累计");
    static const std::string subtotal = G("小计");
    return containsAtCharStart(line, cumulative) || containsAtCharStart(line, subtotal);
}

// Bits of a double that compare as unsigned integers in the order of the values; -0 and +0
// are equal.
inline uint64_t orderedBits(double v) {
    // -0 compares equal to 0, so this assignment replaces it by +0, whose bits are all zero;
    // without it the two would sort apart.
    if (v == 0) v = 0;
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    // Negative values are inverted whole, the others get the top bit set: -2.0 (0xC000...) becomes
    // 0x3FFF..., -1.0 (0xBFF0...) becomes 0x400F... and 1.0 (0x3FF0...) becomes 0xBFF0..., which
    // rise as unsigned numbers.
    return (b >> 63) ? ~b : (b | (uint64_t{1} << 63));
}

// Stable ascending order of the keys: LSD radix sort in 11-bit digits; a digit that every key
// shares is skipped.
std::vector<uint32_t> radixOrder(std::vector<uint64_t>& keys) {
    constexpr int kBits = 11;
    constexpr int kBuckets = 1 << kBits;
    // (64 + 10) / 11 gives 6 passes; the last one sees just the 9 bits that remain above bit 55.
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    const size_t n = keys.size();
    std::vector<uint32_t> order(n), spare(n);
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::vector<uint64_t> spareKeys(n);
    // The counts of all the passes can be taken in one scan, because how often a digit occurs does
    // not depend on the order the keys stand in.
    std::vector<uint32_t> counts(size_t{kPasses} * kBuckets, 0);
    for (uint64_t k : keys) {
        for (int p = 0; p < kPasses; ++p)
            ++counts[p * kBuckets + ((k >> (p * kBits)) & (kBuckets - 1))];
    }
    for (int p = 0; p < kPasses; ++p) {
        uint32_t* count = &counts[p * kBuckets];
        // A bucket holding all n keys means the pass would move nothing. With no keys at all every
        // count is 0, equal to n, and each pass is skipped.
        if (std::find(count, count + kBuckets, n) != count + kBuckets) continue;
        uint32_t sum = 0;
        // Turns the counts into the first position of each bucket: counts 2, 0, 3 become starts 0,
        // 2, 2.
        for (int b = 0; b < kBuckets; ++b) {
            const uint32_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        const int shift = p * kBits;
        for (size_t i = 0; i < n; ++i) {
            // Keys are read front to back and each bucket fills upwards, so keys with the same
            // digit keep their order. The later passes rely on this to preserve what the earlier
            // ones sorted.
            const uint32_t at = count[(keys[i] >> shift) & (kBuckets - 1)]++;
            spareKeys[at] = keys[i];
            spare[at] = order[i];
        }
        // Keys and row numbers move together, since the next pass reads the digit and the row from
        // the same position. The caller's key vector serves as working space and does not keep its
        // order.
        keys.swap(spareKeys);
        order.swap(spare);
    }
    return order;
}

// The ascending order of lines[0..count) by field `field`, as SortLinesByField orders them:
// commas removed; by value when every key is a decimal number, else byte-wise; equal keys keep
// their order. Each key is cut out and read once.
std::vector<uint32_t> ascendingOrder(const std::vector<std::string>& lines, size_t count, int field,
                                     char sep) {
    std::string stripped;
    // The view returned may point into `stripped` and then holds only until the next key with a
    // comma. The number loop reads it at once; the text loop copies it into `keep`.
    const auto withoutCommas = [&](std::string_view key) -> std::string_view {
        if (key.find(',') == std::string_view::npos) return key;
        stripped.clear();
        for (char c : key) {
            if (c != ',') stripped += c;
        }
        return stripped;
    };

    std::vector<uint64_t> numbers(count);
    bool numeric = true;
    // One key that is no number ends the loop and turns the whole column to text order. Keys 9 and
    // 10 sort as 9, 10 by value, but as 10, 9 if another row makes the column text.
    for (size_t i = 0; i < count && numeric; ++i) {
        double v = 0;
        numeric = TryParseDecimal(withoutCommas(GetFieldView(lines[i], field, sep)), v);
        numbers[i] = orderedBits(v);
    }
    if (numeric) return radixOrder(numbers);
    numbers = {};

    // Keys without commas are views into the rows themselves, so the lines must not move before
    // the order is complete; sortRows permutes them only afterwards.
    std::vector<std::string_view> keys(count);
    std::deque<std::string> keep;  // keys that held commas; stable addresses
    for (size_t i = 0; i < count; ++i) {
        const std::string_view key = GetFieldView(lines[i], field, sep);
        keys[i] =
            key.find(',') == std::string_view::npos ? key : keep.emplace_back(withoutCommas(key));
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), uint32_t{0});
    // string_view compares bytes as unsigned char, the byte-wise order wanted here.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

// Rearranges items so that position i holds the item that stood at order[i]; no copies.
template <typename T>
void permuteInPlace(std::vector<T>& lines, const std::vector<uint32_t>& order) {
    // Follows each cycle of the permutation with one item held aside. For A, B, C and order 2, 0,
    // 1: A is held, position 0 takes C, position 2 takes B, and position 1 takes A, giving C, A,
    // B. Items beyond the end of `order` are not touched, which is how a total line keeps its
    // place.
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start]) continue;
        T held = std::move(lines[start]);
        size_t j = start;
        while (true) {
            placed[j] = true;
            const size_t from = order[j];
            // The cycle closes where it began; the item wanted here was moved out first, so it
            // comes from `held` and not from the vector. A row that stays in place passes through
            // here at once.
            if (from == start) {
                lines[j] = std::move(held);
                break;
            }
            lines[j] = std::move(lines[from]);
            j = from;
        }
    }
}

// A header, footer or indicator cell in the list's look.
void paintChromeCell(QPainter& p, const QRect& r, const QColor& bg, TListLookStyle style) {
    p.fillRect(r, bg);
    const QColor light = bg.lighter(160);
    const QColor dark = bg.darker(150);
    const QColor darker = bg.darker(250);
    // In the styles with light edges the dark ones are drawn after them, so the top right and
    // bottom left corners, which both share, end up dark.
    switch (style) {
        case TListLookStyle::Standard:
            p.setPen(light);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(darker);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            p.setPen(dark);
            p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
            p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
            break;
        case TListLookStyle::Flat:
            p.setPen(light);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
        case TListLookStyle::UltraFlat:
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
    }
}

}  // namespace

// ---- Model: the row lines; cell texts are cut out and converted when the view asks ----------

class NewListModel : public QAbstractTableModel {
public:
    // Columns are stored by logical index, which stays the same when the user drags a column
    // elsewhere; the place on screen is known to the header alone.
    struct Column {
        QString caption;
        QString name;
        // The 1-based number of the line field shown. At 0, before it is set, the cells are empty
        // and adding rows throws.
        int tag = 0;
        int hiddenWidth = 0;  // width to keep while the column is hidden
        TSortMark mark = TSortMark::None;
    };

    explicit NewListModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A valid parent is a row, and rows have no children; returning the line count for it would
    // make the tree view see the whole table again below each row.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the text comes from the model. Colours and fonts are asked from the list by the
        // delegate, so the other roles stay empty.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return cellText(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (section < 0 || section >= columnCount()) return {};
        return columns[section].caption;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    QString cellText(int row, int column) const {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
        const int tag = columns[column].tag;
        // The tag is checked here as well, because columns may be painted before they are
        // numbered; such a column stays blank and painting does not throw.
        if (tag < 1 || tag > columnCount()) return {};
        // The tag counts from 1 and the fields from 0: with '|' as separator, tag 3 reads field 2,
        // the "12.5" of "A|B|12.5".
        return QStringFromGbk(GetFieldView(lines[row], tag - 1, sep));
    }

    void addColumn(Column column) {
        const int at = columnCount();
        beginInsertColumns({}, at, at);
        columns.push_back(std::move(column));
        endInsertColumns();
    }
    void columnChanged(int column) {
        emit headerDataChanged(Qt::Horizontal, column, column);
        // With no rows there is no last index to name, so only the header is told of the change.
        if (!lines.empty()) emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
    void allChanged() {
        if (!lines.empty() && !columns.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    void clear() { setLines({}); }
    // The rows are new afterwards: selection and current row are gone.
    template <typename Fn>
    void reorder(Fn&& fn) {
        beginResetModel();
        fn();
        endResetModel();
    }
    void setLines(std::vector<std::string>&& newLines) {
        beginResetModel();
        lines = std::move(newLines);
        // Swapping with a temporary gives the memory back, which clear() would not. Empty keys
        // also mean that the new rows count as unkeyed until keyed ones are appended.
        std::vector<uint32_t>().swap(keys);
        endResetModel();
    }
    // `moreKeys` is empty or holds one key per line.
    void append(std::vector<std::string>&& more, std::vector<uint32_t>&& moreKeys = {}) {
        if (more.empty()) return;
        // Rows stay for the life of the list: one built by appending (room to grow up to twice
        // its length) is kept at its size.
        for (std::string& line : more)
            if (line.capacity() - line.size() >= kRowSlack) line.shrink_to_fit();
        // The row range is inclusive and taken before the lines grow: 20 rows added to 100 are
        // announced as 100 to 119.
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        // Keeps `keys` either empty or as long as `lines`. Three unkeyed rows followed by two
        // keyed ones give five keys, the first three being kNoRowKey. This must come before the
        // lines are added, as lines.size() still has to be the old count.
        if (!moreKeys.empty() || !keys.empty()) {
            // The rows before the first keyed ones, and unkeyed rows after them, have none.
            keys.resize(lines.size(), TNewList::kNoRowKey);
            if (moreKeys.empty()) moreKeys.assign(more.size(), TNewList::kNoRowKey);
            keys.insert(keys.end(), moreKeys.begin(), moreKeys.end());
        }
        // A list grown page by page grows its row array by halves and doubles, not by each
        // page: reallocating the whole array for every page leaves the heap full of holes.
        if (lines.empty()) {
            // An empty list takes over the vector as it is, so the first page is neither copied
            // nor moved line by line.
            lines = std::move(more);
        } else {
            std::move(more.begin(), more.end(), std::back_inserter(lines));
        }
        endInsertRows();
    }
    void insert(int at, std::string line) {
        beginInsertRows({}, at, at);
        lines.insert(lines.begin() + at, std::move(line));
        // A row put in between has no key of its own, but it needs a place in `keys`, or the keys
        // of the rows after it would shift by one.
        if (!keys.empty()) keys.insert(keys.begin() + at, TNewList::kNoRowKey);
        endInsertRows();
    }
    void remove(int at) {
        beginRemoveRows({}, at, at);
        lines.erase(lines.begin() + at);
        if (!keys.empty()) keys.erase(keys.begin() + at);
        endRemoveRows();
    }
    // A negative row becomes a huge unsigned number and so fails the size test, as does a row past
    // the end or a list without keys; each of these gives kNoRowKey.
    uint32_t key(int row) const {
        return static_cast<size_t>(row) < keys.size() ? keys[static_cast<size_t>(row)]
                                                      : TNewList::kNoRowKey;
    }
    // The row keeps its key, since just the text changes. The index is not checked here; UpdateRow
    // does that first.
    void replace(int at, std::string line) {
        lines[at] = std::move(line);
        if (!columns.empty()) emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    }

    // Spare room a row may keep; malloc hands out 16-byte steps anyway.
    static constexpr size_t kRowSlack = 16;

    std::vector<std::string> lines;
    std::vector<uint32_t> keys;  // one per line, or none when no row was given one
    std::vector<Column> columns;
    char sep = '|';
};

// ---- Cells ------------------------------------------------------------------------------------

class NewListDelegate : public QStyledItemDelegate {
public:
    explicit NewListDelegate(TNewList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The list decides the look of the cell, page handler and alternate row colour included,
        // and the cell is then painted from this one result.
        const TNewListCellStyle style = list_->CellStyle(index.row(), index.column(), selected);
        painter->save();
        // The whole cell is filled here and the base class's paint is not called, so the selection
        // shows only through the colours in `style`.
        painter->fillRect(option.rect, style.background);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const QRect r = option.rect.adjusted(3, 0, -3, 0);
            const QFontMetrics fm(style.font);
            painter->setFont(style.font);
            painter->setPen(style.textColor);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(text, Qt::ElideRight, r.width()));
        }
        if (list_->ShowGrid()) {
            const QRect& r = option.rect;
            // The lines use the last pixel column and row inside the cell itself, so painting the
            // neighbouring cells does not cover them.
            painter->setPen(kGridLineColor);
            painter->drawLine(r.topRight(), r.bottomRight());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const QFontMetrics fm(list_->ListFont().font);
        // The height depends on the list font alone and is the same for all rows; fixScrollBars
        // gets it through sizeHintForRow. The 5 extra pixels leave room around the text and for
        // the grid line.
        return {64, fm.height() + 5};
    }

private:
    TNewList* list_;
};

// ---- Header, footer and row indicator ---------------------------------------------------------

class NewListHeader : public QHeaderView {
public:
    explicit NewListHeader(TNewList* list) : QHeaderView(Qt::Horizontal, list), list_(list) {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setStretchLastSection(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        if (!rect.isValid()) return;
        painter->save();
        // The section is drawn entirely here, so header, footer and indicator share one look from
        // paintChromeCell.
        paintChromeCell(*painter, rect, list_->HeaderColor(), list_->LookStyle());
        const TListFont font = list_->HeaderFont();
        QRect textRect = rect.adjusted(4, 0, -4, 0);
        const TSortMark mark = list_->ColumnSortMark(logical);
        if (mark != TSortMark::None) {
            // A small triangle at the right: point up for ascending, down for descending.
            const int s = 4;
            const QPoint c(rect.right() - 8, rect.center().y());
            QPolygon tri;
            if (mark == TSortMark::Ascending)
                tri << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2)
                    << QPoint(c.x(), c.y() - s / 2 - 1);
            else
                tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2)
                    << QPoint(c.x(), c.y() + s / 2 + 1);
            painter->setPen(Qt::NoPen);
            painter->setBrush(font.color);
            painter->drawPolygon(tri);
            // The triangle reaches from 12 to 4 pixels before the right edge. Cutting 12 more
            // pixels off the text area ends it 16 before the edge, so a long caption is elided and
            // does not run under the mark.
            textRect.adjust(0, 0, -12, 0);
        }
        painter->setFont(font.font);
        painter->setPen(font.color);
        const QString caption = list_->ColumnCaption(logical);
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font.font).elidedText(caption, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sectionSizeFromContents(int logical) const override {
        const QFontMetrics fm(list_->HeaderFont().font);
        // The 20 pixels are the 4 on either side of the caption and the 12 that a sort mark takes,
        // so a column sized to its contents need not grow when it is sorted.
        return {fm.horizontalAdvance(list_->ColumnCaption(logical)) + 20, fm.height() + 6};
    }

private:
    TNewList* list_;
};

// A strip below the rows with one box under each visible column that has a footer text. It is a
// sibling of the viewport and not part of it, so the list must repaint it when columns or rows
// change and when it scrolls sideways.
class NewListFooter : public QWidget {
public:
    explicit NewListFooter(TNewList* list) : QWidget(list), list_(list) {
        setObjectName(QStringLiteral("footer"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor bg = list_->HeaderColor();
        paintChromeCell(p, rect(), bg, list_->LookStyle());
        const TListFont font = list_->HeaderFont();
        p.setFont(font.font);
        const QHeaderView* header = list_->header();
        const QFontMetrics fm(font.font);
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical)) continue;
            const std::optional<QString> text = list_->FooterText(logical);
            // No value means no box at all, whereas an empty text still gets its empty box.
            if (!text) continue;
            // The viewport position takes the horizontal scroll offset into account, so the box
            // stays under its column.
            const QRect cell(header->sectionViewportPosition(logical), 1,
                             header->sectionSize(logical), height() - 2);
            const QRect inner = cell.adjusted(1, 1, -2, -2);
            p.setPen(bg.darker(150));
            p.drawRect(inner);
            p.setPen(font.color);  // footers are written in the colour of the header font
            const QRect textRect = inner.adjusted(3, 0, -3, 0);
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(*text, Qt::ElideRight, textRect.width()));
        }
    }

private:
    TNewList* list_;
};

// A strip at the left edge with a triangle beside the current row. It follows the current index
// and not the selection, so it marks one row even when several are selected.
class NewListIndicator : public QWidget {
public:
    explicit NewListIndicator(TNewList* list) : QWidget(list), list_(list) {
        setObjectName(QStringLiteral("indicator"));
    }
    int headerHeight = 0;  // the corner above the rows

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor bg = list_->HeaderColor();
        if (headerHeight > 0) {
            paintChromeCell(p, QRect(0, 0, width(), headerHeight), bg, list_->LookStyle());
        }
        const QRect body(0, headerHeight, width(), height() - headerHeight);
        paintChromeCell(p, body, bg, list_->LookStyle());
        const QModelIndex current = list_->currentIndex();
        if (!current.isValid()) return;
        const QRect row = list_->visualRect(current);
        if (row.isEmpty()) return;
        // visualRect counts from the top of the viewport, while this widget begins at the top of
        // the header, so the header's height is added.
        const int cy = headerHeight + row.center().y();
        const int cx = width() / 2;
        QPolygon tri;
        tri << QPoint(cx - 2, cy - 4) << QPoint(cx + 2, cy) << QPoint(cx - 2, cy + 4);
        // Without the clip, the triangle of a row scrolled halfway out at the top would be drawn
        // over the header corner.
        p.setClipRect(body);
        p.setPen(Qt::NoPen);
        p.setBrush(list_->HeaderFont().color);
        p.drawPolygon(tri);
    }

private:
    TNewList* list_;
};

// ---- Errors and the typed field ---------------------------------------------------------------

void ShowListError(MessageService& messages, QWidget* parent, const std::exception& error) {
    // The list's own errors carry GBK text, so what() has to be converted before it can be shown.
    messages.show(parent, MessageKind::Error, QStringFromGbk(error.what()));
}

// Names are compared whole and with their case. A type that is not in the table, an empty one
// included, counts as 1, the same as ftString.
int FieldTypeOrdinal(std::string_view typeName) {
    static const std::pair<std::string_view, int> table[] = {
        {"ftString", 1},  {"ftSmallint", 2},  {"ftInteger", 3},     {"ftWord", 4},
        {"ftBoolean", 5}, {"ftFloat", 6},     {"ftCurrency", 7},    {"ftDate", 9},
        {"ftTime", 10},   {"ftDateTime", 11}, {"ftWideString", 24}, {"ftLargeint", 25},
    };
    for (const auto& [name, ordinal] : table) {
        if (name == typeName) return ordinal;
    }
    return 1;
}

TQuonField::TQuonField(std::string value, std::string typeName)
    : Value(std::move(value)),
      TypeName(std::move(typeName)),
      DataType(FieldTypeOrdinal(TypeName)) {}

// An empty or blank value reads as 0; other text must be a whole number. The number is read as
// long long first, so 3000000000 is recognised as too large for int and throws instead of
// wrapping.
int TQuonField::AsInteger() const {
    const std::string_view text = TrimView(Value);
    if (text.empty()) return 0;
    long long v = 0;
    if (!TryParseInt(text, v) || v < INT_MIN || v > INT_MAX) {
        throw FieldConvertError("'" + Value + "' is not a valid integer value");
    }
    return static_cast<int>(v);
}

// Blank reads as 0 here too, so a caller that must tell a missing value from a real zero has to
// look at Value.
double TQuonField::AsFloat() const {
    const std::string_view text = TrimView(Value);
    if (text.empty()) return 0;
    double v = 0;
    if (!TryParseDecimal(text, v)) {
        throw FieldConvertError("'" + Value + "' is not a valid floating point value");
    }
    return v;
}

// ---- TNewList ---------------------------------------------------------------------------------

TNewList::TNewList(QWidget* parent) : QTreeView(parent) {
    // The footer and indicator first: setting the header and model calls back into the overrides.
    footer_ = new NewListFooter(this);
    indicator_ = new NewListIndicator(this);
    footer_->hide();
    header_ = new NewListHeader(this);
    setHeader(header_);
    model_ = new NewListModel(this);
    setModel(model_);
    setItemDelegate(new NewListDelegate(this));

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // Each row has the same height, which lets fixScrollBars measure row 0 and multiply.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);  // our own sort cycle; this also made the header unclickable
    header_->setSectionsClickable(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    listColor_ = palette().color(QPalette::Base);
    listFont_ = {font(), palette().color(QPalette::Text)};
    headerColor_ = palette().color(QPalette::Button);
    headerFont_ = {font(), palette().color(QPalette::ButtonText)};
    header_->setFont(headerFont_.font);

    // The exception is caught inside the slot because Qt does not support one passing through its
    // signal delivery. Code that calls HeaderClick directly gets it thrown.
    connect(header_, &QHeaderView::sectionClicked, this, [this](int column) {
        try {
            HeaderClick(column);
        } catch (const std::exception& e) {
            // Only a page that numbered its columns wrongly gets here; nothing was changed.
            qWarning("TNewList %s: %s", qPrintable(objectName()),
                     qPrintable(QStringFromGbk(e.what())));
        }
    });
    // Footer texts come from a handler that may add up the rows, and the boxes follow the columns,
    // so a change of either repaints the strip.
    auto repaintFooter = [this] { footer_->update(); };
    connect(header_, &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(header_, &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(model_, &QAbstractItemModel::rowsInserted, footer_, repaintFooter);
    connect(model_, &QAbstractItemModel::rowsRemoved, footer_, repaintFooter);
    connect(model_, &QAbstractItemModel::modelReset, footer_, repaintFooter);
    connect(model_, &QAbstractItemModel::dataChanged, footer_, repaintFooter);
}

TNewList::~TNewList() = default;

// ---- Columns ----

int TNewList::AddColumn(const QString& caption, int width, const QString& name) {
    NewListModel::Column column;
    column.caption = caption;
    // The default name counts from 1, so the third column becomes Column3. Names matter beyond
    // display: RestoreLooks finds its columns by them.
    column.name = name.isEmpty() ? QStringLiteral("Column%1").arg(ColumnCount() + 1) : name;
    model_->addColumn(std::move(column));
    const int logical = ColumnCount() - 1;
    // The header has a section for the column only after the model has announced it, so the width
    // is set last. The tag is still 0 at this point and must be given by SetColumnTag or
    // NumberColumns.
    header_->resizeSection(logical, width);
    return logical;
}

int TNewList::ColumnCount() const {
    return static_cast<int>(model_->columns.size());
}

// A column out of range throws std::out_of_range from at(), unlike ColumnCaption and
// ColumnSortMark, which answer it with an empty value.
int TNewList::ColumnTag(int column) const {
    return model_->columns.at(column).tag;
}

void TNewList::SetColumnTag(int column, int tag) {
    model_->columns.at(column).tag = tag;
    model_->columnChanged(column);
}

// Binds the columns to the line fields in logical order, the first column to the first field. Call
// it after the last AddColumn, as a column added later starts with tag 0 again.
void TNewList::NumberColumns() {
    for (int i = 0; i < ColumnCount(); ++i) model_->columns[i].tag = i + 1;
    model_->allChanged();
}

QString TNewList::ColumnCaption(int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    return model_->columns[column].caption;
}

void TNewList::SetColumnCaption(int column, const QString& caption) {
    model_->columns.at(column).caption = caption;
    model_->columnChanged(column);
}

QString TNewList::ColumnName(int column) const {
    return model_->columns.at(column).name;
}

void TNewList::SetColumnName(int column, const QString& name) {
    model_->columns.at(column).name = name;
}

bool TNewList::ColumnVisible(int column) const {
    return !isColumnHidden(column);
}

// A hidden section reports a width of 0, so the width is noted before hiding and set again when
// the column is shown.
void TNewList::SetColumnVisible(int column, bool visible) {
    NewListModel::Column& c = model_->columns.at(column);
    // Without this return, hiding a column twice would store 0 over the width noted the first
    // time.
    if (visible == !isColumnHidden(column)) return;
    if (visible) {
        setColumnHidden(column, false);
        if (c.hiddenWidth > 0) setColumnWidth(column, c.hiddenWidth);
    } else {
        c.hiddenWidth = columnWidth(column);
        setColumnHidden(column, true);
    }
    footer_->update();
}

// Lists logical indexes from left to right, hidden columns included: after column 2 is dragged to
// the front of three, the result is 2, 0, 1.
std::vector<int> TNewList::ColumnsInViewOrder() const {
    std::vector<int> order;
    for (int visual = 0; visual < header_->count(); ++visual)
        order.push_back(header_->logicalIndex(visual));
    return order;
}

TSortMark TNewList::ColumnSortMark(int column) const {
    if (column < 0 || column >= ColumnCount()) return TSortMark::None;
    return model_->columns[column].mark;
}

// Only the marks go; the rows stay in the order the last sort gave them.
void TNewList::ClearSortMarks() {
    for (auto& c : model_->columns) c.mark = TSortMark::None;
    header_->viewport()->update();
}

// ---- Field definitions ----

void TNewList::SetFieldDefs(std::vector<std::string> defs) {
    // The place of a definition in this vector is the number of the field it describes, so
    // definitions must come in the order of the fields in the rows, one for each.
    fieldDefs_ = std::move(defs);
    parsedDefs_.clear();
    const char sep = MaskChar();
    for (const std::string& line : fieldDefs_) {
        FieldDef def;
        def.name = GetField(line, 0, sep);
        def.type = GetField(line, 1, sep);
        def.lookup = GetField(line, 2, sep);
        // The third part is the name that lookups go by, and an empty one is replaced by the first
        // part. Searches and the no-sort list then need to look at `lookup` alone.
        if (def.lookup.empty()) def.lookup = def.name;
        parsedDefs_.push_back(std::move(def));
    }
}

char TNewList::MaskChar() const {
    return model_->sep;
}

void TNewList::SetMaskChar(char sep) {
    // The definitions are split by the same character as the rows, so they are parsed again, and
    // the new separator must already be in place. SetFieldDefs takes its vector by value, which
    // allows the member to be moved out and back in.
    model_->sep = sep;
    SetFieldDefs(std::move(fieldDefs_));
    model_->allChanged();
}

void TNewList::SetChangeLineDrawColor(bool on) {
    changeLineDrawColor_ = on;
    viewport()->update();
}

// If two definitions share a lookup name, the first one is found. -1 means there is none, and the
// callers turn that into a ListError.
int TNewList::findField(std::string_view name) const {
    for (size_t i = 0; i < parsedDefs_.size(); ++i) {
        if (parsedDefs_[i].lookup == name) return static_cast<int>(i);
    }
    return -1;
}

// ---- Rows ----

const std::vector<std::string>& TNewList::DataLines() const {
    return model_->lines;
}

int TNewList::RowCount() const {
    return model_->rowCount();
}

// Every tag must lie in 1 to the number of columns: with three columns, 0 and 4 throw. Two columns
// may show the same field, as repeats are not refused.
void TNewList::checkColumnTags() const {
    const int count = ColumnCount();
    for (const auto& c : model_->columns) {
        if (c.tag < 1 || c.tag > count) throwTagError();
    }
}

// Columns, tags and sort marks stay, so a header may still show a mark while new rows are added in
// the order they arrive.
void TNewList::ClearRows() {
    model_->clear();
}

int TNewList::AddRow(std::string_view line) {
    checkColumnTags();
    std::vector<std::string> one;
    one.emplace_back(line);
    model_->append(std::move(one));
    return RowCount() - 1;
}

int TNewList::InsertRow(int index, std::string_view line) {
    // An index past the end appends and a negative one inserts at the top: in a list of 5 rows, 9
    // gives row 5 and -2 gives row 0. The row's actual place is returned.
    if (index >= RowCount()) return AddRow(line);
    checkColumnTags();
    const int at = std::max(index, 0);
    model_->insert(at, std::string(line));
    return at;
}

void TNewList::AddRows(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    checkColumnTags();
    model_->append(std::vector<std::string>(lines));
}

void TNewList::AddRows(std::vector<std::string>&& lines) {
    if (lines.empty()) return;
    checkColumnTags();
    model_->append(std::move(lines));
}

void TNewList::AddRows(std::vector<std::string>&& lines, std::vector<uint32_t>&& keys) {
    if (lines.empty()) return;
    // Checked before the model is touched, because append relies on one key per line. An empty
    // `lines` has already returned, whatever `keys` holds.
    if (keys.size() != lines.size()) throw ListError(G("行与其序号个数不符！"));
    checkColumnTags();
    model_->append(std::move(lines), std::move(keys));
}

uint32_t TNewList::RowKey(int row) const {
    return model_->key(row);
}

void TNewList::DeleteRow(int index) {
    if (index < 0 || index >= RowCount()) throw ListError(G("输入行序号非法！"));
    model_->remove(index);
}

// The row is replaced where it stands: its key stays, and a sorted list is not sorted again even
// if the new text would belong elsewhere.
void TNewList::UpdateRow(int index, std::string_view line) {
    if (index < 0) throw ListError(indexError(index));
    if (index >= RowCount()) throw ListError(G("修改的行序号大于总行数！"));
    checkColumnTags();
    model_->replace(index, std::string(line));
    viewport()->update();
}

std::vector<int> TNewList::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    }
    // Ranges come in the order they were selected, and several may cover the same row, so the rows
    // are sorted and repeats dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// With several rows selected the topmost counts, not the one clicked last: selecting 7 and then 3
// gives 3. An empty list and a missing selection throw different messages.
int TNewList::SelectedRow() const {
    if (RowCount() == 0) throw ListError(G("列表中没有内容！"));
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) throw ListError(G("当前没有选择行，请设置列表选项！"));
    return rows.front();
}

std::string TNewList::GetSelectedLine() const {
    return model_->lines[SelectedRow()];
}

// A row out of range is ignored and leaves the selection as it was. Otherwise the row becomes both
// the current and the only selected one, which also moves the indicator through currentChanged.
void TNewList::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The line need not be a row of the list; any text in the same field order and with the same
// separator can be read by name.
std::string TNewList::GetFieldValue(std::string_view line, std::string_view name) const {
    const int field = findField(name);
    if (field < 0) throw ListError(G("没有找到该列名[") + std::string(name) + G("]！"));
    return GetField(line, field, MaskChar());
}

TQuonField TNewList::FieldByName(int row, std::string_view name) const {
    // Row and name are both checked first, since the lines and definitions are then indexed
    // without a test of their own.
    if (row < 0) throw ListError(indexError(row));
    if (row >= RowCount()) throw ListError(G("输入行号大于总行数！"));
    const int field = findField(name);
    if (field < 0) throw ListError(G("没有找到该列名[") + std::string(name) + G("]！"));
    return TQuonField(GetField(model_->lines[row], field, MaskChar()), parsedDefs_[field].type);
}

// ---- Header click ----

void TNewList::sortRows(int field, bool descending) {
    std::vector<std::string>& lines = model_->lines;
    const size_t n = lines.size();
    size_t count = n;
    if (n > 0 && holdsTotalWord(lines.back())) {
        // A total line on its own has nothing above it to sort.
        if (n < 2) return;
        count = n - 1;  // the total line stays where it is, last
    }
    std::vector<uint32_t> order = ascendingOrder(lines, count, field, MaskChar());
    // Reversing also turns round rows with equal keys: keys 5, 3, 5 in rows 0, 1, 2 are ascending
    // as 1, 0, 2 and descending as 2, 0, 1.
    if (descending) std::reverse(order.begin(), order.end());
    // The comparing is finished before the model reset begins, so only the moving happens inside
    // it. Lines and keys go through the same order, which keeps each key with its row.
    model_->reorder([&] {
        permuteInPlace(lines, order);
        if (!model_->keys.empty()) permuteInPlace(model_->keys, order);
    });
}

void TNewList::HeaderClick(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    // Restoring the cursor in the destructor covers the early return and a thrown ListError too.
    // The inner block ends before the signal, so slots of headerClicked do not run under the wait
    // cursor.
    struct WaitCursor {
        WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    };
    {
        WaitCursor wait;
        NewListModel::Column& c = model_->columns[column];
        // Only a column whose field has a definition can be looked up in the no-sort list; the
        // others stay sortable. A column on that list returns at once and sends no headerClicked.
        if (c.tag >= 1 && c.tag <= static_cast<int>(parsedDefs_.size())) {
            const std::string& name = parsedDefs_[c.tag - 1].lookup;
            if (std::find(noOrderFields_.begin(), noOrderFields_.end(), name) !=
                noOrderFields_.end())
                return;
        }
        // Checked before the rows are touched, so a bad Tag never leaves the list half refilled.
        checkColumnTags();
        // Copied, because `c` refers into the columns whose marks ClearSortMarks is about to wipe.
        const TSortMark mark = c.mark;
        // Clicks on one column go from no mark to ascending, to descending, to no mark. The third
        // click sorts nothing: the rows stay descending and the mark alone disappears.
        if (mark == TSortMark::Descending) {
            ClearSortMarks();
        } else {
            sortRows(c.tag - 1, mark == TSortMark::Ascending);
            // The marks change after the sort, so if sorting throws, the old mark is still there.
            // Clearing them all first leaves one sorted column at a time.
            ClearSortMarks();
            c.mark = mark == TSortMark::None ? TSortMark::Ascending : TSortMark::Descending;
        }
        header_->viewport()->update();
    }
    emit headerClicked(column);
}

// ---- Drawing ----

TNewListCellStyle TNewList::CellStyle(int row, int column, bool selected) const {
    // Built in layers: the list's colours or those of the selection, then the page's handler, then
    // the alternate row colour. A later layer overrides an earlier one.
    TNewListCellStyle style;
    style.font = listFont_.font;
    if (selected) {
        style.background = palette().color(QPalette::Highlight);
        style.textColor = palette().color(QPalette::HighlightedText);
    } else {
        style.background = listColor_;
        style.textColor = listFont_.color;
    }
    style.selected = selected;
    if (cellStyle_) cellStyle_(row, column, style);
    // Set again in case the handler changed it; whether a cell is selected is the view's knowledge
    // and not the handler's to decide.
    style.selected = selected;
    // The alternate row colour wins over a background the page's handler set.
    if (changeLineDrawColor_ && !selected) {
        // Rows count from 0, so the second, fourth and so on are tinted. The rows between take the
        // application's base colour and not listColor_.
        style.background =
            (row % 2 == 1) ? kAlternateRowColor : QGuiApplication::palette().color(QPalette::Base);
    }
    return style;
}

void TNewList::SetCellStyleHandler(CellStyleHandler handler) {
    cellStyle_ = std::move(handler);
    viewport()->update();
}

void TNewList::SetShowFooter(bool show) {
    showFooter_ = show;
    // The footer takes its height from the viewport's bottom margin, so the whole layout has to be
    // worked out again, not just the strip repainted.
    updateGeometries();
    footer_->update();
}

void TNewList::SetFooterTextHandler(FooterTextHandler handler) {
    footerText_ = std::move(handler);
    footer_->update();
}

std::optional<QString> TNewList::FooterText(int column) const {
    if (!footerText_) return std::nullopt;
    return footerText_(column);
}

int TNewList::FooterHeight() const {
    // Painting takes 5 of the 8 extra pixels for the edges around the box, which leaves the box 3
    // pixels higher than the text.
    return QFontMetrics(headerFont_.font).height() + 8;
}

void TNewList::SetShowGrid(bool show) {
    showGrid_ = show;
    viewport()->update();
}

bool TNewList::ShowHeader() const {
    return !header_->isHidden();
}

void TNewList::SetShowHeader(bool show) {
    header_->setHidden(!show);
    updateGeometries();
}

void TNewList::SetShowIndicator(bool show) {
    showIndicator_ = show;
    updateGeometries();
}

void TNewList::SetLookStyle(TListLookStyle style) {
    lookStyle_ = style;
    refreshChrome();
}

void TNewList::SetListColor(const QColor& color) {
    listColor_ = color;
    QPalette p = viewport()->palette();
    // The palette colours the area below the last row and beside the last column; the cells
    // themselves take listColor_ through CellStyle.
    p.setColor(QPalette::Base, color);
    viewport()->setPalette(p);
    viewport()->update();
}

void TNewList::SetListFont(const TListFont& font) {
    listFont_ = font;
    setFont(font.font);
    // The list's font passes down to its child widgets, so the header's own font is set again
    // right after it.
    header_->setFont(headerFont_.font);
    // Row heights come from the font through the delegate's sizeHint and have to be measured anew.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TNewList::SetHeaderColor(const QColor& color) {
    headerColor_ = color;
    refreshChrome();
}

void TNewList::SetHeaderFont(const TListFont& font) {
    headerFont_ = font;
    header_->setFont(font.font);
    // The footer's height is derived from the header font, so the margins may change along with
    // the header.
    updateGeometries();
    refreshChrome();
}

void TNewList::refreshChrome() {
    header_->viewport()->update();
    footer_->update();
    indicator_->update();
}

// ---- Looks ----

TNewListLooks TNewList::SaveLooks() const {
    TNewListLooks looks;
    looks.showGrid = showGrid_;
    looks.showHeader = ShowHeader();
    looks.showIndicator = showIndicator_;
    looks.lookStyle = lookStyle_;
    looks.color = listColor_;
    looks.font = listFont_;
    looks.headerColor = headerColor_;
    looks.headerFont = headerFont_;
    for (int i = 0; i < ColumnCount(); ++i) {
        TNewListColumnLook c;
        c.name = model_->columns[i].name;
        c.visible = ColumnVisible(i);
        // A hidden column's present width is 0, so the width noted when it was hidden is saved in
        // its place.
        c.width = c.visible ? columnWidth(i) : model_->columns[i].hiddenWidth;
        c.position = header_->visualIndex(i);
        looks.columns.push_back(c);
    }
    return looks;
}

void TNewList::RestoreLooks(const TNewListLooks& looks) {
    SetShowGrid(looks.showGrid);
    SetShowHeader(looks.showHeader);
    SetShowIndicator(looks.showIndicator);
    SetLookStyle(looks.lookStyle);
    // An invalid colour leaves the one in use unchanged.
    if (looks.color.isValid()) SetListColor(looks.color);
    SetListFont(looks.font);
    if (looks.headerColor.isValid()) SetHeaderColor(looks.headerColor);
    SetHeaderFont(looks.headerFont);

    std::vector<std::pair<int, int>> places;  // (position, logical column)
    for (const TNewListColumnLook& look : looks.columns) {
        // Columns are matched by name, so a saved look still fits after columns were added or
        // removed: a name no longer present is skipped, and a column the look does not mention
        // keeps its width and visibility.
        int logical = -1;
        for (int i = 0; i < ColumnCount(); ++i) {
            if (model_->columns[i].name == look.name) {
                logical = i;
                break;
            }
        }
        if (logical < 0) continue;
        if (look.visible) {
            // Shown first and sized afterwards, since SetColumnVisible puts back the old noted
            // width and would otherwise override the saved one.
            SetColumnVisible(logical, true);
            if (look.width > 0) setColumnWidth(logical, look.width);
        } else {
            SetColumnVisible(logical, false);
            // Set after hiding, because SetColumnVisible has just noted the width the column had
            // on screen.
            if (look.width > 0) model_->columns[logical].hiddenWidth = look.width;
        }
        places.emplace_back(look.position, logical);
    }
    // Columns are moved from the leftmost place to the right, so a later move does not disturb
    // places already filled. With A, B, C and saved places C 0, A 1, B 2, moving C to the front
    // gives C, A, B, and the other two moves change nothing.
    std::sort(places.begin(), places.end());
    for (const auto& [position, logical] : places) {
        // The look may come from a list with more columns, so the place is limited to those that
        // exist. A place is on the list only for a column that was found, so the upper bound is at
        // least 0.
        const int to = std::clamp(position, 0, ColumnCount() - 1);
        header_->moveSection(header_->visualIndex(logical), to);
    }
}

// ---- Keys and geometry ----

void TNewList::keyPressEvent(QKeyEvent* event) {
    // Arrow keys on the number pad carry the keypad modifier; without it they count as plain
    // arrows.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && mods == Qt::NoModifier &&
        RowCount() > 0) {
        // Left and Right scroll the list sideways by one step here and do not reach the tree,
        // which has its own use for them. With a modifier, or in an empty list, they go to the
        // tree as usual.
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Right
                                                 ? QAbstractSlider::SliderSingleStepAdd
                                                 : QAbstractSlider::SliderSingleStepSub);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TNewList::updateGeometries() {
    // Our own margin changes resize the viewport, which calls back here.
    if (layingOut_) return;
    if (!model_ || !header_) {  // still being built
        QTreeView::updateGeometries();
        return;
    }
    layingOut_ = true;
    // This must run before placeMargins, which reads the header's height from the top margin the
    // tree sets here.
    QTreeView::updateGeometries();
    placeMargins();
    layingOut_ = false;
}

void TNewList::placeMargins() {
    // The tree has set the margins for its header alone and the ranges for the viewport those
    // leave; the indicator takes a strip on the left and the footer one at the bottom. A scroll
    // bar shows or hides for its range only when the children are laid out again, so that is done
    // after every change of the ranges, until the viewport stays. Left to the area's queued
    // relayout, a bar needed beside our margins but not beside the tree's would show and hide on
    // every pass, and the list would never settle.
    const int headerHeight = viewportMargins().top();
    const int left = showIndicator_ ? kIndicatorWidth : 0;
    const int bottom = showFooter_ ? FooterHeight() : 0;
    setViewportMargins(left, headerHeight, 0, bottom);
    // Normally ends as soon as a pass leaves the viewport's size alone; the limit of three keeps
    // the loop finite in any case.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = viewport()->size();
        fixScrollBars();
        setViewportMargins(left, headerHeight, 0, bottom);
        if (viewport()->size() == before) break;
    }
    const QRect vg = viewport()->geometry();
    if (!header_->isHidden())
        header_->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    footer_->setVisible(showFooter_);
    // QRect's bottom() is the last pixel row inside the viewport, so the strip starts one below
    // it.
    footer_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), bottom);
    indicator_->setVisible(showIndicator_);
    indicator_->headerHeight = headerHeight;
    // The indicator runs beside header and rows alike: with a header of 24 and a viewport of 300
    // pixels it is 324 high and starts level with the header.
    indicator_->setGeometry(vg.left() - left, vg.top() - headerHeight, left,
                            vg.height() + headerHeight);
    refreshChrome();
}

void TNewList::fixScrollBars() {
    // The ranges as the tree computes them, for the viewport that is left after our margins and
    // the scroll bars. Which bars are needed is decided from the viewport without any bar, so
    // the answer does not depend on which bars show now: a bar that shows or hides never makes
    // the other flip back and forth (a layout that never settles freezes the window).
    const int rows = RowCount();
    QScrollBar* vbar = verticalScrollBar();
    QScrollBar* hbar = horizontalScrollBar();
    const int rowHeight = rows > 0 ? sizeHintForRow(0) : 0;
    // The space taken by bars that show at present is added back, which gives the area as it would
    // be with neither.
    QSize bare = viewport()->size();
    if (vbar->isVisible()) bare.rwidth() += vbar->width();
    if (hbar->isVisible()) bare.rheight() += hbar->height();
    const int vExtent = vbar->sizeHint().width();
    const int hExtent = hbar->sizeHint().height();
    const int contentHeight = rowHeight * rows;
    const int contentWidth = header_->length();
    bool needV = false;
    bool needH = false;
    // One bar can make the other necessary, so the question is put twice. With 200 x 100 free,
    // bars of 15 and contents of 205 x 95, the first pass finds only the horizontal bar needed;
    // that leaves a height of 85, and the second pass finds the vertical one needed too.
    for (int pass = 0; pass < 2; ++pass) {
        needV = contentHeight > bare.height() - (needH ? hExtent : 0);
        needH = contentWidth > bare.width() - (needV ? vExtent : 0);
    }
    const QSize vs(bare.width() - (needV ? vExtent : 0), bare.height() - (needH ? hExtent : 0));
    // The bars show by this decision, not by the ranges of the moment.
    const Qt::ScrollBarPolicy vPolicy = needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy hPolicy = needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != vPolicy) setVerticalScrollBarPolicy(vPolicy);
    if (horizontalScrollBarPolicy() != hPolicy) setHorizontalScrollBarPolicy(hPolicy);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        // The scroll value counts rows in this mode. A height of 85 with rows of 20 holds 4 whole
        // rows, so 50 rows give a range of 0 to 46. At least one row counts as in view, even in a
        // viewport lower than a row.
        int inView = rowHeight > 0 ? vs.height() / rowHeight : rows;
        if (rows > 0) inView = std::max(1, inView);
        vbar->setRange(0, std::max(0, rows - inView));
        vbar->setPageStep(std::max(1, inView));
        vbar->setSingleStep(1);
    } else {
        // Here the value counts pixels, so the range is the height of the contents that does not
        // fit.
        vbar->setRange(0, std::max(0, rowHeight * rows - vs.height()));
        vbar->setPageStep(vs.height());
    }
    // Horizontal scrolling counts pixels: columns 205 wide in a viewport of 185 can move by 20.
    hbar->setPageStep(vs.width());
    hbar->setRange(0, std::max(0, header_->length() - vs.width()));
}

void TNewList::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // The footer and indicator lie outside the viewport and do not move with its contents, so each
    // is repainted for the direction it follows: the footer sideways, the indicator up and down.
    if (dx != 0) footer_->update();
    if (dy != 0) indicator_->update();
}

void TNewList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // The triangle marks the current row, and the tree repaints only its own cells when that row
    // changes.
    indicator_->update();
}
