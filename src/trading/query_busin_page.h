#pragma once
// The fill query page (TabsQueryReal, "查成交F6"): the client's fills of today or of a date range
// of at most 30 days from 5302, each fill or summed by order, by price or by contract, paged by
// the last record's position, with the footer total and the fee column by ShowFee.
#include <QDate>
#include <QObject>
#include <functional>
#include <string>

#include "mainform/page_services.h"

struct Answer;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNewList;
class TfrmMain;
class RequestBody;

class QueryBusinPage : public QObject {
    Q_OBJECT

public:
    QueryBusinPage(TfrmMain& form, const PageServices& services);

    // First page (not throttled).
    void QueryBusins();
    void BtnQueryBusinClick();
    void chkboxRealHisClick();
    void rbtnBusinDetailClick();
    // Down (40) or Page Down (34) on the last row: the next page. True when the key was taken.
    bool dxTreeListQueryBusinKeyDown(int key);
    void Answer5302(const Answer& answer);

    // "0" each fill, "1" by order, "2" by price, "3" by contract.
    std::string SummaryMode() const;

    std::string LastBusinPosition;
    long long TotalBusinAmount = 0;
    bool ShowTotal = true;

    std::function<QDate()> today;

    QFrame* pnlQueryBusin = nullptr;
    QLineEdit* EdtQueryBusinCode = nullptr;
    QComboBox* CboQueryBusinClientId = nullptr;
    QCheckBox* chkboxRealHis = nullptr;
    QRadioButton* rbtnBusinDetail = nullptr;
    QRadioButton* rbtnBusinEntrust = nullptr;
    QRadioButton* rbtnBusinPrice = nullptr;
    QRadioButton* rbtncode = nullptr;
    QLabel* lblQueryBusinStart = nullptr;
    QLabel* lblQueryBusinEnd = nullptr;
    QDateEdit* DateTimeQueryBusinStart = nullptr;
    QDateEdit* DateTimeQueryBusinEnd = nullptr;
    QPushButton* BtnQueryBusin = nullptr;
    TNewList* dxTreeListQueryBusin = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    RequestBody body(bool firstPage) const;
    bool history() const;

    TfrmMain& form_;
    const PageServices s_;
};
