// Bills in the real main window against brokerage-sim: the start-up bill of a client whose last
// bill is unconfirmed, asked page by page and shown in the bill window, confirmed (opening orders
// are then taken) and printed into a PDF file; the bill page's queries, confirmation, print files
// and web bill; the bill window's key check and close question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/kestrion_assembly.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/operator_record.h"
#include "common/stored_file.h"
#include "common/ui/qt_gbk.h"
#include "mainform/usb_key_recheck.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/told_key_recheck.h"
#include "support/qt_app.h"
#include "trading/bill_page.h"
#include "trading/bill_printing.h"
#include "trading/client_report_dialog.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"

namespace {

// The window logged in as a client whose bill is unconfirmed (or not), with the bill requests
// the sim read recorded and the key check scripted; `adjust` changes the client's settings.
struct BillFixture {
    explicit BillFixture(const char* state = "1",
                         std::function<void(SimClient&)> adjust = {})
        : f("80001", "111111", [this, state, adjust](MainHarness& h) {
              SimClient& client = *h.base.sim.office().client(80001);
              client.config.login.billConfirmState = state;
              if (adjust) adjust(client);
              HandlerTable& table = h.base.sim.trade().handlers();
              for (const char* fn : {"5306", "5307", "5507"}) {
                  const SimHandler original = *table.find(fn);
                  table.add(fn, [this, original](const SimRequest& r, SimSession& s) {
                      asked.push_back({r.function, r.body});
                      return original(r, s);
                  });
              }
              h.assemble = [this](MainEnvironment& env) {
                  return MakeKestrionMainWindow(env, f.sounds, key);
              };
              h.env.openUrl = [this](const QUrl& link) { opened.push_back(link); };
          }) {
        if (!f.ok) return;
        page = f.form->findChild<BillPage*>();
        if (page) page->printers = {[] { return QStringList{QStringLiteral("PDF")}; }, [this] {
                                        auto printer = std::make_unique<QPrinter>();
                                        printer->setOutputFormat(QPrinter::PdfFormat);
                                        printer->setOutputFileName(pdf());
                                        return printer;
                                    }};
    }
    std::vector<std::string> bodies(const std::string& function) const {
        std::vector<std::string> out;
        for (const SentRequest& r : asked)
            if (r.function == function) out.push_back(r.body);
        return out;
    }
    QString pdf() const { return output.filePath(QStringLiteral("bill.pdf")); }
    FakeMessageService& messages() { return f.h.base.messages; }
    TROperator& op() { return f.h.base.ctx.Operator; }
    // The last trading day of the login: the sim's weekday before today.
    std::string lastDay() { return op().LastTradeDate; }
    // The query throttle lets the next query through.
    void pace() { f.h.base.clock.advance(1000); }
    std::string printFile(const char* name) const {
        std::string content;
        ReadStoredFile(f.h.clientFile(name), content);
        return content;
    }

    ToldKeyRecheck key;
    std::vector<SentRequest> asked;  // the bill requests, as the sim read them
    std::vector<QUrl> opened;        // links handed to the browser
    QTemporaryDir output;
    OrderPageFixture f;
    BillPage* page = nullptr;
};

// An opening order of one hand of SR705: true when it left, false when it was refused.
bool OpenOneHand(OrderPageFixture& f) {
    NormalEntrustPage& p = *f.page;
    // The main window has the keyboard again once the bill window is gone.
    QApplication::setActiveWindow(f.form);
    QApplication::processEvents();
    if (!f.enterCode("SR705")) return false;
    p.EdtNormalEntrustAmount->setText(QStringLiteral("1"));
    p.EdtNormalEntrustPrice->setText(QStringLiteral("3810"));
    const size_t before = f.bodies("5202").size();
    p.BtnNormalEntrustClick(p.BtnNormalEntrust);
    return f.waitFor("5202", before + 1, 2000);
}

// The first page of a PDF file as a picture (pdftoppm) and its text (pdftotext).
QImage FirstPage(const QString& pdf, const QString& png) {
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
    return QImage(png + QStringLiteral(".png"));
}

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

TEST(BillE2e, AnUnconfirmedBillComesUpIsConfirmedAndPrinted) {
    BillFixture b;
    ASSERT_TRUE(b.f.ok && b.page) << b.f.h.shownTexts();
    ASSERT_TRUE(PumpUntil([&] { return b.page->billWindow() != nullptr; }))
        << b.f.h.shownTexts();
    TfrmClientReport& window = *b.page->billWindow();

    // The start-up bill of the last trading day, page by page: three pages.
    const std::vector<std::string> pages = b.bodies("5306");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], std::string("0||80001|111111|0|0|0|") + b.lastDay() + "|");
    EXPECT_EQ(pages[1], std::string("0||80001|111111|0|2|0|") + b.lastDay() + "|80001|111111|");
    EXPECT_EQ(pages[2], std::string("0||80001|111111|0|3|0|") + b.lastDay() + "|80001|111111|");

    // Shown once, whole and filtered; kept in the day print file as received.
    EXPECT_EQ(window.windowTitle(), U8("最近帐单『注意：必须确认才能下单』"));
    const QString memo = window.MemoClientReport->toPlainText();
    EXPECT_TRUE(memo.startsWith(QString(30, ' ') + U8("                客户交易结算日报"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(U8("客户号：80001")));
    EXPECT_TRUE(memo.contains(U8("如有疑问请在下一交易日开市前提出。")));
    EXPECT_FALSE(memo.contains(QChar(0x0c)) || memo.contains(QChar(0x1b)));
    EXPECT_EQ(memo.count(U8("客户交易结算日报")), 1);
    EXPECT_TRUE(window.btnOK->isEnabled());
    const std::string kept = b.printFile("最近帐单.PRN");
    EXPECT_EQ(kept.compare(0, 1, "\x1b"), 0);
    EXPECT_NE(kept.find("\x0c\r\n"), std::string::npos);
    EXPECT_TRUE(b.page->MemoClientReport->toPlainText().isEmpty()) << "the page is left alone";
    window.grab().save(QString::fromStdString(TestOutputFolder() + "bill_window.png"));

    // Printed from the bill window: the printer form, then straight onto the printer.
    window.btnPrint->click();
    auto* printers = window.findChild<TfrmSelectPrinters*>();
    ASSERT_NE(printers, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return printers->isVisible(); }));
    printers->findChild<QPushButton*>(QStringLiteral("btnDirectPrint"))->click();
    ASSERT_TRUE(QFile::exists(b.pdf()));
    const QImage first = FirstPage(b.pdf(), b.output.filePath(QStringLiteral("page1")));
    ASSERT_FALSE(first.isNull()) << "pdftoppm gave no picture";
    EXPECT_GT(DarkPixels(first), 500) << "a blank page";
    const QString printed = PdfText(b.pdf());
    EXPECT_TRUE(printed.contains(U8("客户交易结算日报"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(U8("客户号：80001"))) << printed.toStdString();

    // 确认: the confirmation of the last trading day, without a certificate.
    b.messages().clear();
    window.btnOK->click();
    ASSERT_TRUE(PumpUntil([&] { return b.bodies("5307").size() == 1; }));
    EXPECT_EQ(b.bodies("5307")[0], std::string("0||80001|111111|") + b.lastDay() + "|False|");
    EXPECT_EQ(b.key.calls, 1);
    // Answered, the window says so and closes by itself, asking nothing.
    ASSERT_TRUE(PumpUntil([&] { return b.page->billWindow() == nullptr; }, 5000));
    EXPECT_EQ(b.messages().texts(), QStringList{U8("帐单确认成功！")});
    EXPECT_EQ(b.op().BillConfirmState, "2");

    // Confirmed, the opening order leaves.
    EXPECT_TRUE(OpenOneHand(b.f)) << b.f.h.shownTexts();
    // And the next login has no unconfirmed bill.
    EXPECT_EQ(std::to_string(b.f.h.base.sim.office().client(80001)->billConfirmed), b.lastDay());
}

TEST(BillE2e, TheBillWindowChecksTheKeyBeforeItConfirms) {
    struct Case {
        KeyRecheck answer;
        const char* sent;     // the certificate flag; nullptr: nothing sent
        const char* message;  // the box shown, if any
    };
    const Case cases[] = {
        {KeyRecheck::NotRequired, "False", nullptr},
        {KeyRecheck::Passed, "True", nullptr},
        {KeyRecheck::Failed, nullptr, nullptr},
        {KeyRecheck::OtherCertificate, nullptr, "证书错误,请退出重新登录！"},
    };
    WidgetTestApp();
    for (const Case& c : cases) {
        ProgramContext ctx;
        ctx.Operator.BillConfirmState = "1";
        FakeMessageService messages;
        ToldKeyRecheck key;
        key.result = c.answer;
        std::vector<bool> sent;
        TfrmClientReport::Hooks hooks;
        hooks.sendConfirm = [&](bool certificate) { sent.push_back(certificate); };
        TfrmClientReport window(ctx, messages, key, hooks);
        window.SetBill({"", G("客户交易结算日报")});
        ASSERT_TRUE(window.btnOK->isEnabled());
        window.btnOK->click();
        EXPECT_EQ(key.calls, 1);
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u) << c.sent;
            EXPECT_EQ(sent[0], std::string(c.sent) == "True");
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(messages.texts(), c.message ? QStringList{U8(c.message)} : QStringList{});
    }
}

TEST(BillE2e, TheBillWindowAsksBeforeItClosesUnconfirmed) {
    WidgetTestApp();
    ProgramContext ctx;
    ctx.Operator.BillConfirmState = "1";
    FakeMessageService messages;
    NoKeyRecheck key;
    bool confirmed = false;
    TfrmClientReport::Hooks hooks;
    hooks.takeConfirmed = [&] { return std::exchange(confirmed, false); };
    TfrmClientReport window(ctx, messages, key, hooks);
    window.SetBill({"   "});
    EXPECT_FALSE(window.btnOK->isEnabled()) << "nothing to confirm";
    window.show();

    messages.answers = {MessageButton::No};
    window.btnCancel->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages.texts(),
              QStringList{U8("帐单还没确认，如果退出则不能下开仓单！\n是否真的退出？")});
    messages.answers = {MessageButton::Yes};
    window.close();
    EXPECT_FALSE(window.isVisible());

    // Confirmed, the next second closes it with its message and no question.
    window.show();
    messages.clear();
    window.Timer1Timer();
    EXPECT_TRUE(window.isVisible()) << "no confirmation yet";
    confirmed = true;
    window.Timer1Timer();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{U8("帐单确认成功！")});
}

TEST(BillE2e, TheBillPageAsksShowsKeepsAndConfirms) {
    BillFixture b("0");
    ASSERT_TRUE(b.f.ok && b.page) << b.f.h.shownTexts();
    BillPage& p = *b.page;
    EXPECT_TRUE(b.bodies("5306").empty()) << "a confirmed bill is not asked at start";
    EXPECT_EQ(p.edtClientReportDate->text(), QString::fromStdString(b.lastDay()));
    EXPECT_EQ(p.edtClientReportMomthDate->text(), QString::fromStdString(b.lastDay().substr(0, 6)));

    // Dates that are none are refused before anything is sent.
    struct Refused {
        bool day;
        const char* text;
    };
    for (const Refused& r : {Refused{true, "2007051"}, Refused{true, "20071315"},
                             Refused{true, "2007a515"}, Refused{false, "200713"},
                             Refused{false, "2007"}}) {
        b.pace();
        b.messages().clear();
        (r.day ? p.edtClientReportDate : p.edtClientReportMomthDate)->setText(U8(r.text));
        (r.day ? p.btnQueryClientReport : p.BitBtn2)->click();
        EXPECT_EQ(b.messages().texts(),
                  QStringList{U8(r.day ? "日期输入非法，请按正确格式输入[YYYYMMDD]"
                                       : "日期输入非法，请按正确格式输入[YYYYMM]")})
            << r.text;
        EXPECT_TRUE((r.day ? p.btnQueryClientReport : p.BitBtn2)->isEnabled());
    }
    EXPECT_TRUE(b.bodies("5306").empty());

    // A bill whose second page fails leaves its first page behind; the next query's bill does
    // not begin with it.
    b.pace();
    p.edtClientReportDate->setText(QString::fromStdString(b.lastDay()));
    p.edtClientReportMomthDate->setText(QString::fromStdString(b.lastDay().substr(0, 6)));
    int seen = 0;
    b.f.h.base.sim.trade().handlers().add(
        "5306", [&, original = *b.f.h.base.sim.trade().handlers().find("5306")](
                    const SimRequest& r, SimSession& s) {
            ++seen;
            if (seen == 2) return SimReply::Fail('1', G("[1]帐单服务暂停"));
            return original(r, s);
        });
    p.btnQueryClientReport->click();
    ASSERT_TRUE(PumpUntil([&] { return seen == 2 && p.btnQueryClientReport->isEnabled(); }));
    EXPECT_TRUE(p.MemoClientReport->toPlainText().isEmpty()) << "a failed bill shows nothing";
    b.pace();
    p.btnQueryClientReport->click();
    ASSERT_TRUE(PumpUntil([&] { return !p.MemoClientReport->toPlainText().isEmpty(); }));
    const QString shown = p.MemoClientReport->toPlainText();
    EXPECT_EQ(shown.count(U8("客户交易结算日报")), 1) << shown.toStdString();
    EXPECT_TRUE(p.btnClientReportPrint->isEnabled());
    EXPECT_TRUE(p.btnClientReportSaveAs->isEnabled());
    EXPECT_TRUE(p.btnClientReportConfirm->isEnabled());
    EXPECT_FALSE(p.btnClientReportMonthPrint->isEnabled());

    // The month bill goes into its own print file; a refresh shows both from their files.
    b.pace();
    p.BitBtn2->click();
    ASSERT_TRUE(PumpUntil([&] { return !p.MemoClientReportMonth->toPlainText().isEmpty(); }))
        << b.f.h.shownTexts();
    const std::string month = b.lastDay().substr(0, 6);
    EXPECT_TRUE(p.MemoClientReportMonth->toPlainText().contains(U8("客户交易结算月报")));
    EXPECT_NE(b.printFile("最近月帐单.PRN").find(G("月份：") + month), std::string::npos);
    p.MemoClientReport->clear();
    p.MemoClientReportMonth->clear();
    p.LoadClientReports();
    EXPECT_EQ(p.MemoClientReport->toPlainText(), shown);
    EXPECT_TRUE(p.MemoClientReportMonth->toPlainText().contains(U8("月份：") + QString::fromStdString(month)));
    EXPECT_FALSE(p.cbbClientNoForDaili->isHidden()) << "the refresh shows the client box";
    b.f.form->Pages().show(PageId::Bills);
    b.f.form->grab().save(QString::fromStdString(TestOutputFolder() + "bill_page.png"));

    // Saved as a text file: the name offered carries the date; the name chosen gets ".txt".
    p.btnClientReportSaveAs->click();
    auto* save = b.f.form->findChild<QFileDialog*>(QStringLiteral("dsvBill"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(QFileInfo(save->selectedFiles().value(0)).fileName(),
              U8("帐单") + QString::fromStdString(b.lastDay()) + QStringLiteral(".txt"));
    save->selectFile(b.output.filePath(QStringLiteral("day.dat")));
    QMetaObject::invokeMethod(save, "accept");
    std::string saved;
    ASSERT_TRUE(ReadStoredFile(b.output.filePath(QStringLiteral("day.txt")).toStdString(), saved));
    EXPECT_EQ(QStringFromGbk(saved), shown.split(QLatin1Char('\n')).join(QStringLiteral("\r\n")) +
                                         QStringLiteral("\r\n"));

    // The page's confirmation names the client of the day box and checks the key first.
    b.key.result = KeyRecheck::Passed;
    p.btnClientReportConfirm->click();
    ASSERT_TRUE(PumpUntil([&] { return b.bodies("5307").size() == 1; }));
    EXPECT_EQ(b.bodies("5307")[0],
              std::string("0||80001|111111|") + b.lastDay() + "|True|80001|111111|");
    b.messages().clear();
    ASSERT_TRUE(PumpUntil([&] { return !b.messages().shown.empty(); }));
    EXPECT_EQ(b.messages().texts(), QStringList{U8("帐单确认成功！")});

    // Printing without a printer is refused; the window's close takes the print files away.
    b.messages().clear();
    p.printers.names = [] { return QStringList{}; };
    p.btnClientReportPrint->click();
    EXPECT_EQ(b.messages().texts(), QStringList{U8("请检查打印机是否安装好！")});
    p.DeletePrintFiles();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(b.f.h.clientFile("最近帐单.PRN"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(b.f.h.clientFile("最近月帐单.PRN"))));
}

TEST(BillE2e, AnAgentConfirmingAnAssociatedClientsBillKeepsItsOwnUnconfirmed) {
    BillFixture b("1");
    ASSERT_TRUE(b.f.ok && b.page) << b.f.h.shownTexts();
    ASSERT_TRUE(PumpUntil([&] { return b.page->billWindow() != nullptr; }));
    b.page->billWindow()->done(0);  // put aside, unconfirmed
    ASSERT_TRUE(PumpUntil([&] { return b.page->billWindow() == nullptr; }));
    BillPage& p = *b.page;
    // The agent's page is offered, and with it the associated clients.
    b.f.form->SetPageShown(b.f.form->TabsCombineEntrust, true);
    b.f.form->ClientAccounts.push_back("80003|" + G("王五") + "|333333");
    p.LoadClientReports();
    ASSERT_EQ(p.cbbClientNoForDaili->count(), 2);
    p.cbbClientNoForDaili->setCurrentIndex(1);
    b.pace();
    p.btnQueryClientReport->click();
    ASSERT_TRUE(PumpUntil([&] { return !p.MemoClientReport->toPlainText().isEmpty(); }));
    EXPECT_TRUE(p.MemoClientReport->toPlainText().contains(U8("客户号：80003")));
    EXPECT_NE(b.bodies("5306").back().find("|80003|333333|"), std::string::npos);
    // Its print file lies in its own folder.
    std::string content;
    ASSERT_TRUE(ReadStoredFile(b.f.h.base.ctx.ExeDir + "80003/最近帐单.PRN", content));
    EXPECT_NE(content.find(G("客户号：80003")), std::string::npos);

    p.btnClientReportConfirm->click();
    ASSERT_TRUE(PumpUntil([&] { return b.bodies("5307").size() == 1; }));
    EXPECT_EQ(b.bodies("5307")[0],
              std::string("0||80001|111111|") + b.lastDay() + "|False|80003|333333|");
    ASSERT_TRUE(PumpUntil([&] { return !b.messages().shown.empty(); }));
    EXPECT_EQ(std::to_string(b.f.h.base.sim.office().client(80003)->billConfirmed), b.lastDay());
    EXPECT_EQ(b.op().BillConfirmState, "1") << "the agent's own bill is still unconfirmed";
    b.messages().clear();
    EXPECT_FALSE(OpenOneHand(b.f));
    EXPECT_EQ(b.messages().texts(), QStringList{U8("您的最后一次帐单没有确认，只能平仓，不能开仓！")});
}

TEST(BillE2e, TheWebBillOpensWithItsKeyDataPercentEncoded) {
    BillFixture b("1", [](SimClient& c) {
        c.config.login.billMode = "3";
        c.config.login.webBillUrl = "https://cfmmc.example/query";
        c.config.webBill = {"0123", "K 1", "a&b=c"};
    });
    ASSERT_TRUE(b.f.ok && b.page) << b.f.h.shownTexts();
    // The start-up ask of the web-bill data opens the page with the key once it is answered.
    ASSERT_TRUE(PumpUntil([&] { return !b.opened.empty(); })) << b.f.h.shownTexts();
    EXPECT_EQ(b.bodies("5507").front(), "0||80001|111111|||||||");
    EXPECT_EQ(b.opened[0].toEncoded(),
              "https://cfmmc.example/query/loginByKey.do?companyID=0123&userid=80001&keyid=K%201"
              "&passwd=a%26b%3Dc");
    EXPECT_EQ(QStringToGbk(b.f.hint()).find("a&b"), std::string::npos);
    EXPECT_FALSE(b.f.hint().contains(QStringLiteral("passwd")));

    // The month query of mode 3 opens the plain address beside its bill.
    if (b.page->billWindow()) b.page->billWindow()->done(0);
    ASSERT_TRUE(PumpUntil([&] { return b.page->billWindow() == nullptr; }));
    b.pace();
    b.page->BitBtn2->click();
    ASSERT_TRUE(PumpUntil([&] { return b.opened.size() == 2; }));
    EXPECT_EQ(b.opened[1].toEncoded(), "https://cfmmc.example/query");
}

}  // namespace
