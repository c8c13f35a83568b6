#pragma once
// Printing a bill's print file: the printer form TfrmSelectPrinters (打印帐单) shows the current
// printer, prints the file on it (直接打印) or after the print dialog (选择打印机); the file's
// lines go onto A4 portrait pages, one text block that runs on over the pages.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class MessageService;
class QLineEdit;
class QPrinter;

// The printers the bills print on: the installed printers' names and the current printer. The
// system's are the defaults; a test prints into a PDF file.
struct BillPrinters {
    std::function<QStringList()> names;
    std::function<std::unique_ptr<QPrinter>()> current;
};
BillPrinters SystemPrinters();

// Prints the lines of the GBK file at `path` on `printer`; false when the file cannot be read.
bool PrintBillFile(QPrinter& printer, const std::string& path);

class TfrmSelectPrinters : public QDialog {
    Q_OBJECT

public:
    // `path` is the file to print, empty when it does not exist (then nothing is printed).
    TfrmSelectPrinters(std::unique_ptr<QPrinter> printer, std::string path,
                       QWidget* parent = nullptr);
    ~TfrmSelectPrinters() override;

    // 直接打印: prints on the current printer and closes with OK.
    void btnDirectPrintClick();
    // 选择打印机: the print dialog; confirmed, it prints and closes with Cancel, so that nothing
    // prints twice.
    void btn3Click();

    QLineEdit* edtPrinter = nullptr;

private:
    std::unique_ptr<QPrinter> printer_;
    std::string path_;
};

// The printing of a print file from a bill page or the bill window: refused with
// "请检查打印机是否安装好！" when no printer is installed, else the printer form opens over
// `parent` (window-modal) and is freed when it closes.
void PrintBill(const BillPrinters& printers, MessageService& messages, const std::string& path,
               QWidget* parent);
