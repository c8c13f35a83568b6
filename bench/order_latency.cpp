// An order's way through the program's own main window (offscreen), logged in against
// brokerage-sim in-process, question boxes off:
//   click_us   from the mouse release on the normal entry's order button (the press before it
//              is not timed) to the 5202 request's bytes handed to the window's packet writer
//              (goal: 200 or less)
//   answer_us  from a 5202 answer's bytes handed to the window (its trade connection's data
//              event) to the status line showing the order number (goal: 1,000 or less)
//   loopback_us  a 100-byte round trip over loopback in the same event loop, for scale
// The 5202 request is kept from the sim, and its answer is the one the sim would give, so that
// every order measures the same path. Each run places kOrders orders; its figures are the
// medians over them, and the figures printed are the medians of 9 runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "median_reporter.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"

namespace {

constexpr int kOrders = 20;
constexpr int kRoundTrips = 200;
constexpr double kGoalClickUs = 200;
constexpr double kGoalAnswerUs = 1000;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The client keeps the amount before the price, so that the entry's checks go out in turn.
void AmountBeforePrice(MainHarness& h) {
    QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
    h.base.folder.setIniValue("80001/LumbrookNormal.ini", "EntrustOrder", "Order",
                              G("合约|买卖|开平仓|手数|价格|"));
}

// The window logged in, the code entered; the 5202 requests it writes are timed and kept.
struct Desk {
    Desk() : f("80001", "111111", AmountBeforePrice) {
        if (!f.ok) return;
        f.page->bEntrustHint = false;
        writer = f.h.env.writeRequest;
        f.h.env.writeRequest = [this](const char* data, int len) {
            const std::string function = len >= 25 ? TrimStr(std::string_view(data + 21, 4)) : "";
            if (function == "5202") {
                writtenNs = clock.nsecsElapsed();
                return len;
            }
            return writer(data, len);
        };
        clock.start();
        ok = f.enterCode("SR705");
    }

    bool idle() {
        return PumpUntil([&] {
            return f.h.base.ctx.Operator.MaySend && !f.form->Dispatcher().busy() &&
                   f.page->BtnNormalEntrust->isEnabled();
        });
    }

    // Amount and price typed as a trader types them, the checks they send answered.
    bool enter() {
        NormalEntrustPage& p = *f.page;
        p.EdtNormalEntrustAmount->clear();
        f.type(p.EdtNormalEntrustAmount, QStringLiteral("1"));
        f.focus(p.EdtNormalEntrustPrice);
        p.EdtNormalEntrustPrice->clear();
        f.type(p.EdtNormalEntrustPrice, QStringLiteral("3700"));
        f.focus(p.BtnNormalEntrust);
        PumpUntil([] { return false; }, 20);
        return idle();
    }

    OrderPageFixture f;
    std::function<int(const char*, int)> writer;
    QElapsedTimer clock;
    qint64 writtenNs = -1;
    bool ok = false;
};

Desk& TheDesk() {
    static Desk* d = new Desk;  // kept to the end: the window goes down with the process
    return *d;
}

// A left click in the middle of `button`, its press and release given to it as the window
// system would give them (QTest's clicks wait between clicks, which would be timed here).
// The time is taken between the two, the click being the release: the press only repaints.
qint64 Click(QPushButton* button, const QElapsedTimer& clock) {
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    const qint64 released = clock.nsecsElapsed();
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    return released;
}

// A loopback pair in this thread: the server side echoes what it reads.
struct Loopback {
    Loopback() {
        if (!server.listen(QHostAddress::LocalHost, 0)) return;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!PumpUntil([&] { return server.hasPendingConnections(); })) return;
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [this] { peer->write(peer->readAll()); });
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket* peer = nullptr;
};

void BM_OrderLatency(benchmark::State& state) {
    Desk& d = TheDesk();
    if (!d.ok) {
        state.SkipWithError("the window did not log in or take the code");
        return;
    }
    static Loopback loop;
    if (!loop.peer) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const ProtocolSettings& protocol = d.f.h.base.ctx.Protocol;
    std::vector<double> clicks, answers, trips;
    int number = 5000000;
    bool failed = false;
    for (auto _ : state) {
        for (int n = 0; n <= kOrders && !failed; ++n) {  // the first is a warm-up
            if (!d.enter()) {
                failed = true;
                break;
            }
            d.writtenNs = -1;
            const qint64 clicked = Click(d.f.page->BtnNormalEntrust, d.clock);
            if (d.writtenNs < 0) {
                failed = true;
                break;
            }
            const double click = static_cast<double>(d.writtenNs - clicked) / 1e3;

            AnswerContent answer;
            answer.function = "5202";
            answer.body = std::to_string(++number) + "|\r\n";
            const std::string bytes = BuildAnswer(answer, AnswerOptions{}, protocol);
            const QString shown = U8("委托发送成功,委托号：") + QString::number(number);
            const qint64 arrived = d.clock.nsecsElapsed();
            d.f.form->Dispatcher().TradeDataAvailable(bytes);
            if (d.f.hint() != shown &&
                !PumpUntil([&] { return d.f.hint() == shown; }, 5000)) {
                failed = true;
                break;
            }
            const double answered = static_cast<double>(d.clock.nsecsElapsed() - arrived) / 1e3;
            if (n > 0) {
                clicks.push_back(click);
                answers.push_back(answered);
            }
        }
        for (int n = 0; n < kRoundTrips && !failed; ++n) {
            static const QByteArray ping(100, 'p');
            const qint64 sent = d.clock.nsecsElapsed();
            loop.client.write(ping);
            qint64 got = 0;
            while (got < ping.size()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                got += loop.client.read(100).size();
            }
            trips.push_back(static_cast<double>(d.clock.nsecsElapsed() - sent) / 1e3);
        }
    }
    if (failed) {
        state.SkipWithError("an order did not go out or its answer was not shown");
        return;
    }
    state.counters["click_us"] = Median(clicks);
    state.counters["answer_us"] = Median(answers);
    state.counters["loopback_us"] = Median(trips);
}
KES_SCENARIO_BENCHMARK(BM_OrderLatency, "order_latency");

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    WidgetTestApp();
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double click = 0, answer = 0, loopback = 0;
    const char* name = "order_latency";
    if (reporter.counter(name, "click_us", click) && reporter.counter(name, "answer_us", answer) &&
        reporter.counter(name, "loopback_us", loopback)) {
        std::printf("click to 5202 written: %.1f us (goal: %.0f us or less)\n", click,
                    kGoalClickUs);
        std::printf("5202 answer to status line: %.1f us (goal: %.0f us or less)\n", answer,
                    kGoalAnswerUs);
        std::printf("loopback round trip, same run: %.1f us\n", loopback);
        std::printf("medians over %d orders a run, medians of %d runs\n", kOrders,
                    bench_medians::kMedianRepetitions);
    }
    benchmark::Shutdown();
    return 0;
}
