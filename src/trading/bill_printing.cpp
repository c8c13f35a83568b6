/*
 * Reads a GBK bill file, lays it out as plain text and prints it through Qt, directly or after the
 * print dialog. PrintBill checks that a printer is installed and opens the form. The form owns one
 * QPrinter for its whole life, and both of its print paths hand that object to PrintBillFile, so
 * the printer picked in the dialog is the one printed on. The form keeps only the path: the file
 * is read when printing starts.
 */
#include "trading/bill_printing.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextDocumentLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/stored_file.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/bills.h"

BillPrinters SystemPrinters() {
    // Both functions ask Qt at each call, so a printer installed or made the default while the
    // program runs is seen at the next print.
    return {[] { return QPrinterInfo::availablePrinterNames(); },
            [] {
                auto printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
                return printer;
            }};
}

bool PrintBillFile(QPrinter& printer, const std::string& path) {
    std::string content;
    // Returns before the printer is touched, so an empty path or an unreadable file starts no
    // print job.
    if (path.empty() || !ReadStoredFile(path, content)) return false;
    QStringList lines;
    for (const std::string& line : StoredLines(content)) lines << QStringFromGbk(line);
    // Set at each print and after any print dialog, so this layout overrides paper size,
    // orientation and margins chosen there.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    // A bill lines its columns up with blanks: a fixed-pitch font keeps them.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    document.setDefaultFont(font);
    document.setPlainText(lines.join(QLatin1Char('\n')));
    document.print(&printer);
    return true;
}

TfrmSelectPrinters::TfrmSelectPrinters(std::unique_ptr<QPrinter> printer, std::string path,
                                       QWidget* parent)
    : QDialog(parent), printer_(std::move(printer)), path_(std::move(path)) {
    setObjectName(QStringLiteral("TfrmSelectPrinters"));
    setWindowTitle(U("打印帐单"));
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    auto* caption = new QLabel(U("当前打印机："), this);
    edtPrinter = new QLineEdit(this);
    edtPrinter->setObjectName(QStringLiteral("edtPrinter"));
    edtPrinter->setReadOnly(true);
    edtPrinter->setText(printer_->printerName());
    caption->setBuddy(edtPrinter);
    line->addWidget(caption);
    line->addWidget(edtPrinter, 1);
    layout->addLayout(line);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(U(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, Enter pressed in the form does not set off a button and with it a
        // print.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* choose = button("btn3", "选择打印机");
    QPushButton* direct = button("btnDirectPrint", "直接打印");
    QPushButton* cancel = button("btnCancel", "取消");
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &TfrmSelectPrinters::btn3Click);
    connect(direct, &QPushButton::clicked, this, &TfrmSelectPrinters::btnDirectPrintClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
TfrmSelectPrinters::~TfrmSelectPrinters() = default;

void TfrmSelectPrinters::btnDirectPrintClick() {
    PrintBillFile(*printer_, path_);
    accept();
}

void TfrmSelectPrinters::btn3Click() {
    auto* dialog = new QPrintDialog(printer_.get(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so printing has to wait for this signal; a cancelled dialog leaves
    // the form open for another choice.
    connect(dialog, &QDialog::accepted, this, [this] {
        PrintBillFile(*printer_, path_);
        reject();
    });
    dialog->open();
}

void PrintBill(const BillPrinters& printers, MessageService& messages, const std::string& path,
               QWidget* parent) {
    if (printers.names().isEmpty()) {
        MsgBoxCentered(messages, U("请检查打印机是否安装好！"), MessageKind::Error);
        return;
    }
    const bool exists = QFileInfo::exists(QString::fromStdString(path));
    // The current printer is created only now, after the list of names proved not empty.
    auto* form = new TfrmSelectPrinters(printers.current(), exists ? path : std::string(), parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
}
