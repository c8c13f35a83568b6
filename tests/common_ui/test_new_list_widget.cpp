// The list on screen (offscreen platform): header clicks, footer, keys, colours, selection, looks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "common/ui/new_list.h"
#include "common_ui/ui_app.h"

namespace {

using Lines = std::vector<std::string>;

// Drives a shown TNewList with synthetic clicks and keys, then compares its data, geometry and
// grabbed pixels with what is expected. SetUp builds the same three columns for each test and
// waits until the window is exposed, since hit positions and grabs need a finished layout. Rows
// arrive as bar-separated lines, one field per column, and the helpers turn a logical column or a
// row into a click position. Where a change is laid out later, the tests run processEvents before
// they measure.
class NewListWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        list.AddColumn(Q("代码"), 100, QStringLiteral("colCode"));
        list.AddColumn(Q("名称"), 80, QStringLiteral("colName"));
        list.AddColumn(Q("价格"), 120, QStringLiteral("colPrice"));
        list.NumberColumns();
        // Price is declared ftFloat so that it sorts by value: 9, 10, 100. Compared as text the
        // order would be 10, 100, 9, which is what the sort test tells apart.
        list.SetFieldDefs({"Code|ftString", "Name|ftString", "Price|ftFloat"});
        list.resize(420, 240);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Prices are scattered so that row order and price order differ: rows 0 to 5 get 0, 37, 74,
    // 10, 47, 84. As 37 and 101 share no factor, the first 101 rows have distinct prices.
    void addRows(int n) {
        Lines lines;
        for (int i = 0; i < n; ++i)
            lines.push_back("c" + std::to_string(i) + "|n|" + std::to_string((i * 37) % 101) + "|");
        list.AddRows(std::move(lines));
    }

    // Takes a logical column, so it still finds the right header after a move or a scroll. The
    // click lands in the middle of the section, away from the edges where a press would start a
    // resize. That middle has to be inside the viewport.
    void clickHeader(int column) {
        QHeaderView* header = list.header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list. The row has to be scrolled into view beforehand.
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
        const QRect r = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, mods, r.center());
    }

    QWidget* footer() const { return list.findChild<QWidget*>(QStringLiteral("footer")); }

    TNewList list;
};

TEST_F(NewListWidgetTest, HeaderClicksCycleTheSort) {
    list.AddRows(Lines{"a|A|10|", "b|B|9|", "c|C|100|"});
    QSignalSpy clicked(&list, &TNewList::headerClicked);
    clickHeader(2);
    EXPECT_EQ(list.ColumnSortMark(2), TSortMark::Ascending);
    EXPECT_EQ(list.DataLines(), (Lines{"b|B|9|", "a|A|10|", "c|C|100|"}));
    clickHeader(2);
    EXPECT_EQ(list.ColumnSortMark(2), TSortMark::Descending);
    EXPECT_EQ(list.DataLines(), (Lines{"c|C|100|", "a|A|10|", "b|B|9|"}));
    // The third click only takes the mark away. The rows stay in the descending order of the
    // second click and do not return to the order they were added in.
    clickHeader(2);
    EXPECT_EQ(list.ColumnSortMark(2), TSortMark::None);
    EXPECT_EQ(list.DataLines(), (Lines{"c|C|100|", "a|A|10|", "b|B|9|"}));
    EXPECT_EQ(clicked.count(), 3);

    // A column named here ignores the click altogether: no mark appears and headerClicked is not
    // emitted, so the count stays at 3.
    list.SetNoOrderFields({"Code"});
    clickHeader(0);
    EXPECT_EQ(list.ColumnSortMark(0), TSortMark::None);
    EXPECT_EQ(clicked.count(), 3);
    // The hourglass is gone after every click.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Columns of the header-font colour (red) in the footer image: where footer texts are drawn.
std::vector<bool> redColumns(const QImage& image) {
    std::vector<bool> red(image.width(), false);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Loose limits let slightly blended glyph edges count as red, while a pixel halfway to
            // white (255, 128, 128) does not.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) red[x] = true;
        }
    }
    return red;
}

// Looks at the half-open range [from, to) cut to the vector. A section scrolled partly out on the
// left, say from -20 to 80, is searched from 0 to 79; a range wholly outside gives false.
bool anyIn(const std::vector<bool>& v, int from, int to) {
    for (int x = std::max(from, 0); x < std::min<int>(to, v.size()); ++x) {
        if (v[x]) return true;
    }
    return false;
}

TEST_F(NewListWidgetTest, FooterFollowsTheColumnsAndNeverCoversARow) {
    addRows(200);
    QFont big = list.HeaderFont().font;
    big.setPointSize(12);
    big.setBold(true);
    // Pure red makes the footer texts findable by redColumns, as the footer draws with the header
    // font's colour.
    list.SetHeaderFont({big, QColor(255, 0, 0)});
    // Only column 0 has a text; nullopt leaves the footer empty under the others.
    list.SetFooterTextHandler([](int column) -> std::optional<QString> {
        if (column == 0) return Q("累计[200]");
        return std::nullopt;
    });
    list.SetShowFooter(true);
    QApplication::processEvents();

    QWidget* f = footer();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    const QRect vg = list.viewport()->geometry();
    EXPECT_EQ(f->geometry().left(), vg.left());
    EXPECT_EQ(f->geometry().width(), vg.width());
    // QRect::bottom() is the last row inside the rectangle, so the footer starts one pixel below
    // it, with neither gap nor overlap.
    EXPECT_EQ(f->geometry().top(), vg.bottom() + 1);

    QHeaderView* header = list.header();
    // Grabs the footer anew at each call and asks for red under the given logical column and
    // nowhere else under the columns. The positions are read from the header each time, so the
    // check follows a moved section.
    auto textOnlyUnder = [&](int column) {
        const std::vector<bool> red = redColumns(f->grab().toImage());
        for (int c = 0; c < list.ColumnCount(); ++c) {
            const int x = header->sectionViewportPosition(c);
            EXPECT_EQ(anyIn(red, x, x + header->sectionSize(c)), c == column) << "column " << c;
        }
    };
    textOnlyUnder(0);
    // moveSection takes visual places, hence the visualIndex call. The order becomes 1, 2, 0, so
    // column 0 moves from x 0-99 to x 200-299 and its text must move with it.
    header->moveSection(header->visualIndex(0), 2);  // the user drags the column to the end
    QApplication::processEvents();
    textOnlyUnder(0);

    // The last row stands fully above the footer when scrolled to the bottom.
    list.scrollToBottom();
    QApplication::processEvents();
    const QRect last = list.visualRect(list.model()->index(199, 0));
    EXPECT_TRUE(last.isValid());
    EXPECT_LE(last.bottom(), list.viewport()->height() - 1);

    // Both values are read while the footer is shown. After hiding, the viewport must grow by
    // exactly the footer's height, and at once, since no events are processed in between.
    const int footerHeight = f->height();
    const int bottom = list.viewport()->geometry().bottom();
    list.SetShowFooter(false);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(list.viewport()->geometry().bottom(), bottom + footerHeight);
}

// At 200 pixels the 300 pixels of columns cannot fit, so there is something to scroll. Row 2 is
// selected first to show that the arrow keys move the view and leave the selection alone.
TEST_F(NewListWidgetTest, LeftAndRightScrollOneStep) {
    list.resize(200, 200);
    QApplication::processEvents();
    QScrollBar* bar = list.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    addRows(5);
    list.SelectRow(2);
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(&list, Qt::Key_Right);
    // Two steps may already pass the end of the range, so the expected value is capped at the
    // maximum.
    EXPECT_EQ(bar->value(), std::min(2 * bar->singleStep(), bar->maximum()));
    QTest::keyClick(&list, Qt::Key_Left);
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list.SelectedRow(), 2);

    // Scrolled to the end, the last column stands fully in the viewport beside the indicator.
    bar->setValue(bar->maximum());
    QHeaderView* header = list.header();
    // Column 2 ends at 300 in the content, so this holds only if the maximum is 300 minus the
    // viewport width. A range counted from the width including the indicator would leave the
    // column's end cut off.
    EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2),
              list.viewport()->width());
}

TEST_F(NewListWidgetTest, ColumnsThatFitOnlyWithoutTheIndicatorSettleWithTheScrollBarShown) {
    addRows(1);
    // The columns are wider than the viewport beside the indicator strip (12 pixels), not than
    // the list without it.
    const int frame = list.width() - list.contentsRect().width();
    // The inside of the frame is 300 + 6 = 306 pixels wide, of which the 12-pixel indicator leaves
    // 294 for the viewport. Measured against 306 no bar is needed, measured against 294 one is; a
    // layout mixing the two would switch back and forth.
    list.resize(frame + list.header()->length() + 6, 240);
    QApplication::processEvents();
    QScrollBar* bar = list.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Counts viewport resizes, a sign of the layout being redone. It is installed only after the
    // first layout has run, so the resize above is not counted, and it returns false to let the
    // events through.
    struct Resizes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) ++count;
            return false;
        }
    } resizes;
    list.viewport()->installEventFilter(&resizes);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(resizes.count, 0) << "the scroll bar keeps showing and hiding";
    EXPECT_TRUE(bar->isVisible());
    // With the numbers above: 294 = 300 - 6.
    EXPECT_EQ(list.viewport()->width(), list.header()->length() - bar->maximum());
}

TEST_F(NewListWidgetTest, AlternateRowColourAfterThePageStyling) {
    addRows(4);
    const QColor red(255, 0, 0), blue(0, 0, 255), alternate(0xEB, 0xF3, 0xEB);
    const QColor window = QGuiApplication::palette().color(QPalette::Base);
    // Rows 1 and 2 get the same style so that an odd and an even row can be compared. The row
    // stripes are laid over the handler's background but leave its text colour and bold font.
    list.SetCellStyleHandler([&](int row, int, TNewListCellStyle& style) {
        if (row == 1 || row == 2) {
            style.background = red;
            style.textColor = blue;
            style.font.setBold(true);
        }
    });

    TNewListCellStyle s = list.CellStyle(1, 0, false);
    EXPECT_EQ(s.background, alternate);
    EXPECT_EQ(s.textColor, blue);
    EXPECT_TRUE(s.font.bold());
    // Even rows are striped too: row 2 loses the handler's red to the plain base colour.
    EXPECT_EQ(list.CellStyle(2, 0, false).background, window);
    EXPECT_EQ(list.CellStyle(1, 0, true).background, red);  // selected: the handler's stay

    // What is painted follows the same rules.
    auto pixelOfRow = [&](int row) {
        const QRect r = list.visualRect(list.model()->index(row, 1));
        return list.viewport()->grab().toImage().pixelColor(r.right() - 4, r.top() + 2);
    };
    EXPECT_EQ(pixelOfRow(1), alternate);
    EXPECT_EQ(pixelOfRow(0), window);

    // With the stripes off the handler's background stands, and a row it does not touch shows the
    // list colour.
    list.SetChangeLineDrawColor(false);
    EXPECT_EQ(list.CellStyle(1, 0, false).background, red);
    EXPECT_EQ(pixelOfRow(1), red);
    EXPECT_EQ(pixelOfRow(0), list.ListColor());
}

// The Shift click extends from row 2, the last one clicked, and keeps row 0 from before: {0, 2}
// becomes {0, 2, 3, 4}. The selected line is still that of row 0, although row 4 was clicked last.
TEST_F(NewListWidgetTest, SeveralRowsSelectedWithTheMouse) {
    addRows(6);
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(list.GetSelectedLine(), list.DataLines()[0]);
}

TEST_F(NewListWidgetTest, HeaderAndIndicatorTakeTheirPlaces) {
    addRows(3);
    QApplication::processEvents();
    QWidget* indicator = list.findChild<QWidget*>(QStringLiteral("indicator"));
    ASSERT_NE(indicator, nullptr);
    const QRect withAll = list.viewport()->geometry();
    EXPECT_EQ(indicator->geometry().right() + 1, withAll.left());
    EXPECT_EQ(list.header()->geometry().left(), withAll.left());

    list.SetShowIndicator(false);
    // Without header and indicator the viewport must start at the top left corner inside the
    // frame, leaving no reserved strip.
    list.SetShowHeader(false);
    QApplication::processEvents();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(list.header()->isVisible());
    EXPECT_EQ(list.viewport()->geometry().topLeft(), list.contentsRect().topLeft());
}

TEST_F(NewListWidgetTest, RowsFollowTheBodyFont) {
    addRows(3);
    QApplication::processEvents();
    const int before = list.visualRect(list.model()->index(1, 0)).height();
    QFont big = list.ListFont().font;
    // Growth well beyond rounding: 9 points become 22, so the row has to be visibly taller.
    big.setPointSize(big.pointSize() * 2 + 4);
    list.SetListFont({big, Qt::black});
    QApplication::processEvents();
    const QRect row = list.visualRect(list.model()->index(1, 0));
    EXPECT_GT(row.height(), before);
    EXPECT_GE(row.height(), QFontMetrics(big).height());
}

TEST_F(NewListWidgetTest, LooksSavedAndRestoredByColumnName) {
    list.SetColumnVisible(1, false);
    list.setColumnWidth(2, 150);
    // Price goes to the front, giving the visual order price, code, name. The hidden name column
    // still has a place in it.
    list.header()->moveSection(list.header()->visualIndex(2), 0);
    list.SetShowGrid(false);
    list.SetShowIndicator(false);
    list.SetLookStyle(TListLookStyle::UltraFlat);
    list.SetListColor(QColor(250, 250, 200));
    QFont f(QStringLiteral("WenQuanYi Zen Hei"), 14);
    list.SetListFont({f, QColor(0, 0, 128)});
    list.SetHeaderColor(QColor(200, 220, 240));
    list.SetHeaderFont({f, QColor(128, 0, 0)});
    const TNewListLooks saved = list.SaveLooks();

    // Another list with the same columns added in another order, and one more.
    TNewList other;
    // The 60-pixel widths differ from the saved 100, 80 and 150, so a width that was not restored
    // shows up. colNew has no saved look and must not shift the places of the other three.
    other.AddColumn(Q("价格"), 60, QStringLiteral("colPrice"));
    other.AddColumn(Q("新列"), 60, QStringLiteral("colNew"));
    other.AddColumn(Q("代码"), 60, QStringLiteral("colCode"));
    other.AddColumn(Q("名称"), 60, QStringLiteral("colName"));
    other.RestoreLooks(saved);

    EXPECT_FALSE(other.ShowGrid());
    EXPECT_TRUE(other.ShowHeader());
    EXPECT_FALSE(other.ShowIndicator());
    EXPECT_EQ(other.LookStyle(), TListLookStyle::UltraFlat);
    EXPECT_EQ(other.ListColor(), QColor(250, 250, 200));
    EXPECT_EQ(other.ListFont().font.pointSize(), 14);
    EXPECT_EQ(other.ListFont().color, QColor(0, 0, 128));
    EXPECT_EQ(other.HeaderColor(), QColor(200, 220, 240));
    EXPECT_EQ(other.HeaderFont().color, QColor(128, 0, 0));
    const TNewListLooks restored = other.SaveLooks();
    for (const TNewListColumnLook& want : saved.columns) {
        SCOPED_TRACE(want.name.toStdString());
        // Matched by name because the indexes differ: price is column 2 in the first list and
        // column 0 in the second.
        const auto got = std::find_if(restored.columns.begin(), restored.columns.end(),
                                      [&](const auto& c) { return c.name == want.name; });
        ASSERT_NE(got, restored.columns.end());
        EXPECT_EQ(got->visible, want.visible);
        EXPECT_EQ(got->width, want.width);
        EXPECT_EQ(got->position, want.position);
    }
    // The hidden column comes back with its width.
    other.SetColumnVisible(3, true);
    EXPECT_EQ(other.columnWidth(3), 80);
}

}  // namespace

namespace {

// Counts the shows and hides of a widget.
class VisibilityCounter : public QObject {
public:
    // Set back to zero by the test before each stretch it wants to judge.
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) ++changes;
        return false;
    }
};

// Near the sizes where one scroll bar makes the other needed, the layout settles: once the
// events are processed the bars stay as they are (a layout that never settles freezes the
// window).
TEST_F(NewListWidgetTest, ScrollBarsSettleAtEverySize) {
    addRows(8);
    list.SetShowFooter(true);
    VisibilityCounter counter;
    list.verticalScrollBar()->installEventFilter(&counter);
    list.horizontalScrollBar()->installEventFilter(&counter);
    const int contentWidth = list.header()->length();
    // Each bar takes room from the other direction, so the critical sizes lie around the content's
    // 300 pixels: widths 270 to 340 are tried against heights 150 to 258 in steps of 3.
    for (int width = contentWidth - 30; width <= contentWidth + 40; ++width) {
        for (int height = 150; height <= 260; height += 3) {
            list.resize(width, height);
            // Shows and hides in these three passes belong to settling and are discarded; only the
            // five passes after the reset must be quiet.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            counter.changes = 0;
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            ASSERT_EQ(counter.changes, 0) << width << "x" << height;
        }
    }
}

}  // namespace
