/*
 * Builds a logged-in main window against the in-process sim and puts recorders on both ends of the
 * connection. The constructor wraps the sim's order handlers and the window's write hook before
 * the login, so the pages' traffic passes through them from the first packet. Tests then drive the
 * widgets, wait on the recorded requests by pumping the event loop, and read results from the
 * order list, the hint or the log file. The pages take their time from the fixture, which keeps
 * log lines predictable.
 */
#include "trading/order_page_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "app/kestrion_assembly.h"
#include "common/gbk.h"
#include "common/log_coding.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/usb_key_recheck.h"
#include "support/qt_app.h"
#include "trading/hold_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/select_price_code_page.h"

void UseProgramAssembly(MainHarness& h, SoundAlerts& sounds) {
    // Static because the window is assembled later, in open(), after this function has returned;
    // `sounds` is held by reference and must outlive the harness too.
    static NoKeyRecheck noKey;
    h.assemble = [&sounds](MainEnvironment& env) {
        return MakeKestrionMainWindow(env, sounds, noKey);
    };
}

OrderPageFixture::OrderPageFixture(const char* account, const char* password,
                                   const std::function<void(MainHarness&)>& setUp) {
    UseProgramAssembly(h, sounds);
    // Runs after the default assembly is set, so setUp may replace it, and before the wrapping
    // below, so handlers it registers are recorded as well.
    if (setUp) setUp(h);
    HandlerTable& table = h.base.sim.trade().handlers();
    for (const char* fn : {"5200", "5201", "5202", "5203", "5301", "5302", "5303"}) {
        const SimHandler* found = table.find(fn);
        if (!found) continue;
        // A copy, since the wrapper is registered under the same number and still has to call the
        // sim's own handler.
        SimHandler original = *found;
        table.add(fn, [this, original](const SimRequest& r, SimSession& s) {
            requests.push_back({r.function, r.body});
            auto it = canned.find(r.function);
            // Canned bodies are used up: with two queued for 5301, the third 5301 request gets the
            // sim's own answer.
            if (it != canned.end() && !it->second.empty()) {
                std::string body = std::move(it->second.front());
                it->second.pop_front();
                return SimReply::Ok(std::move(body));
            }
            return original(r, s);
        });
    }
    h.env.writeRequest = [this](const char* data, int len) {
        // The function number occupies bytes 21 to 24, so a packet shorter than 25 bytes is
        // recorded as "".
        const std::string function = len >= 25 ? TrimStr(std::string_view(data + 21, 4)) : "";
        // Recorded before the refusal, so a refused packet appears in `written` but never in
        // `requests`.
        written.push_back(function);
        if (refuseWrite && refuseWrite(function)) return 0;
        return h.base.socket.send(data, len);
    };
    logTime = LocalTimeNow();
    logTime.tm_hour = 9;
    logTime.tm_min = 30;
    logTime.tm_sec = 5;
    contractDate.tm_year = 2007 - 1900;
    // tm_mon counts from 0, so 4 is May.
    contractDate.tm_mon = 4;
    contractDate.tm_mday = 16;

    // Any early return leaves `ok` false and some pointers null; tests must check `ok` before
    // using the pages.
    if (!h.login(account, password)) return;
    form = h.open();
    if (!form) return;
    page = form->findChild<NormalEntrustPage*>();
    list = form->findChild<OrderListPage*>();
    if (!page || !list) return;
    // Read at each call, so a test can change logTime later.
    page->localTime = [this] { return logTime; };
    list->localTime = [this] { return logTime; };
    if (auto* codes = form->findChild<SelectPriceCodePage*>())
        codes->localTime = [this] { return contractDate; };
    ok = h.showAndActivate();
}

OrderPageFixture::~OrderPageFixture() {
    // Members declared after `h` are destroyed before it, yet the hooks still use them while the
    // window closes.
    h.form.reset();
}

std::vector<std::string> OrderPageFixture::bodies(const std::string& function) const {
    std::vector<std::string> out;
    for (const SentRequest& r : requests)
        if (r.function == function) out.push_back(r.body);
    return out;
}

bool OrderPageFixture::waitFor(const std::string& function, size_t count, int timeoutMs) {
    // `count` is a total since construction; to await a new request, take the size first and add
    // one, as enterCode does.
    return PumpUntil([&] { return bodies(function).size() >= count; }, timeoutMs);
}

void OrderPageFixture::type(QWidget* w, const QString& text) {
    QTest::keyClicks(w, text);
}

void OrderPageFixture::focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

bool OrderPageFixture::enterCode(const QString& code) {
    const size_t before = bodies("5200").size();
    focus(page->ComboBoxNormalEntrustCode);
    // Selected so that typing replaces an earlier code.
    page->ComboBoxNormalEntrustCode->lineEdit()->selectAll();
    type(page->ComboBoxNormalEntrustCode, code);
    focus(page->EdtNormalEntrustAmount);
    if (!waitFor("5200", before + 1)) return false;
    return PumpUntil([&] { return !page->lblUpLimited->text().isEmpty(); });
}

QString OrderPageFixture::hint() const {
    return form->findChild<QLabel*>("pnlHint")->text();
}

char OrderPageFixture::hintKind() const {
    return h.base.ctx.StatusDisplay.Kind;
}

std::vector<std::string> OrderPageFixture::logLines() const {
    const int client = h.base.ctx.Operator.ClientNo;
    QFile own(QString::fromLocal8Bit(OrderLogPath(h.base.ctx.ExeDir, client, logTime).c_str()));
    if (!own.open(QIODevice::ReadOnly)) return {};
    const std::string text = own.readAll().toStdString();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        // A tail without its line end is dropped: "A\r\nB" yields only A.
        if (end == std::string::npos) break;
        lines.push_back(
            DecodeMaskedHex(text.substr(start, end - start), h.base.ctx.Protocol.logMask));
        start = end + 2;
    }
    return lines;
}

void OrderPageFixture::addHoldingRow(const std::string& code, bool shortSide, int todayEnable,
                                     int totalEnable, const std::string& exchType) {
    // ExchType|Account|Code|BuySell|OpenAvgPrice|TotalAmount||TotalEnableAmount|Margin||
    // TodayEnableAmount|ProfitMarked|ProfitFloating|PositionStr|
    const std::string total = std::to_string(totalEnable);
    Answer holdings;
    holdings.function = "5303";
    holdings.number = 5303;
    // The answer goes straight to the page, bypassing the sim, so no 5303 is recorded. A short
    // holding with 2 of today's and 5 in all gives "...|2|0.00|5||5|0.00||2|0.00|0.00||".
    holdings.text = exchType + "|SH800001|" + code + "|" + (shortSide ? "2" : "1") + "|0.00|" +
                    total + "||" + total + "|0.00||" + std::to_string(todayEnable) +
                    "|0.00|0.00||\r\n";
    form->findChild<HoldPage*>()->Answer5303(holdings);
}

std::string OrderPageFixture::listStatus(int row) const {
    return orderList().FieldByName(row, "Status").AsString();
}

TNewList& OrderPageFixture::orderList() const {
    return *list->dxTreeListEntrust;
}

std::string WithoutTime(const std::string& record) {
    const size_t bar = record.find('|');
    // "T|a|b" gives "a|b"; a record without a bar comes back whole.
    return bar == std::string::npos ? record : record.substr(bar + 1);
}
