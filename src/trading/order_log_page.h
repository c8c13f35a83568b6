#pragma once
// The order-log page (tsSeeOperator, "委托日志"): the client's own order log of a day, decoded.
// A log whose first line names another client is refused.
#include <QDate>
#include <QObject>
#include <functional>

#include "mainform/page_services.h"

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmMain;

class OrderLogPage : public QObject {
    Q_OBJECT

public:
    OrderLogPage(TfrmMain& form, const PageServices& services);

    // The page's refresh: today's log, without a message when there is none.
    void Refresh();
    // "查询": the log of the picked day.
    void BitBtnQueryOrderLogClick();

    std::function<QDate()> today;

    QDateEdit* DateTimePickerOrderLog = nullptr;
    QPushButton* BitBtnQueryOrderLog = nullptr;
    QPlainTextEdit* mmoOrder = nullptr;

private:
    // Reads the day's log into the memo; false (nothing shown) when it is missing or another
    // client's, with `missingMessage` deciding whether a missing log is said.
    void load(const QDate& day, bool missingMessage);

    const PageServices s_;
};
