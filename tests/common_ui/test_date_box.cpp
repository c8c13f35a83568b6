// The date box: a date typed over the whole text becomes the date, whatever year it names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "common/ui/date_box.h"
#include "common_ui/ui_app.h"

namespace {

struct Typed {
    const char* keys;  // typed after Ctrl+A; '\n' is Enter, '\b' Backspace, '\x1b' Escape
    int yearsBack;     // the year of the expected date, counted back from the box's year
    int month, day;    // 0: the box keeps its date
};

class DateBoxTyping : public ::testing::TestWithParam<Typed> {};

// The box shows today, as the query pages' boxes do: Qt's own date edit takes the year of a date
// typed over it from the current year.
TEST_P(DateBoxTyping, TypedOverTheSelectedTextGivesTheDateTyped) {
    UiApp();
    const Typed& t = GetParam();
    const QDate shown = QDate::currentDate();
    QWidget window;
    DateBox box(&window);
    QLineEdit next(&window);
    box.setDate(shown);
    window.show();
    QApplication::setActiveWindow(&window);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QString keys = QString::fromLatin1(t.keys);
    keys.replace(QStringLiteral("YYYY"), QString::number(shown.year() - t.yearsBack));
    for (QChar c : keys) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(&box, Qt::Key_Return);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(&box, Qt::Key_Backspace);
        else if (c == QLatin1Char('\x1b'))
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            QTest::keyClicks(&box, QString(c));
    }
    next.setFocus();  // the trader moves on
    ASSERT_FALSE(box.hasFocus());
    const QDate want = t.month == 0 ? shown : QDate(shown.year() - t.yearsBack, t.month, t.day);
    EXPECT_EQ(box.date(), want) << t.keys;
    EXPECT_EQ(box.text(), want.toString(QStringLiteral("yyyy-MM-dd"))) << t.keys;
}

INSTANTIATE_TEST_SUITE_P(
    DateBox, DateBoxTyping,
    ::testing::Values(Typed{"YYYY-12-24", 1, 12, 24},       // last year's December
                      Typed{"YYYY-06-05", 2, 6, 5},         // two years back
                      Typed{"YYYY-02-28", 20, 2, 28},       // far back
                      Typed{"YYYY0301", 1, 3, 1},           // digits only
                      Typed{"YYYY-1-5\n", 1, 1, 5},         // one-digit month and day, Enter
                      Typed{"YYYY/7/9", 3, 7, 9},           // slashes, taken as the focus goes
                      Typed{"YYYY-11\b2-24", 1, 12, 24},    // mended while typing
                      Typed{"YYYY-02-30", 1, 0, 0},         // no such day: the date of before
                      Typed{"YYYY-1", 1, 0, 0},             // unfinished
                      Typed{"YYYY-12-2\x1b", 1, 0, 0}));    // Escape

TEST(DateBox, ReadsTypedDates) {
    EXPECT_EQ(DateBox::DateOfTyped(QStringLiteral("2026-12-24")), QDate(2026, 12, 24));
    EXPECT_EQ(DateBox::DateOfTyped(QStringLiteral("2024.2.29")), QDate(2024, 2, 29));
    EXPECT_FALSE(DateBox::DateOfTyped(QStringLiteral("2025.2.29")).isValid());
    EXPECT_FALSE(DateBox::DateOfTyped(QStringLiteral("2026-12/24")).isValid());
    EXPECT_FALSE(DateBox::DateOfTyped(QStringLiteral("26-12-24")).isValid());
    EXPECT_FALSE(DateBox::DateOfTyped(QString()).isValid());
}

// Without the whole text selected the box keeps the date edit's own keys: Up steps the section.
TEST(DateBox, KeepsTheSectionKeys) {
    UiApp();
    DateBox box;
    box.setDate(QDate(2026, 12, 24));
    box.show();
    box.setFocus();
    box.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.date(), QDate(2026, 12, 25));
    EXPECT_FALSE(box.typing());
}

}  // namespace
