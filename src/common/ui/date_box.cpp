/*
 * Lets the user type a whole date over the selected text of a date edit. A digit pressed while the
 * whole text is selected starts it; keyPressEvent then collects characters in typed_, and
 * showTyped mirrors them in the line edit. finish ends the typing by setting the parsed date or
 * showing the old one again. Meanwhile validate reports the partial text as intermediate.
 */
#include "common/ui/date_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

// The \2 asks for the same separator twice: "2007-5-9" and "20070509" both give 9 May 2007, while
// "2007-5/9" gives a null date. "20070231" matches but yields an invalid QDate, so callers check
// isValid.
QDate DateBox::DateOfTyped(const QString& typed) {
    static const QRegularExpression apart(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression together(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = apart.match(typed);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    m = together.match(typed);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

bool DateBox::wholeTextSelected() const {
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() && edit->selectedText() == edit->text();
}

void DateBox::showTyped(const QString& typed) {
    typed_ = typed;
    lineEdit()->setText(typed);
    lineEdit()->setCursorPosition(typed.size());
}

void DateBox::finish(bool take) {
    if (typed_.isEmpty()) return;
    const QDate date = take ? DateOfTyped(typed_) : QDate();
    const QDate before = this->date();
    // Cleared before the box changes, because validate treats text equal to typed_ as unfinished.
    typed_.clear();
    // An unchanged date also takes the path below, which rewrites "2007/5/9" in the display format
    // as "2007-05-09".
    if (date.isValid() && date >= minimumDate() && date <= maximumDate() && date != before) {
        setDate(date);
        return;
    }
    // The box shows its date again.
    lineEdit()->setText(textFromDateTime(QDateTime(before, QTime())));
}

void DateBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool digit = text.size() == 1 && text[0].isDigit();
    const bool separator = text == QLatin1String("-") || text == QLatin1String("/") ||
                           text == QLatin1String(".");
    if (plain && digit && !typing() && wholeTextSelected()) {
        showTyped(text);
        return;
    }
    if (typing()) {
        if (plain && (digit || separator) && typed_.size() < 10) {
            showTyped(typed_ + text);
            // A date that no further character can lengthen is taken at once.
            static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
            // "2007-5-1" has eight characters but not eight digits, so it waits: a further 2 would
            // make it "2007-5-12".
            const bool full = typed_.size() == 10 || eightDigits.match(typed_).hasMatch();
            if (full && DateOfTyped(typed_).isValid()) finish();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            // Removing the only character would leave nothing typed, so the old date returns
            // instead.
            if (typed_.size() == 1)
                finish(false);
            else
                showTyped(typed_.chopped(1));
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            finish(false);
            return;
        }
        // Any other key takes the date typed first (Enter, Tab, the arrows...).
        finish();
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event) {
    // Runs first, so the base class handles the focus loss with the typed date already taken or
    // dropped.
    finish();
    QDateEdit::focusOutEvent(event);
}

QValidator::State DateBox::validate(QString& input, int& pos) const {
    // What is being typed stays as it is until it is taken.
    if (typing() && input == typed_) return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}
