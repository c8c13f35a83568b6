// The look dialog: filled from the list, every change applied to it at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "common/ui/tree_list_setup.h"
#include "common_ui/ui_app.h"

namespace {

// Opens the look dialog on a small list, works its controls as a user would and reads the result
// from the list itself. The dialog takes its starting state from the list when it is made, so a
// test prepares the list before calling open(). Colour and font choosers are replaced by
// callbacks, which keeps real chooser windows from blocking the run: the test sets the next
// answer, clicks a panel, then looks at the list and at what the chooser was offered. The last
// tests cover placement and the modal call.
class TreeListSetUpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        list.AddColumn(Q("代码"), 90, QStringLiteral("colCode"));
        list.AddColumn(Q("名称"), 80, QStringLiteral("colName"));
        list.AddColumn(Q("价格"), 70, QStringLiteral("colPrice"));
        list.NumberColumns();
        list.AddRows(std::vector<std::string>{"a|A|1", "b|B|2"});
    }

    // A dialog whose colour and font choosers answer from `nextColor` / `nextFont`.
    std::unique_ptr<TfrmTreeListSetUp> open() {
        auto dialog = std::make_unique<TfrmTreeListSetUp>(&list);
        dialog->SetColorPicker([this](QWidget*, const QColor& initial) {
            pickerInitialColor = initial;
            return nextColor;
        });
        dialog->SetFontPicker([this](QWidget*, const TListFont& initial) {
            pickerInitialFont = initial;
            return nextFont;
        });
        dialog->show();
        return dialog;
    }

    static QListWidget* listBox(QWidget* dialog, const char* name) {
        return dialog->findChild<QListWidget*>(QString::fromLatin1(name));
    }
    // ASSERT_NE returns from this helper only, so a missing panel fails the test without stopping
    // it.
    static void clickPanel(QWidget* dialog, const char* name) {
        QWidget* panel = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr) << name;
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
    }
    // Setting the state on the item raises the list widget's itemChanged signal, as a click on the
    // box does.
    static void setChecked(QListWidget* box, int line, bool on) {
        box->item(line)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    TNewList list;
    std::optional<QColor> nextColor;
    std::optional<TListFont> nextFont;
    QColor pickerInitialColor;
    TListFont pickerInitialFont;
};

TEST_F(TreeListSetUpTest, FilledFromTheList) {
    list.header()->moveSection(list.header()->visualIndex(2), 0);
    list.SetColumnVisible(1, false);
    list.SetShowGrid(false);
    list.SetLookStyle(TListLookStyle::Flat);
    list.SetHeaderColor(QColor(10, 20, 30));

    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), Q("外观自定义"));
    QListWidget* columns = listBox(dialog.get(), "CheckListBoxColumn");
    ASSERT_EQ(columns->count(), 3);
    const char* lines[] = {"1 价格", "2 代码", "3 名称"};
    const Qt::CheckState checks[] = {Qt::Checked, Qt::Checked, Qt::Unchecked};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(columns->item(i)->text(), Q(lines[i]));
        EXPECT_EQ(columns->item(i)->checkState(), checks[i]);
    }
    QListWidget* other = listBox(dialog.get(), "CheckListBoxOther");
    ASSERT_EQ(other->count(), 3);
    EXPECT_EQ(other->item(0)->text(), Q("1显示表格"));
    // The three lines stand for grid, header and indicator in that order; only the grid was turned
    // off above.
    EXPECT_EQ(other->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(other->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(other->item(2)->checkState(), Qt::Checked);
    auto* flat = dialog->findChild<QRadioButton*>(QStringLiteral("RadioLookAndFeel1"));
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->isChecked());
    EXPECT_EQ(flat->text(), Q("扁平"));
    QWidget* headerPanel = dialog->findChild<QWidget*>(QStringLiteral("PnlHeaderColor"));
    // The panel displays the colour as its palette's Window role, which is where the tests read
    // it.
    EXPECT_EQ(headerPanel->palette().color(QPalette::Window), QColor(10, 20, 30));
    auto* fontCaption = dialog->findChild<QLabel*>(QStringLiteral("pnlFontCaption"));
    ASSERT_NE(fontCaption, nullptr);
    EXPECT_EQ(fontCaption->text(), Q("字体"));
}

TEST_F(TreeListSetUpTest, ColumnChecksApplyAtOnce) {
    auto dialog = open();
    QListWidget* columns = listBox(dialog.get(), "CheckListBoxColumn");
    // No column was moved here, so line i is also logical column i. Hiding all of them is allowed,
    // even the last one.
    for (int i = 0; i < 3; ++i) setChecked(columns, i, false);
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(list.ColumnVisible(c));

    setChecked(columns, 1, true);
    EXPECT_TRUE(list.ColumnVisible(1));
    EXPECT_EQ(list.header()->visualIndex(1), 1);  // at its old place
    // Qt reports a width of 0 for a hidden section, so 80 shows that the old width came back with
    // the column.
    EXPECT_EQ(list.columnWidth(1), 80);
    EXPECT_FALSE(list.ColumnVisible(0));
}

TEST_F(TreeListSetUpTest, OtherLinesAndStyleApplyAtOnce) {
    auto dialog = open();
    QListWidget* other = listBox(dialog.get(), "CheckListBoxOther");
    setChecked(other, 0, false);
    EXPECT_FALSE(list.ShowGrid());
    setChecked(other, 1, false);
    EXPECT_FALSE(list.ShowHeader());
    setChecked(other, 2, false);
    EXPECT_FALSE(list.ShowIndicator());
    setChecked(other, 1, true);
    EXPECT_TRUE(list.ShowHeader());

    const TListLookStyle styles[] = {TListLookStyle::Standard, TListLookStyle::Flat,
                                     TListLookStyle::UltraFlat};
    // Each click in this order picks a button other than the one before it, so each must bring
    // about a change.
    for (int i : {2, 0, 1}) {
        auto* radio = dialog->findChild<QRadioButton*>(QStringLiteral("RadioLookAndFeel%1").arg(i));
        // A radio button reacts only on its indicator and text, not across its full width, so the
        // click goes near the left edge instead of the centre.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
        EXPECT_EQ(list.LookStyle(), styles[i]) << i;
    }
}

TEST_F(TreeListSetUpTest, ColoursAndFontsChosenOrCancelled) {
    auto dialog = open();
    const QColor bodyBefore = list.ListColor();
    // Copies taken before any click, to compare with after the list has changed.
    const TListFont headerBefore = list.HeaderFont();

    nextColor.reset();  // the user cancels
    clickPanel(dialog.get(), "pnlColor");
    // The chooser must open on the list's current colour, even when the user then cancels.
    EXPECT_EQ(pickerInitialColor, bodyBefore);
    EXPECT_EQ(list.ListColor(), bodyBefore);
    nextFont.reset();
    clickPanel(dialog.get(), "PnlHeaderFont");
    EXPECT_EQ(list.HeaderFont().font, headerBefore.font);

    nextColor = QColor(255, 255, 210);
    clickPanel(dialog.get(), "pnlColor");
    EXPECT_EQ(list.ListColor(), QColor(255, 255, 210));
    // The panel has to follow the choice as well, not just the list.
    EXPECT_EQ(
        dialog->findChild<QWidget*>(QStringLiteral("pnlColor"))->palette().color(QPalette::Window),
        QColor(255, 255, 210));
    nextColor = QColor(0, 64, 128);
    clickPanel(dialog.get(), "PnlHeaderColor");
    EXPECT_EQ(list.HeaderColor(), QColor(0, 64, 128));
    // Header and body colours are separate: choosing the header's leaves the body's as it was.
    EXPECT_EQ(list.ListColor(), QColor(255, 255, 210));

    QFont big(QStringLiteral("WenQuanYi Zen Hei"), 15);
    nextFont = TListFont{big, QColor(200, 0, 0)};
    clickPanel(dialog.get(), "pnlFont");
    EXPECT_EQ(list.ListFont().font.pointSize(), 15);
    EXPECT_EQ(list.ListFont().color, QColor(200, 0, 0));
    auto* caption = dialog->findChild<QLabel*>(QStringLiteral("pnlFontCaption"));
    EXPECT_EQ(caption->font().pointSize(), 15);
    nextFont = TListFont{big, QColor(0, 0, 200)};
    clickPanel(dialog.get(), "PnlHeaderFont");
    // By now the body font is red, so finding the old header colour here shows that this panel
    // offers the header's own font and not the one chosen last.
    EXPECT_EQ(pickerInitialFont.color, headerBefore.color);
    EXPECT_EQ(list.HeaderFont().color, QColor(0, 0, 200));
}

TEST_F(TreeListSetUpTest, ASecondDialogShowsWhatTheFirstLeftAndTheLooksPersist) {
    {
        // The block destroys the first dialog before the second is made, so what the second shows
        // can only have come from the list.
        auto first = open();
        setChecked(listBox(first.get(), "CheckListBoxColumn"), 2, false);
        setChecked(listBox(first.get(), "CheckListBoxOther"), 0, false);
        nextColor = QColor(1, 2, 3);
        clickPanel(first.get(), "PnlHeaderColor");
    }
    auto second = open();
    EXPECT_EQ(listBox(second.get(), "CheckListBoxColumn")->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(listBox(second.get(), "CheckListBoxOther")->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(second->findChild<QWidget*>(QStringLiteral("PnlHeaderColor"))
                  ->palette()
                  .color(QPalette::Window),
              QColor(1, 2, 3));

    // What the main window keeps and gives back at the next start.
    TNewList next;
    next.AddColumn(Q("代码"), 90, QStringLiteral("colCode"));
    next.AddColumn(Q("名称"), 80, QStringLiteral("colName"));
    next.AddColumn(Q("价格"), 70, QStringLiteral("colPrice"));
    // A fresh list with the same column names takes over the looks, so the dialog's changes
    // survive without the dialog or the first list.
    next.RestoreLooks(list.SaveLooks());
    EXPECT_FALSE(next.ShowGrid());
    EXPECT_FALSE(next.ColumnVisible(2));
    EXPECT_EQ(next.HeaderColor(), QColor(1, 2, 3));
}

// Pure arithmetic on rectangles, so no QApplication is needed.
TEST(TreeListSetUpPlaceTest, OverTheMiddleOfTheMainWindow) {
    struct Case {
        QRect main;
        QSize dialog;
        QPoint expected;
    };
    // The expected point is the centred one less 4 in both directions. First case: 100 + (800 -
    // 500) / 2 - 4 = 246 and 50 + (600 - 440) / 2 - 4 = 126. In the third the dialog is larger
    // than the window: (300 - 501) / 2 is cut to -100, giving -104, where rounding down would give
    // -105. A negative place is kept, not moved to 0.
    const Case cases[] = {
        {{100, 50, 800, 600}, {500, 440}, {246, 126}},
        {{100, 50, 801, 601}, {500, 440}, {246, 126}},  // halves cut to whole numbers
        {{0, 0, 300, 200}, {501, 441}, {-104, -124}},   // cut towards zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TfrmTreeListSetUp::PlaceOver(c.main, c.dialog), c.expected);
    }
}

TEST(ShowTreeListSetUpTest, ModalOverTheMainWindowAndFreedAfter) {
    // There is no fixture here to make the application, and it must exist before the first widget.
    UiApp();
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 900, 700);
    // Owned by mainWindow as its child, so it is not deleted here.
    auto* list = new TNewList(&mainWindow);
    list->AddColumn(Q("代码"));
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));

    QString title;
    QPoint place;
    QSize size;
    bool stayOnTop = false;
    // ShowTreeListSetUp returns only once the dialog is closed, so the checks inside it are queued
    // beforehand and run from its event loop. The locals captured by reference are still alive
    // then.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->windowTitle();
        place = modal->pos();
        size = modal->size();
        stayOnTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Comes last because closing ends the modal call and the dialog is freed; whatever is
        // needed from it has been copied by now.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    TreeListSetUpOptions options;
    options.stayOnTop = true;
    ShowTreeListSetUp(*list, options);
    EXPECT_EQ(title, Q("外观自定义"));
    EXPECT_TRUE(stayOnTop);
    EXPECT_EQ(place, TfrmTreeListSetUp::PlaceOver(mainWindow.frameGeometry(), size));
    // A dialog merely hidden would still be found among the window's children.
    EXPECT_EQ(mainWindow.findChild<TfrmTreeListSetUp*>(), nullptr);
}

}  // namespace
