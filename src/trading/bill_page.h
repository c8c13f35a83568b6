#pragma once
// The bill page (帐单, TabSClientReport) with its day and month sub-pages, and the bills' answers:
// a bill is asked page by page (5306) until its last page, shown filtered and kept in the client's
// print file (最近帐单.PRN, 最近月帐单.PRN); the day bill is confirmed with 5307, which lifts the
// refusal of opening orders. After a login whose last bill is unconfirmed, the start-up bill
// comes up in the bill window (TfrmClientReport) at the next tick of the system timer. The
// monitoring centre's web bill opens in the browser with the data of 5507.
#include <QObject>
#include <QPointer>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/bill_printing.h"
#include "trading/core/bills.h"

struct Answer;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TfrmClientReport;
class TfrmMain;
class UsbKeyRecheck;

class BillPage : public QObject {
    Q_OBJECT

public:
    BillPage(TfrmMain& form, const PageServices& services, UsbKeyRecheck& usbKey);

    // ---- The day and month sub-pages ----
    void btnQueryClientReportClick();  // day 查询
    void BitBtn2Click();               // month 查询
    // 帐单确认: the day bill of the client in the day box (the key checked again first).
    void btnClientReportConfirmClick();
    void btnClientReportPrintClick();
    void btnClientReportMonthPrintClick();
    void btnClientReportSaveAsClick();
    void btnClientReportMonthSaveAsClick();
    void cbbClientNoForDailiChange();
    // The refresh of the page: the client boxes filled again, both memos from the print files.
    void LoadClientReports();
    // Every print file of the clients' folders goes (the window closes).
    void DeletePrintFiles();

    // ---- Answers ----
    void Answer5306(const Answer& answer);
    void Answer5307(const Answer& answer);
    void Answer5507(const Answer& answer);

    // The bill window while it is open.
    TfrmClientReport* billWindow() const;

    // Where the bills print (the system's printers unless a test sets others).
    BillPrinters printers = SystemPrinters();

    QTabWidget* PageControlClientReport = nullptr;
    QLabel* lblClientNoForDaili = nullptr;
    QComboBox* cbbClientNoForDaili = nullptr;
    QLineEdit* edtClientReportDate = nullptr;
    QPushButton* btnQueryClientReport = nullptr;
    QPushButton* btnClientReportConfirm = nullptr;
    QPushButton* btnClientReportPrint = nullptr;
    QPushButton* btnClientReportSaveAs = nullptr;
    QPlainTextEdit* MemoClientReport = nullptr;
    QLabel* lblClientNoForDailiMonth = nullptr;
    QComboBox* cbbClientNoForDailiMonth = nullptr;
    QLineEdit* edtClientReportMomthDate = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnClientReportMonthPrint = nullptr;
    QPushButton* btnClientReportMonthSaveAs = nullptr;
    QPlainTextEdit* MemoClientReportMonth = nullptr;

Q_SIGNALS:
    // The bill window came up (it is open until it closes).
    void billWindowOpened(TfrmClientReport* window);

private:
    void buildUi();
    void query(BillKind kind);
    BillClient ownClient() const;
    // The client of a bill box: the box's client while agent orders are offered, else the
    // logged-in client.
    BillClient queryClient(const QComboBox* box) const;
    void sendConfirm(bool certificate, const std::optional<BillClient>& client);
    // The memo and the buttons of a kind after a bill or a print file was read.
    void showBill(BillKind kind, const std::vector<std::string>& lines);
    void setButtons();
    void setDateRefused(BillKind kind);
    void openWebBill(bool withKey);
    void saveAs(BillKind kind);
    void print(BillKind kind, const std::string& client, QWidget* over);
    bool billsStep();
    void openBillWindow(std::function<void()> closed);
    void fillClientBoxes();

    TfrmMain& form_;
    PageServices s_;
    UsbKeyRecheck& usbKey_;
    std::string pagesText_;               // BillPagesText
    std::vector<std::string> billLines_;  // BillLines
    bool atStartPending_ = false;         // BillAtStartPending
    bool windowDue_ = false;              // BillWindowDue
    bool confirmed_ = false;              // BillConfirmed
    BillClient pagesClient_;              // whose bill the pages under way are
    // The client of each confirmation sent and not yet answered, in order.
    std::vector<std::string> confirming_;
    std::set<std::string> folders_;  // client folders that got a print file
    QPointer<TfrmClientReport> window_;
};
