#pragma once
// Small helpers shared by the query pages and the holdings page: the history range with its
// warning, the lists' columns, the day numbers of the date pickers and label colours.
#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "common/ui/date_box.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/query_rules.h"

namespace query_support {

// The date range of a history query against today; a refusal shows its warning. `tooLong` is
// the page's own wording of the 30-day limit.
inline bool PassHistoryRange(MessageService& messages, const QDate& start, const QDate& end,
                             const QDate& today, const char* tooLong) {
    const char* refusal = nullptr;
    switch (CheckHistoryRange(start.toJulianDay(), end.toJulianDay(), today.toJulianDay())) {
        case HistoryRangeCheck::StartAfterToday:
            refusal = "历史查询起始日期不能大于当前日期！";
            break;
        case HistoryRangeCheck::EndBeforeStart:
            refusal = "历史查询结束日期不能小于起始日期！";
            break;
        case HistoryRangeCheck::TooLong:
            refusal = tooLong;
            break;
        case HistoryRangeCheck::Ok:
            return true;
    }
    MsgBoxCentered(messages, U(refusal), MessageKind::Warning);
    return false;
}

// The first selected row; -1 when the list is empty or nothing is selected.
// The field of a row by name; empty when the list has no such field.
inline std::string RowField(const TNewList& list, int row, std::string_view name) {
    try {
        return list.FieldByName(row, name).AsString();
    } catch (const std::exception&) {
        return {};
    }
}

inline int SelectedRowOf(const TNewList& list) {
    const std::vector<int> rows = list.SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

struct ColumnSpec {
    const char* caption;  // UTF-8; empty: a hidden column
    int width;
};

// One column per field, in field order, so that each column's Tag names its field; columns are
// named <list>Column<tag> (the names the saved looks use).
inline void AddColumns(TNewList& list, const std::vector<ColumnSpec>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& c = columns[i];
        const int column =
            list.AddColumn(U(c.caption), c.width,
                           list.objectName() + QStringLiteral("Column") + QString::number(i + 1));
        list.SetColumnTag(column, static_cast<int>(i) + 1);
        if (!*c.caption) list.SetColumnVisible(column, false);
    }
}

// YYYYMMDD of a date.
inline std::string DateText(const QDate& d) {
    return d.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// The panel of the order and fill query pages: the filters' line and, below it, the history
// line that shows only while the history box is ticked.
struct QueryPanel {
    static constexpr int kHeight = 30;
    static constexpr int kHistoryHeight = 50;
    QFrame* frame = nullptr;
    QHBoxLayout* filters = nullptr;
    QHBoxLayout* historyLine = nullptr;
};
inline QueryPanel MakeQueryPanel(QWidget* page, const char* name) {
    QueryPanel p;
    p.frame = new QFrame(page);
    p.frame->setObjectName(QString::fromLatin1(name));
    p.frame->setFixedHeight(QueryPanel::kHeight);
    auto* rows = new QVBoxLayout(p.frame);
    rows->setContentsMargins(2, 0, 2, 0);
    rows->setSpacing(0);
    p.filters = new QHBoxLayout;
    p.historyLine = new QHBoxLayout;
    rows->addLayout(p.filters);
    rows->addLayout(p.historyLine);
    return p;
}

// The history line: 起始日期 and 终止日期 with their date boxes and 查询, named after the page
// ("lblQuery<part>Start", "DateTimeQuery<part>Start", ...), hidden at first.
struct HistoryLine {
    QLabel* startCaption = nullptr;
    QDateEdit* start = nullptr;
    QLabel* endCaption = nullptr;
    QDateEdit* end = nullptr;
    QPushButton* button = nullptr;
    std::vector<QWidget*> widgets() const { return {startCaption, start, endCaption, end, button}; }
};
inline HistoryLine AddHistoryLine(const QueryPanel& panel, const char* part,
                                  const char* buttonName) {
    QWidget* parent = panel.frame;
    const QString query = QStringLiteral("Query") + QString::fromLatin1(part);
    HistoryLine h;
    h.startCaption = new QLabel(U("起始日期"), parent);
    h.startCaption->setObjectName(QStringLiteral("lbl") + query + QStringLiteral("Start"));
    h.start = new DateBox(parent);
    h.start->setObjectName(QStringLiteral("DateTime") + query + QStringLiteral("Start"));
    h.endCaption = new QLabel(U("终止日期"), parent);
    h.endCaption->setObjectName(QStringLiteral("lbl") + query + QStringLiteral("End"));
    h.end = new DateBox(parent);
    h.end->setObjectName(QStringLiteral("DateTime") + query + QStringLiteral("End"));
    h.button = new QPushButton(U("查询"), parent);
    h.button->setObjectName(QString::fromLatin1(buttonName));
    for (QDateEdit* d : {h.start, h.end}) {
        d->setCalendarPopup(true);
    }
    for (QWidget* w : h.widgets()) {
        panel.historyLine->addWidget(w);
        w->hide();
    }
    panel.historyLine->addStretch(1);
    return h;
}
// The history box changed: the panel grows and shows the line, both dates on yesterday and the
// start date focused; or it shrinks and hides the line.
inline void ShowHistoryLine(QFrame* panel, const HistoryLine& h, bool on, const QDate& yesterday) {
    panel->setFixedHeight(on ? QueryPanel::kHistoryHeight : QueryPanel::kHeight);
    for (QWidget* w : h.widgets()) w->setVisible(on);
    if (!on) return;
    h.start->setDate(yesterday);
    h.end->setDate(yesterday);
    h.start->setFocus();
}

inline QColor ColourOf(TextColour c) {
    switch (c) {
        case TextColour::Red:
            return Qt::red;
        case TextColour::Blue:
            return Qt::blue;
        case TextColour::Green:
            return QColor(0, 128, 0);
        case TextColour::Black:
            return Qt::black;
        case TextColour::Maroon:
            return QColor(128, 0, 0);
        default:
            return {};
    }
}

inline void SetLabelColour(QLabel* label, TextColour c) {
    const QColor colour = ColourOf(c);
    if (!label || !colour.isValid()) return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace query_support
