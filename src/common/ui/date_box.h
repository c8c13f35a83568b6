#pragma once
// A date box that takes a whole date typed over it. Qt's own date edit fills the year section
// from the current year as soon as one digit is typed over a selected text, so "2026-12-24"
// typed after Ctrl+A in 2027 becomes 2027-12-24. While the whole text is selected, a typed digit
// starts a date of its own: the characters typed are shown as they are and become the date once
// they make one ("2026-12-24", "2026-1-5", "20261224"), at Enter or when the box loses the
// focus; an incomplete or impossible date then gives way to the date shown before. Everything
// else (the arrows, the sections, the calendar) is the date edit's own.
#include <QDateEdit>

class DateBox : public QDateEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date `typed` names, or an invalid date: four year digits, a month and a day, apart by
    // '-', '/' or '.', or eight digits in a row.
    static QDate DateOfTyped(const QString& typed);

    bool typing() const { return !typed_.isEmpty(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    bool wholeTextSelected() const;
    void showTyped(const QString& typed);
    // Takes the typed date when it is one (and `take`), else shows the date of before; typing
    // ends.
    void finish(bool take = true);

    QString typed_;
};
