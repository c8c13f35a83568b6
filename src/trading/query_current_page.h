#pragma once
// The fund-flow page (TabsCurrent, "查流水F8"): the client's deposits, withdrawals and transfers
// between two dates from 5304, paged forward from the last record.
#include <QDate>
#include <QObject>
#include <functional>
#include <string>

#include "mainform/page_services.h"

struct Answer;
class IniFile;
class QDateEdit;
class QPushButton;
class TNewList;
class TfrmMain;
class RequestBody;

class QueryCurrentPage : public QObject {
    Q_OBJECT

public:
    QueryCurrentPage(TfrmMain& form, const PageServices& services);

    // First page (not throttled).
    void QueryCurrents();
    void BtnQueryCurrentClick();
    // Down (40) or Page Down (34) on the last row: the next page.
    void dxTreeListQueryCurrentKeyDown(int key);
    void Answer5304(const Answer& answer);

    std::string LastCurrentPosition;
    std::string sQueryMode = "0";  // "2006" servers: "0" all flows, "1" fund flows only

    std::function<QDate()> today;

    QDateEdit* DateTimeQueryCurrentStart = nullptr;
    QDateEdit* DateTimeQueryCurrentEnd = nullptr;
    QPushButton* BtnQueryCurrent = nullptr;
    TNewList* dxTreeListQueryCurrent = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    RequestBody body(bool firstPage) const;

    TfrmMain& form_;
    const PageServices s_;
};
