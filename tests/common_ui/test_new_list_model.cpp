// The list's rows, fields and sorting, without showing it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common_ui/ui_app.h"

namespace {

using Lines = std::vector<std::string>;

// Three columns over five fields: Code, Name (looked up as ContractName), Price are shown;
// Amount and Serial travel with the row.
class NewListModelTest : public ::testing::Test {
protected:
    // The list is a fixture member and a widget, so the application object must exist before the
    // first fixture is constructed.
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        list.AddColumn(Q("代码"));
        list.AddColumn(Q("名称"));
        list.AddColumn(Q("价格"));
        // Numbering gives the columns Tags 1 to 3, so each shows the field at its own position. A
        // field definition reads name, type and an optional lookup name, separated by bars.
        list.NumberColumns();
        list.SetFieldDefs({"Code|ftString", "Name|ftString|ContractName", "Price|ftFloat",
                           "Amount|ftInteger", Gbk("序号|ftString")});
    }

    // Reads through the model, so a test compares what would be displayed and not the stored line.
    QString cell(int row, int column) const {
        return list.model()->index(row, column).data().toString();
    }

    // Every shown cell equals the field of its row's line that its column's Tag names.
    void expectCellsFollowLines() const {
        // A failed ASSERT leaves this helper early, which keeps the loops from indexing lines that
        // have no row. The caller carries on after it.
        ASSERT_EQ(list.model()->rowCount(), static_cast<int>(list.DataLines().size()));
        for (int r = 0; r < list.RowCount(); ++r) {
            for (int c = 0; c < list.ColumnCount(); ++c) {
                // Tags count from 1 and GetField from 0, hence the subtraction. Lines are stored
                // in GBK, so the field is converted before it is compared with the cell. A short
                // line such as "b" yields empty fields for the missing columns.
                const std::string field = GetField(list.DataLines()[r], list.ColumnTag(c) - 1);
                EXPECT_EQ(cell(r, c), QString::fromStdString(GbkToUtf8(field)))
                    << "row " << r << " column " << c;
            }
        }
    }

    // Returns the exception's text so that a test can compare it directly. The fallback text
    // matches no expected message, so an action that fails to throw shows up as a mismatch.
    static std::string what(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(nothing thrown)";
    }

    TNewList list;
};

TEST_F(NewListModelTest, RowOperationsKeepLinesAndCellsInStep) {
    struct Step {
        const char* name;
        std::function<void(TNewList&)> run;
        Lines expected;
    };
    // The steps share one list, and each expected value is the whole content after that step.
    // Adding, removing or reordering a step changes what the following ones must expect.
    const std::vector<Step> steps = {
        {"AddRow", [](TNewList& l) { l.AddRow("a|A|1|"); }, {"a|A|1|"}},
        {"AddRow short line", [](TNewList& l) { l.AddRow("b"); }, {"a|A|1|", "b"}},
        {"InsertRow -5 goes first",
         [](TNewList& l) { l.InsertRow(-5, "c|C|3"); },
         {"c|C|3", "a|A|1|", "b"}},
        {"InsertRow at the count appends",
         [](TNewList& l) { l.InsertRow(3, "d|D|4|"); },
         {"c|C|3", "a|A|1|", "b", "d|D|4|"}},
        {"InsertRow in the middle",
         [](TNewList& l) { l.InsertRow(1, "e|E|5"); },
         {"c|C|3", "e|E|5", "a|A|1|", "b", "d|D|4|"}},
        {"DeleteRow", [](TNewList& l) { l.DeleteRow(0); }, {"e|E|5", "a|A|1|", "b", "d|D|4|"}},
        {"UpdateRow",
         [](TNewList& l) { l.UpdateRow(2, "f|F|6|7|"); },
         {"e|E|5", "a|A|1|", "f|F|6|7|", "d|D|4|"}},
        {"AddRows",
         [](TNewList& l) {
             l.AddRows(Lines{"g|G|8", "h|H|9"});
         },
         {"e|E|5", "a|A|1|", "f|F|6|7|", "d|D|4|", "g|G|8", "h|H|9"}},
        {"DeleteRow last",
         [](TNewList& l) { l.DeleteRow(5); },
         {"e|E|5", "a|A|1|", "f|F|6|7|", "d|D|4|", "g|G|8"}},
        {"ClearRows", [](TNewList& l) { l.ClearRows(); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(list);
        EXPECT_EQ(list.DataLines(), step.expected);
        expectCellsFollowLines();
    }
}

// Rows handed over with room to grow (as rows built by appending have) are kept at their size,
// into an empty list and after rows already there alike.
TEST_F(NewListModelTest, RowsHandedOverAreKeptAtTheirSize) {
    auto roomy = [](const std::vector<std::string>& texts) {
        Lines lines;
        for (const std::string& t : texts) {
            std::string line;
            line.reserve(4096);
            // Assigning into the reserved string keeps its large buffer, and the move below
            // carries that buffer into the vector. A copy there could drop the spare room and
            // leave the test with nothing to check.
            line = t;
            lines.push_back(std::move(line));
        }
        return lines;
    };
    // This row has 7 + 100 + 8 = 115 characters, too long for a string's built-in short buffer,
    // while "a|A|1|" fits into one. The test thus covers both kinds of storage.
    const std::string longRow = "IF2406|" + std::string(100, 'x') + "|3500.2|";
    list.AddRows(roomy({longRow, "a|A|1|"}));
    list.AddRows(roomy({"b|B|2|", longRow}));
    EXPECT_EQ(list.DataLines(), (Lines{longRow, "a|A|1|", "b|B|2|", longRow}));
    // The slack of 16 allows for the built-in buffer of short strings: a line of 6 characters may
    // have a capacity of up to 21. One that kept its reserved 4096 fails.
    for (const std::string& line : list.DataLines())
        EXPECT_LT(line.capacity(), line.size() + 16) << line;
    expectCellsFollowLines();
}

TEST_F(NewListModelTest, ColumnShowsTheFieldItsTagNames) {
    list.AddRow(Gbk("IF2406|沪深|3500.2|5|77|"));
    // After these three calls column 0 shows the third field, column 1 the first and column 2 the
    // second. The row was added before, so cells must follow a Tag that changes later.
    list.SetColumnTag(0, 3);
    list.SetColumnTag(1, 1);
    list.SetColumnTag(2, 2);
    EXPECT_EQ(cell(0, 0), Q("3500.2"));
    EXPECT_EQ(cell(0, 1), Q("IF2406"));
    EXPECT_EQ(cell(0, 2), Q("沪深"));
    // Fields without a column are read by name.
    EXPECT_EQ(list.FieldByName(0, Gbk("序号")).AsString(), "77");
    EXPECT_EQ(list.FieldByName(0, "Amount").AsInteger(), 5);
}

TEST_F(NewListModelTest, FailuresRaiseTheirTextsAndChangeNothing) {
    const Lines start = {"a|A|1|", "b|B|2|"};
    struct Case {
        const char* name;
        std::function<void(TNewList&)> action;
        std::string text;
        int badTag = -1;  // a column Tag set before the action; -1 none
    };
    const std::string tagError = Gbk("列表中每列的序号(Tag)没有设置正确！");
    // The bad Tags 0 and 4 lie just outside the valid range of 1 to 3. Row numbers are likewise
    // tried at -1 and at the row count, and the two ends can raise different texts, as UpdateRow
    // and FieldByName do.
    const std::vector<Case> cases = {
        {"DeleteRow -1", [](TNewList& l) { l.DeleteRow(-1); }, Gbk("输入行序号非法！")},
        {"DeleteRow count", [](TNewList& l) { l.DeleteRow(2); }, Gbk("输入行序号非法！")},
        {"UpdateRow count", [](TNewList& l) { l.UpdateRow(2, "x"); },
         Gbk("修改的行序号大于总行数！")},
        {"UpdateRow -1", [](TNewList& l) { l.UpdateRow(-1, "x"); },
         "List index out of bounds (-1)"},
        {"FieldByName count", [](TNewList& l) { l.FieldByName(2, "Code"); },
         Gbk("输入行号大于总行数！")},
        {"FieldByName -1", [](TNewList& l) { l.FieldByName(-1, "Code"); },
         "List index out of bounds (-1)"},
        {"FieldByName unknown name", [](TNewList& l) { l.FieldByName(0, "Nope"); },
         Gbk("没有找到该列名[Nope]！")},
        {"a lookup name replaces the field name", [](TNewList& l) { l.FieldByName(0, "Name"); },
         Gbk("没有找到该列名[Name]！")},
        {"names are case-sensitive", [](TNewList& l) { l.GetFieldValue("a|A|1|", "code"); },
         Gbk("没有找到该列名[code]！")},
        {"nothing selected", [](TNewList& l) { l.GetSelectedLine(); },
         Gbk("当前没有选择行，请设置列表选项！")},
        {"AddRow Tag 0", [](TNewList& l) { l.AddRow("x|X|9"); }, tagError, 0},
        {"AddRow Tag above the column count", [](TNewList& l) { l.AddRow("x|X|9"); }, tagError, 4},
        {"InsertRow bad Tag", [](TNewList& l) { l.InsertRow(0, "x|X|9"); }, tagError, 0},
        {"InsertRow at the end, bad Tag", [](TNewList& l) { l.InsertRow(9, "x|X|9"); }, tagError,
         4},
        {"AddRows bad Tag",
         [](TNewList& l) {
             // Two lines are passed so that a list which added the first and then failed would be
             // caught by the comparison with start.
             l.AddRows(Lines{"x", "y"});
         },
         tagError, 0},
        {"UpdateRow bad Tag", [](TNewList& l) { l.UpdateRow(0, "x|X|9"); }, tagError, 4},
        {"header click bad Tag", [](TNewList& l) { l.HeaderClick(0); }, tagError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearRows();
        // The previous case may have left a bad Tag, and AddRows would throw on it. The Tags must
        // therefore be renumbered before the rows go in, and the new bad Tag set only after that.
        list.NumberColumns();
        list.AddRows(start);
        if (c.badTag >= 0) list.SetColumnTag(1, c.badTag);
        EXPECT_EQ(what([&] { c.action(list); }), c.text);
        // The lines must be as they were, so an operation has to make its checks before it touches
        // a row.
        EXPECT_EQ(list.DataLines(), start);
        EXPECT_EQ(list.RowCount(), 2);
    }
}

TEST_F(NewListModelTest, SelectionOnAnEmptyListAndTheFirstSelectedRow) {
    EXPECT_EQ(what([&] { list.SelectedRow(); }), Gbk("列表中没有内容！"));
    list.AddRows(Lines{"a|A|1", "b|B|2", "c|C|3", "d|D|4"});
    QItemSelection pick;
    // Row 3 is selected before row 1 on purpose. SelectedRows must still come out in row order,
    // and SelectedRow must give the lowest row and not the one picked first.
    pick.select(list.model()->index(3, 0), list.model()->index(3, 2));
    pick.select(list.model()->index(1, 0), list.model()->index(1, 2));
    list.selectionModel()->select(pick, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(list.GetSelectedLine(), "b|B|2");
}

TEST_F(NewListModelTest, FieldsByLookupName) {
    list.AddRow(Gbk("IF2406|沪深300|3,500.2| 12 |9|"));
    EXPECT_EQ(list.GetFieldValue(list.DataLines()[0], "ContractName"), Gbk("沪深300"));
    EXPECT_EQ(list.GetFieldValue("a|b", "Amount"), "");  // fewer fields: empty
    const TQuonField amount = list.FieldByName(0, "Amount");
    EXPECT_EQ(amount.TypeName, "ftInteger");
    EXPECT_EQ(amount.DataType, 3);
    // The stored field is " 12 ", so the conversion trims the spaces.
    EXPECT_EQ(amount.AsInteger(), 12);
    const TQuonField price = list.FieldByName(0, "Price");
    EXPECT_EQ(price.DataType, 6);
    EXPECT_THROW(price.AsFloat(), FieldConvertError);  // "3,500.2": no thousands separators
    // A field returned earlier stays valid after later lookups.
    const TQuonField code = list.FieldByName(0, "Code");
    // A further lookup and then clearing the rows would spoil a field that pointed into the list
    // or into a shared result. The text of code has to survive both.
    list.FieldByName(0, "Amount");
    list.ClearRows();
    EXPECT_EQ(code.AsString(), "IF2406");
}

TEST(QuonFieldTest, TypeOrdinals) {
    // An unknown name falls back to 1, the ordinal of ftString. Names are matched exactly, so
    // "ftinteger" in lower case, "Integer" without its prefix and the empty name all end there.
    const std::pair<const char*, int> cases[] = {
        {"ftString", 1},    {"ftSmallint", 2},    {"ftInteger", 3},
        {"ftWord", 4},      {"ftBoolean", 5},     {"ftFloat", 6},
        {"ftCurrency", 7},  {"ftDate", 9},        {"ftTime", 10},
        {"ftDateTime", 11}, {"ftWideString", 24}, {"ftLargeint", 25},
        {"ftBCD", 1},       {"ftinteger", 1},     {"", 1},
        {"Integer", 1},
    };
    for (const auto& [name, ordinal] : cases) {
        EXPECT_EQ(TQuonField("1", name).DataType, ordinal) << name;
    }
}

TEST(QuonFieldTest, NumbersFromTheTrimmedDecimalText) {
    struct Case {
        const char* value;
        std::optional<int> integer;  // nullopt: AsInteger throws
        std::optional<double> real;  // nullopt: AsFloat throws
    };
    // Blank text counts as zero. AsInteger does not round: "3500.2" and even "1e3" throw there,
    // though AsFloat reads both. "2147483648" is one above the largest 32-bit int, so it converts
    // only as a real number. The lowest int is written as a subtraction because 2147483648 is no
    // int literal.
    const Case cases[] = {
        {"", 0, 0.0},
        {"   ", 0, 0.0},
        {" 42 ", 42, 42.0},
        {"-7", -7, -7.0},
        {"+3", 3, 3.0},
        {"3500.2", std::nullopt, 3500.2},
        {" -0.25\t", std::nullopt, -0.25},
        {"1e3", std::nullopt, 1000.0},
        {"$1F", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"3,5", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", std::nullopt, 2147483648.0},
        {"-2147483648", -2147483647 - 1, -2147483648.0},
        {"inf", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The type is ftString throughout, which shows that conversion depends on the text and not
        // on the declared type.
        const TQuonField f(c.value, "ftString");
        EXPECT_EQ(f.AsString(), c.value);
        if (c.integer) {
            EXPECT_EQ(f.AsInteger(), *c.integer);
        } else {
            EXPECT_THROW(f.AsInteger(), FieldConvertError);
        }
        if (c.real) {
            EXPECT_DOUBLE_EQ(f.AsFloat(), *c.real);
        } else {
            EXPECT_THROW(f.AsFloat(), FieldConvertError);
        }
    }
}

// ---- Sorting by header click ----

class NewListSortTest : public NewListModelTest {
protected:
    // Collects one field from the stored lines, counting from 0, so column(2) gives the prices in
    // their current row order.
    Lines column(int field) const {
        Lines out;
        for (const std::string& line : list.DataLines()) out.push_back(GetField(line, field));
        return out;
    }
};

TEST_F(NewListSortTest, ThreeStateCycle) {
    // The prices tell the two kinds of order apart: as text they would sort 10, 100, 9, by value
    // 9, 10, 100.
    list.AddRows(Lines{"a|A|10|", "b|B|9|", "c|C|100|"});
    QSignalSpy clicked(&list, &TNewList::headerClicked);
    struct Step {
        TSortMark mark;
        Lines prices;
    };
    // The third click only clears the mark, so the rows stay in descending order, and the fourth
    // starts the cycle again.
    const Step steps[] = {
        {TSortMark::Ascending, {"9", "10", "100"}},
        {TSortMark::Descending, {"100", "10", "9"}},
        {TSortMark::None, {"100", "10", "9"}},  // mark cleared, rows left as they were
        {TSortMark::Ascending, {"9", "10", "100"}},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        list.HeaderClick(2);
        EXPECT_EQ(list.ColumnSortMark(2), step.mark);
        EXPECT_EQ(column(2), step.prices);
        expectCellsFollowLines();
        // The signal comes with every click of the cycle, also with the one that clears the mark
        // without sorting.
        EXPECT_EQ(clicked.count(), n);
        EXPECT_EQ(clicked.last().at(0).toInt(), 2);
    }
    // Sorting another column takes the mark from the first.
    list.HeaderClick(0);
    // The column had no mark, so its cycle begins with ascending, whatever state column 2 was in.
    EXPECT_EQ(list.ColumnSortMark(0), TSortMark::Ascending);
    EXPECT_EQ(list.ColumnSortMark(2), TSortMark::None);
}

TEST_F(NewListSortTest, NumericAndTextualKeysAndTheTotalLine) {
    struct Case {
        const char* name;
        Lines prices;  // field 2 of the rows, in the order added
        Lines ascending;
        Lines descending;
    };
    const std::string total = Gbk("累计[3]");
    // Commas are dropped before a key is read, so "12,5" counts as 125 and comes before 999 and
    // 1000. A single text key turns the whole column to text order, which puts 100 before 9. In
    // GBK 买 is C2 F2 and 卖 is C2 F4, so both follow the ASCII letters and differ in their second
    // byte. The total line is kept out of the order in both directions.
    const Case cases[] = {
        {"numbers by value",
         {"10", "9", "100", "-2.5"},
         {"-2.5", "9", "10", "100"},
         {"100", "10", "9", "-2.5"}},
        {"commas removed before reading",
         {"1,000", "999", "12,5"},
         {"12,5", "999", "1,000"},
         {"1,000", "999", "12,5"}},
        {"one text key makes it textual",
         {"10", "9", "100", "x"},
         {"10", "100", "9", "x"},
         {"x", "9", "100", "10"}},
        {"an empty key is not a number", {"10", "", "9"}, {"", "10", "9"}, {"9", "10", ""}},
        {"GBK text byte-wise",
         {Gbk("卖"), Gbk("买"), "B", "a"},
         {"B", "a", Gbk("买"), Gbk("卖")},
         {Gbk("卖"), Gbk("买"), "a", "B"}},
        {"total line stays last",
         {"5", "1", "3", total},
         {"1", "3", "5", total},
         {"5", "3", "1", total}},
        {"only a total line", {total}, {total}, {total}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearRows();
        // The previous case ended on a descending mark. Without this reset the next click would
        // clear the mark instead of sorting upwards.
        list.ClearSortMarks();
        Lines lines;
        for (size_t i = 0; i < c.prices.size(); ++i)
            lines.push_back("r" + std::to_string(i) + "|n|" + c.prices[i] + "|");
        list.AddRows(lines);
        list.HeaderClick(2);
        EXPECT_EQ(column(2), c.ascending);
        list.HeaderClick(2);
        EXPECT_EQ(column(2), c.descending);
    }
}

// The list orders rows exactly as SortLinesByField does, ties and all.
TEST_F(NewListSortTest, SameOrderAsSortLinesByField) {
    // A fixed seed makes every run use the same rows, since the standard defines the output of
    // mt19937 exactly. A failing round can thus be repeated.
    std::mt19937 rng(20240611);
    const char* texts[] = {"abc", "ab", "", "Z", "1x"};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The two flags use different periods so that they meet in some rounds. Round 3 has both a
        // text key and a total line, round 4 has neither.
        const bool textual = round % 4 == 3;
        const bool withTotal = round % 3 == 0;
        Lines lines;
        const int n = 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            std::string key;
            switch (rng() % 6) {
                case 0:
                    // The cast comes before the subtraction because rng returns an unsigned value,
                    // and subtracting 3 from a small one would wrap. Keys run from -3 to 3.
                    key = std::to_string(static_cast<int>(rng() % 7) - 3);
                    break;
                case 1:
                    // "-0", "0.0" and a plain "0" have the same value but different text, which
                    // produces many ties. The remaining forms mix in commas, exponents and
                    // surrounding spaces, for example "2.5e1" for 25.
                    key = "-0";
                    break;
                case 2:
                    key = "0.0";
                    break;
                case 3:
                    key = std::to_string(rng() % 5) + "," + std::to_string(100 + rng() % 3);
                    break;
                case 4:
                    key = std::to_string(rng() % 4) + ".5e1";
                    break;
                default:
                    key = " " + std::to_string(rng() % 3) + " ";
                    break;
            }
            // One row in the middle is enough to turn the whole column to text order. As n is at
            // least 1, n / 2 is a valid row, also for a single one.
            if (textual && i == n / 2) key = texts[rng() % 5];
            // The running number makes rows with equal keys distinguishable, so a different order
            // among ties shows up in the comparison.
            lines.push_back("id" + std::to_string(i) + "|x|" + key + "|" + std::to_string(i));
        }
        if (withTotal) lines.push_back(Gbk("合计|小计|") + "999|");
        // '2' is the ascending order and needs one click, '1' is descending and needs two.
        for (char order : {'2', '1'}) {
            Lines expected = lines;
            SortLinesByField(expected, 2, '|', order);
            list.ClearRows();
            list.ClearSortMarks();
            list.AddRows(lines);
            list.HeaderClick(2);
            // The second click starts from rows already in ascending order, while expected was
            // sorted straight from the order added. Ties have to come out the same by either way.
            if (order == '1') list.HeaderClick(2);
            EXPECT_EQ(list.DataLines(), expected) << "order " << order;
        }
    }
}

TEST_F(NewListSortTest, NoOrderFieldsDoNotSort) {
    const Lines start = {"b|B|2", "a|A|1"};
    list.AddRows(start);
    QSignalSpy clicked(&list, &TNewList::headerClicked);
    list.SetNoOrderFields({"Code", "ContractName"});
    // For a barred column the click has no effect at all: no sorting, no mark and no signal.
    list.HeaderClick(0);
    list.HeaderClick(1);  // found by its lookup name
    EXPECT_EQ(list.DataLines(), start);
    EXPECT_EQ(list.ColumnSortMark(0), TSortMark::None);
    EXPECT_EQ(list.ColumnSortMark(1), TSortMark::None);
    EXPECT_EQ(clicked.count(), 0);

    // The new names replace the earlier ones, so ContractName is no longer barred and column 1
    // sorts again.
    list.SetNoOrderFields({"Name"});  // the field name does not count when a lookup name is set
    list.HeaderClick(1);
    EXPECT_EQ(list.DataLines(), (Lines{"a|A|1", "b|B|2"}));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(NewListSortTest, SortingLosesTheSelection) {
    list.AddRows(Lines{"b|B|2", "a|A|1", "c|C|3"});
    // The chosen row, "a|A|1", moves to row 0 in the sort. The selection neither follows it nor
    // stays on row 1, so a caller that needs it must select again after a header click.
    list.SelectRow(1);
    ASSERT_EQ(list.SelectedRow(), 1);
    list.HeaderClick(0);
    EXPECT_TRUE(list.SelectedRows().empty());
}

// Row keys travel with their rows: through sorting, inserts and deletes around them; rows added
// without one have none, and clearing takes them all.
TEST_F(NewListSortTest, RowKeysStayWithTheirRows) {
    list.AddRows(Lines{"c|C|30|", "a|A|10|"}, {7, 3});
    list.AddRows(Lines{"b|B|20|"});  // no key
    list.AddRows(Lines{"d|D|5|"}, {9});
    const auto keyOf = [&](const std::string& code) {
        for (int r = 0; r < list.RowCount(); ++r)
            if (GetField(list.DataLines()[r], 0) == code) return list.RowKey(r);
        return TNewList::kNoRowKey - 1;
    };
    const auto expectKeys = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(keyOf("a"), 3u);
        EXPECT_EQ(keyOf("b"), TNewList::kNoRowKey);
        EXPECT_EQ(keyOf("c"), 7u);
        EXPECT_EQ(keyOf("d"), 9u);
    };
    expectKeys("added");
    list.HeaderClick(2);  // by price
    EXPECT_EQ(column(0), (Lines{"d", "a", "b", "c"}));
    expectKeys("sorted");
    list.InsertRow(1, "e|E|1|");
    list.DeleteRow(0);
    ASSERT_EQ(column(0), (Lines{"e", "a", "b", "c"}));
    list.UpdateRow(1, "a|A|11|");
    EXPECT_EQ(list.RowKey(0), TNewList::kNoRowKey);
    EXPECT_EQ(keyOf("d"), TNewList::kNoRowKey - 1) << "deleted";
    EXPECT_EQ(keyOf("a"), 3u);
    EXPECT_EQ(keyOf("c"), 7u);
    EXPECT_EQ(list.RowKey(list.RowCount()), TNewList::kNoRowKey);
    EXPECT_THROW(list.AddRows(Lines{"f|F|1|", "g|G|1|"}, {1}), ListError);
    list.ClearRows();
    list.AddRows(Lines{"h|H|1|"});
    EXPECT_EQ(list.RowKey(0), TNewList::kNoRowKey);
}

}  // namespace
