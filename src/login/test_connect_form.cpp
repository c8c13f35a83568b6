#include "login/test_connect_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdint>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "common/scrambler.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/answer_records.h"

namespace {

// Highest number tried in the IPn keys, not a count of sites found; gaps in the numbering are
// allowed.
constexpr int kMaxSites = 64;
constexpr int kConnectTimeoutMs = 5000;
// Stands in time2 for "no answer measured", so such a site sorts behind every time below 99999 ms.
// kNoTimeText is the same value as the list shows it, and the two are set together.
constexpr int kNoTime = 99999;

// Fields of a row line; the first five are the columns.
enum Field { kNo, kName, kStatus, kTime, kCount, kIp, kPort, kTime2, kConnectCount };

const std::string& StatusIdle() {
    static const std::string s = G("断开");
    return s;
}
// This text also steers the program: tmrEnableTimer treats a round as running while a row's status
// equals it. Any path that ends a connect attempt must therefore replace the status, or the test
// button stays disabled.
const std::string& StatusConnecting() {
    static const std::string s = G("正在连接...");
    return s;
}
const std::string& StatusConnected() {
    static const std::string s = G("连接成功");
    return s;
}
const std::string& StatusFailed() {
    static const std::string s = G("连接失败");
    return s;
}
const std::string& StatusTimedOut() {
    static const std::string s = G("连接超时");
    return s;
}

const char* const kNoTimeText = ">99999(ms)";

// The text before the first CR or LF: the answer's one record.
std::string_view FirstRecord(std::string_view text) {
    // The result is a view into the caller's text and lives no longer than that text. "a|b\r\nc"
    // gives "a|b"; without a line end the whole text is the record.
    const size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// A name shown in a row line must not add fields: a lone '|' is shown as a full-width bar.
std::string LineSafe(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Both bytes of a GBK character are copied as a pair, because the second byte may equal
        // '|' (0x7C) and would otherwise be replaced, breaking the character.
        if (IsGbkLeadByte(c) && i + 1 < s.size()) {
            out += s[i];
            out += s[++i];
        } else if (c == '|' || c == '\r' || c == '\n') {
            out += G("｜");
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// One trade site under test: its row and its own connection and receive buffer.
struct SpeedSite {
    // Idle until btnTestClick sets Connecting; ServerConnect moves on to Awaiting once the request
    // is packed; an answer or an error gives Done; the end of the round or closing the dialog
    // returns to Idle. The socket handlers test this state, so a signal left over from an aborted
    // connection changes nothing.
    enum class State { Idle, Connecting, Awaiting, Done };

    int no = 0;
    std::string name;
    std::string status;
    std::string time = kNoTimeText;
    std::string count = "0";
    std::string ip;
    std::string port;
    // The sort key in milliseconds beside the display text in time: "=37(ms)" goes with 37.
    int64_t time2 = kNoTime;
    // Empty until an answer arrives, then the connection limit from that answer, or "-1" when the
    // answer leaves it blank.
    std::string connectCount;

    State state = State::Idle;
    int64_t sentAtMs = 0;  // steady clock when its 5999 went out
    std::unique_ptr<TradeConnection> socket;
    std::unique_ptr<PacketReader> reader;

    // Fields stand in the order of the Field enum and of SetFieldDefs, so a new one has to be
    // added in all three places. Each field, the last included, is closed by '|': an unmeasured
    // site ends in "99999||", its connectCount being empty.
    std::string line() const {
        const std::string fields[] = {
            std::to_string(no),    LineSafe(name), status, time, count, LineSafe(ip), port,
            std::to_string(time2), connectCount};
        std::string out;
        for (const std::string& f : fields) {
            out += f;
            out += '|';
        }
        return out;
    }
};

struct TfrmTestConnect::Impl {
    // Held by reference, so the environment has to outlive the dialog.
    LoginEnvironment& env;
    std::function<void(const std::string&)> siteSelector;
    std::vector<std::unique_ptr<SpeedSite>> sites;  // in list order

    TNewList* NewListServer = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmrEnable = nullptr;

    explicit Impl(LoginEnvironment& e) : env(e) {}

    // Handlers hold a SpeedSite pointer and ask for its row when a signal comes, because
    // tmrEnableTimer reorders the vector. The objects sit behind unique_ptr, so their addresses
    // survive the move. An unknown site gives -1, which the callers' range checks turn away.
    int rowOf(const SpeedSite* site) const {
        for (size_t i = 0; i < sites.size(); ++i) {
            if (sites[i].get() == site) return static_cast<int>(i);
        }
        return -1;
    }
    void showRow(const SpeedSite* site) {
        const int row = rowOf(site);
        if (row >= 0 && row < NewListServer->RowCount())
            NewListServer->UpdateRow(row, site->line());
    }
    // Rebuilds the list from sites, after which list row i is sites[i] again. Needed whenever the
    // order changes; showRow is enough for a change within one row.
    void refill() {
        std::vector<std::string> lines;
        lines.reserve(sites.size());
        for (const auto& s : sites) lines.push_back(s->line());
        NewListServer->ClearRows();
        NewListServer->AddRows(std::move(lines));
    }
};

TfrmTestConnect::TfrmTestConnect(LoginEnvironment& env, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Impl>(env)) {
    setObjectName(QStringLiteral("TfrmTestConnect"));
    setWindowTitle(U("交易测速"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* title = new QLabel(U("交易服务器测速列表"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);

    TNewList* list = new TNewList(this);
    d->NewListServer = list;
    list->setObjectName(QStringLiteral("NewListServer"));
    list->setAccessibleName(title->text());
    list->SetMaskChar('|');
    list->MyTitle = G("交易服务器测速列表");
    list->setToolTip(U("双击一列系统自动选择该站点"));
    list->AddColumn(U("序号"), 40, QStringLiteral("No"));
    list->AddColumn(U("交易所服务器"), 150, QStringLiteral("Name"));
    list->AddColumn(U("状态"), 90, QStringLiteral("Status"));
    list->AddColumn(U("速度"), 90, QStringLiteral("Time"));
    list->AddColumn(U("拥挤度"), 70, QStringLiteral("Count"));
    list->NumberColumns();
    list->SetFieldDefs({"No|ftInteger", "Name|ftString", "Status|ftString", "Time|ftString",
                        "Count|ftString", "Ip|ftString", "Port|ftString", "Time2|ftFloat",
                        "ConnectCount|ftString"});
    // The style handler and btnOkClick use a list row directly as an index into sites, so the
    // displayed order must stay the one refill gave.
    list->SetNoOrderFields({"No", "Name", "Status", "Time", "Count"});
    list->setMinimumSize(460, 220);
    list->SetCellStyleHandler([this](int row, int column, TNewListCellStyle& style) {
        if (column != kStatus || row < 0 || row >= static_cast<int>(d->sites.size())) return;
        const std::string& status = d->sites[static_cast<size_t>(row)]->status;
        if (status == StatusConnecting())
            style.textColor = Qt::blue;
        else if (status == StatusConnected())
            style.textColor = QColor(0, 128, 0);
        else if (status == StatusTimedOut() || status == StatusFailed() || status == StatusIdle())
            style.textColor = Qt::red;
    });
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { btnOkClick(); });

    d->btnTest = new QPushButton(U("重新测速"), this);
    d->btnTest->setObjectName(QStringLiteral("btnTest"));
    d->btnOk = new QPushButton(U("确定"), this);
    d->btnOk->setObjectName(QStringLiteral("btnOk"));
    d->btnCancel = new QPushButton(U("取消"), this);
    d->btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(d->btnTest, &QPushButton::clicked, this, &TfrmTestConnect::btnTestClick);
    connect(d->btnOk, &QPushButton::clicked, this, &TfrmTestConnect::btnOkClick);
    connect(d->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    d->tmrEnable = new QTimer(this);
    d->tmrEnable->setObjectName(QStringLiteral("tmrEnable"));
    d->tmrEnable->setInterval(1000);
    connect(d->tmrEnable, &QTimer::timeout, this, &TfrmTestConnect::tmrEnableTimer);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(d->btnTest);
    buttons->addStretch();
    buttons->addWidget(d->btnOk);
    buttons->addWidget(d->btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(list);
    top->addLayout(buttons);

    // FormClose: the sockets are closed and the timer stops.
    connect(this, &QDialog::finished, this, [this] {
        // Idle is set before the abort so that a close reported with an error is not taken for a
        // failure while awaiting an answer. Stopping the timer keeps a closed dialog from sorting
        // its rows.
        d->tmrEnable->stop();
        for (auto& s : d->sites) {
            s->state = SpeedSite::State::Idle;
            s->socket->abort();
        }
    });

    // FormCreate: one row and one connection per trade site of Kestrion.ini.
    IniFile ini(env.iniPath());
    // The presence of IPn alone decides whether site n exists; a missing port reads as "0". Rows
    // are numbered by what was found: with IP1 and IP3 set, the rows are 1 and 2.
    for (int n = 1; n <= kMaxSites; ++n) {
        const std::string ipKey = "IP" + std::to_string(n);
        if (!ini.ValueExists("Address", ipKey)) continue;
        auto site = std::make_unique<SpeedSite>();
        site->no = static_cast<int>(d->sites.size()) + 1;
        site->name = ini.ReadString("Address", "Name" + std::to_string(n));
        site->status = StatusIdle();
        // The address is stored scrambled in the ini file and is unscrambled with the current
        // protocol setting.
        site->ip = UnscramblePassword(ini.ReadString("Address", ipKey), env.ctx.Protocol);
        site->port = ini.ReadString("Address", "ServerPort" + std::to_string(n), "0");
        site->socket = std::make_unique<TradeConnection>();
        site->socket->setConnectTimeout(kConnectTimeoutMs);
        site->reader = std::make_unique<PacketReader>(env.ctx.Protocol, ReaderPolicy::SpeedTest());
        SpeedSite* raw = site.get();
        connect(raw->socket.get(), &TradeConnection::sessionConnected, this,
                [this, raw](int error) {
                    const int row = d->rowOf(raw);
                    if (raw->state != SpeedSite::State::Connecting) return;
                    if (error != 0)
                        ServerError(row, error);
                    else
                        ServerConnect(row);
                });
        connect(raw->socket.get(), &TradeConnection::sessionClosed, this, [this, raw](int error) {
            // A connection that breaks while the answer is awaited is a socket error.
            if (error != 0 && raw->state == SpeedSite::State::Awaiting)
                ServerError(d->rowOf(raw), error);
        });
        connect(raw->socket.get(), &TradeConnection::dataAvailable, this,
                [this, raw] { ServerRead(d->rowOf(raw)); });
        d->sites.push_back(std::move(site));
    }
    d->refill();
    // The first round starts here, before the dialog is shown; its results come in through signals
    // once the event loop runs.
    btnTestClick();
}

// The handlers use d, and the sockets are destroyed along with d after this body, so they are
// detached from the dialog first.
TfrmTestConnect::~TfrmTestConnect() {
    // The connections go without events.
    for (auto& s : d->sites) s->socket->disconnect(this);
}

void TfrmTestConnect::setSiteSelector(std::function<void(const std::string&)> selector) {
    d->siteSelector = std::move(selector);
}

// Can be called at any stage: rows come in the current list order, and a site without an answer
// carries ">99999(ms)". The name is passed on as read from the ini file, without the bar
// replacement made for display.
std::vector<FastestSiteRow> TfrmTestConnect::fastestRows() const {
    std::vector<FastestSiteRow> rows;
    for (const auto& s : d->sites) rows.push_back({s->time, s->count, s->connectCount, s->name});
    return rows;
}

void TfrmTestConnect::btnTestClick() {
    if (d->sites.empty()) {
        // On the constructor's call the dialog is not visible yet, so the message is attached to
        // the parent instead.
        d->env.messages.show(isVisible() ? this : parentWidget(), MessageKind::Information,
                             U("没有设置服务器！"));
        return;
    }
    // All rows are reset and marked as connecting before the first connect starts, so an immediate
    // failure in the loop below writes over a fresh row and is not wiped by a later reset. State
    // passes through Idle so that the abort cannot count as an error of the old round.
    for (auto& s : d->sites) {
        s->state = SpeedSite::State::Idle;
        s->socket->abort();
        s->reader->clear();
        // A site measured before is measured afresh: an earlier answer does not stand for it.
        s->time = kNoTimeText;
        s->time2 = kNoTime;
        s->count = "0";
        s->connectCount.clear();
        s->status = StatusConnecting();
        s->state = SpeedSite::State::Connecting;
    }
    d->refill();
    d->btnTest->setEnabled(false);
    d->tmrEnable->start();
    for (size_t i = 0; i < d->sites.size(); ++i) {
        SpeedSite& s = *d->sites[i];
        long long port = 0;
        TryParseInt(s.port, port);
        // A port outside 0 to 65535 becomes 0: 70000 and -1 both end as 0.
        if (port < 0 || port > 65535) port = 0;
        // A connect that cannot start fails the row at once.
        if (!s.socket->connectTo(s.ip, static_cast<int>(port)))
            ServerError(static_cast<int>(i), s.socket->lastError());
    }
}

void TfrmTestConnect::ServerConnect(int row) {
    if (row < 0 || row >= static_cast<int>(d->sites.size())) return;
    SpeedSite& s = *d->sites[static_cast<size_t>(row)];
    s.status = StatusConnected();
    ProgramContext& ctx = d->env.ctx;
    ctx.Operator.RequestFunction = "5999";
    // The time of day as a day fraction; the answer time is measured on the steady clock.
    const double dayFraction = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    // Noon is 43200000 of 86400000 ms, so the body is "0.5|".
    ctx.Operator.RequestBody = QString::number(dayFraction, 'g', 15).toStdString() + "|";
    std::string packError;
    int len = 0;
    // The operator fields and the send buffer belong to the shared context and serve every site in
    // turn, so filling, packing and sending stay together in this one call.
    if (!PackRequest(ctx, ctx.SendBuffer, len, packError)) {
        ServerError(row, kErrSocketOther);
        return;
    }
    // Clock and state are set before the send, so the measured time includes the sending and an
    // answer finds the site already in Awaiting. A send that takes fewer than len bytes counts as
    // a broken connection.
    s.sentAtMs = d->env.clock.nowMs();
    s.state = SpeedSite::State::Awaiting;
    d->showRow(&s);
    if (s.socket->send(ctx.SendBuffer.data(), len) < len) ServerError(row, kWsaConnReset);
}

void TfrmTestConnect::ServerRead(int row) {
    if (row < 0 || row >= static_cast<int>(d->sites.size())) return;
    SpeedSite& s = *d->sites[static_cast<size_t>(row)];
    // The socket is read before the state check, so bytes that arrive when no answer is awaited
    // are taken out and dropped.
    const std::string data = s.socket->readAll();
    if (s.state != SpeedSite::State::Awaiting) return;
    bool closeSocket = false;
    // One feed may raise several events. The callback just notes in closeSocket that the
    // connection is finished with; the closing itself waits until feed has returned.
    s.reader->feed(data, [&](ReaderEvent& event) {
        switch (event.kind) {
            case ReaderEvent::Kind::UnsupportedCipher:
                closeSocket = true;
                d->env.messages.show(isVisible() ? this : parentWidget(), MessageKind::Error,
                                     QStringFromGbk(event.message));
                return;
            case ReaderEvent::Kind::InflateFailed:
            case ReaderEvent::Kind::TooLong:
                s.reader->stop();
                closeSocket = true;
                return;
            case ReaderEvent::Kind::BadStart:
            case ReaderEvent::Kind::Malformed:
                return;
            case ReaderEvent::Kind::Answer:
                break;
        }
        // An answer with another return code is passed over and the site goes on waiting. The
        // state check makes the first good answer count when one feed delivers more than one.
        if (event.header.ReturnCode() != '0' || s.state != SpeedSite::State::Awaiting) return;
        const EchoRecord echo(FirstRecord(event.text));
        const std::string& limit = echo.text(EchoField::ConnectionLimit);
        s.connectCount = limit.empty() ? "-1" : limit;
        const int64_t elapsed = d->env.clock.nowMs() - s.sentAtMs;
        // 37 ms gives "=37(ms)" and key 37. An elapsed time of 0 is shown as "<1(ms)" with key 1,
        // which ties with a measured 1 ms.
        if (elapsed >= 1) {
            s.time = "=" + std::to_string(elapsed) + "(ms)";
            s.time2 = elapsed;
        } else {
            s.time = "<1(ms)";
            s.time2 = 1;
        }
        s.count = echo.text(EchoField::ClientCount);
        s.state = SpeedSite::State::Done;
        closeSocket = true;
        s.reader->stop();
    });
    d->showRow(&s);
    if (closeSocket) {
        // Reached when the reader gave up without a good answer. Done keeps the close from being
        // reported as a socket error, so the row stays connected in status with no time.
        if (s.state == SpeedSite::State::Awaiting) s.state = SpeedSite::State::Done;
        s.socket->close();
    }
}

void TfrmTestConnect::ServerError(int row, int error) {
    if (row < 0 || row >= static_cast<int>(d->sites.size())) return;
    SpeedSite& s = *d->sites[static_cast<size_t>(row)];
    // Done comes before the abort, so a close signal caused by it cannot lead back into this
    // method.
    s.state = SpeedSite::State::Done;
    s.socket->abort();
    s.status = error == kWsaTimedOut ? StatusTimedOut() : StatusFailed();
    s.time = kNoTimeText;
    s.time2 = kNoTime;
    d->showRow(&s);
}

void TfrmTestConnect::tmrEnableTimer() {
    // The round ends at the first tick with no row connecting. A site that has connected but not
    // answered by then is reset below and keeps 99999 as its time.
    for (const auto& s : d->sites) {
        if (s->status == StatusConnecting()) {
            d->btnTest->setEnabled(false);
            return;
        }
    }
    d->tmrEnable->stop();
    // Sorted by Time2 (stable, so equal times keep their order), then numbered afresh.
    std::vector<std::string> keys;
    keys.reserve(d->sites.size());
    // Each key pairs a time with the old index. Times 80, 99999 and 35 give "80|0|", "99999|1|"
    // and "35|2|"; sorted, the old indexes read 2, 0, 1, and those sites become rows 1, 2 and 3.
    for (size_t i = 0; i < d->sites.size(); ++i)
        keys.push_back(std::to_string(d->sites[i]->time2) + "|" + std::to_string(i) + "|");
    SortLinesByField(keys, 0, '|', '2');
    std::vector<std::unique_ptr<SpeedSite>> sorted;
    sorted.reserve(d->sites.size());
    for (const std::string& k : keys)
        sorted.push_back(std::move(d->sites[std::stoul(GetField(k, 1))]));
    // The moves above leave null pointers in the old vector, so it is replaced before anything
    // looks up a row.
    d->sites = std::move(sorted);
    int no = 0;
    for (auto& s : d->sites) {
        s->no = ++no;
        // Each connection moves with its row and is ready for the next test.
        s->state = SpeedSite::State::Idle;
        s->socket->abort();
        s->reader->clear();
    }
    d->refill();
    d->btnTest->setEnabled(true);
}

void TfrmTestConnect::btnOkClick() {
    if (d->sites.empty()) {
        d->env.messages.show(isVisible() ? this : parentWidget(), MessageKind::Information,
                             U("没有设置服务器！"));
        return;
    }
    std::vector<int> selected = d->NewListServer->SelectedRows();
    // With nothing selected the first row is taken, which after a finished round is the fastest
    // site. An index beyond the sites also falls back to row 0.
    int row = selected.empty() ? 0 : selected.front();
    if (selected.empty()) d->NewListServer->SelectRow(0);
    if (row >= static_cast<int>(d->sites.size())) row = 0;
    // The selector is optional and gets the unaltered name. It runs before accept, which emits
    // finished and so aborts the connections.
    if (d->siteSelector) d->siteSelector(d->sites[static_cast<size_t>(row)]->name);
    accept();
}
