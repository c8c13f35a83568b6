/*
 * Turns the push channel's datagrams into rows of the returns list, alerts, and signals or hook
 * calls for the order pages. A datagram goes through intake_, which cuts it into records, and each
 * record goes by its type to a text, structured or notice handler. marks_ runs parallel to the
 * rows of the list, so rows are added and deleted through addRow, which keeps both in step. The
 * steps added to the system timer send the keep-alive notices and end old highlights. The login
 * notice leaves once the window has been activated and the channel is ready, whichever comes last.
 */
#include "return_intake.h"

#include <QByteArray>
#include <QComboBox>
#include <QHostAddress>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/steady_clock.h"
#include "common/udp_frames.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"
#include "mainform/proxied_udp_channel.h"
#include "mainform/udp_channel.h"

namespace {

// Position of `needle` in `s` at a character boundary; npos when none.
size_t FindGbk(std::string_view s, std::string_view needle) {
    // Steps by whole characters: a lead byte takes its trail byte along, so the needle cannot
    // match from the middle of a two-byte character. A lead byte at the very end counts as one
    // byte, which keeps the index inside the text.
    for (size_t i = 0; i + needle.size() <= s.size();) {
        if (s.compare(i, needle.size(), needle) == 0) return i;
        i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return std::string_view::npos;
}

bool HasGbk(std::string_view s, std::string_view needle) {
    return FindGbk(s, needle) != std::string_view::npos;
}

// A hands text as a whole number, rounded; the text itself when it is no number.
std::string RoundedHands(const std::string& hands) {
    // The bound lies below 2^53, so the double still holds whole numbers exactly and llround
    // cannot overflow. "3.0" gives "3", "2.5" gives "3" (halves go away from zero), and "abc"
    // comes back trimmed.
    double v = 0;
    if (!TryParseDecimal(TrimView(hands), v) || !std::isfinite(v) || std::fabs(v) > 9e15)
        return TrimStr(hands);
    return std::to_string(std::llround(v));
}

}  // namespace

// The order of the table decides, not the position in the text: a message holding both "回报" and
// "撤单成功" gives 2, because the general word "回报" is tried last.
int ReturnAlertKind(std::string_view text) {
    static const std::pair<std::string, int> keywords[] = {
        {G("撤单成功"), 2}, {G("撤单失败"), 3}, {G("下单成功"), 0},
        {G("下单废单"), 1}, {G("回报"), 4},
    };
    for (const auto& [word, kind] : keywords)
        if (HasGbk(text, word)) return kind;
    return -1;
}

MainReturnIntake::MainReturnIntake(TfrmMain& main, const SteadyClock& clock)
    : QObject(&main), main_(main), clock_(clock) {
    QWidget* panel = main.pnlEntrustBottom;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    dxTreeListRealBack = new TNewList(panel);
    dxTreeListRealBack->setObjectName(QStringLiteral("dxTreeListRealBack"));
    dxTreeListRealBack->setAccessibleName(QString::fromUtf8("回报信息"));
    dxTreeListRealBack->AddColumn(QString::fromUtf8("回报信息"), 600,
                                  QStringLiteral("dxTreeListRealBackColumn1"));
    dxTreeListRealBack->NumberColumns();
    dxTreeListRealBack->SetShowHeader(false);
    layout->addWidget(dxTreeListRealBack);
    // The handler looks marks up by row index, and its bounds checks cover the moment when the
    // list already has a row that marks_ does not have yet.
    dxTreeListRealBack->SetCellStyleHandler([this](int row, int, TNewListCellStyle& style) {
        if (row >= 0 && row < static_cast<int>(marks_.size()) && marks_[row]) {
            const TCellMark& m = *marks_[row];
            const bool on = m.Mode == '0';
            style.textColor = on ? m.FlashColor : m.Color;
            style.font.setPointSize(on ? m.FlashFontSize : m.FontSize);
            style.font.setBold(on);
        }
        const std::vector<std::string>& lines = dxTreeListRealBack->DataLines();
        if (row >= 0 && row < static_cast<int>(lines.size())) {
            static const std::string warning = G("警告");
            static const std::string error = G("错误");
            // Runs after the mark's colours, so a row with either word is red even while
            // highlighted; the mark's size and bold type stay.
            if (HasGbk(lines[row], warning) || HasGbk(lines[row], error)) style.textColor = Qt::red;
        }
    });
    main.RegisterList(dxTreeListRealBack, {"Text|ftString"});
    SystemTimer& timer = main.Timer();
    timer.addStep(TickStage::KeepAlive, [this](int64_t) {
        keepClientsConnected();
        return true;
    });
    // Both steps return true, because a step that returns false ends the whole tick and the stages
    // after it would not run.
    timer.addStep(TickStage::Quotes, [this](int64_t nowMs) {
        ExpireMarks(nowMs);
        return true;
    });
}

MainReturnIntake::~MainReturnIntake() = default;

// Every 65th tick while the trade connection stands: "KeepConnect" for the client and for each
// client of the order-query client box.
void MainReturnIntake::keepClientsConnected() {
    // The count starts over before the connection is looked at, so a period that falls due while
    // disconnected is skipped, not made up for on reconnecting.
    if (++keepConnectTicks_ < SystemTimer::kKeepConnectTicks) return;
    keepConnectTicks_ = 0;
    if (main_.Environment().tradeSocket.state() != TradeConnection::State::Connected) return;
    const std::string self = std::to_string(main_.Environment().ctx.Operator.ClientNo);
    SendKeepConnect(self);
    if (!hooks.clientItems) return;
    const std::string all = G("全部");
    for (const std::string& item : hooks.clientItems()) {
        // The client number is the item's text up to the first space, or the whole text when there
        // is none: "10023 abc" gives "10023". The entry for all clients and the logged-in client,
        // already served above, are passed over.
        const std::string client = item.substr(0, item.find(' '));
        if (client.empty() || client == all || client == self) continue;
        SendKeepConnect(client);
    }
}

void MainReturnIntake::attach(UdpChannel* channel) {
    channel_ = channel;
    // A new channel may warn about foreign datagrams once more.
    foreignWarned_ = false;
    const TROperator& op = main_.Environment().ctx.Operator;
    Ipv4Endpoint server;
    if (MakeIpv4Endpoint(TrimView(op.TradeHost), op.PushPort, server)) intake_.setServer(server);
    if (!channel) return;
    connect(channel, &UdpChannel::datagram, this, &MainReturnIntake::WSocketRealBackDataAvailable);
    connect(channel, &UdpChannel::receiveError, this, [this](int error) {
        AddErrorRow(G("错误：接收成交回报出错[") + SocketErrorText(error) + "]");
    });
    connect(channel, &UdpChannel::channelError, this, [this, channel](const QString& text) {
        AddErrorRow(
            ChannelErrorRow("错误：接收成交回报侦听失败，不能接收到成交回报！", channel, text));
    });
    connect(channel, &UdpChannel::foreignDatagram, this, &MainReturnIntake::warnForeign);
    if (auto* proxied = qobject_cast<ProxiedUdpChannel*>(channel)) {
        connect(proxied, &ProxiedUdpChannel::readFailed, this,
                [this] { AddErrorRow(G("错误：接收回报侦听失败，请检查代理网络是否正常！！")); });
        // Catches up on a login notice that could not leave at activation because the channel was
        // not ready. loginInSent_ keeps a later ready signal from sending it again.
        connect(proxied, &ProxiedUdpChannel::channelReady, this, [this] {
            if (activated_ && !loginInSent_) loginInSent_ = SendLoginIn();
        });
    }
}

// The pointer leads into marks_, so it holds only until rows are next added or highlights expire.
const TCellMark* MainReturnIntake::mark(int row) const {
    if (row < 0 || row >= static_cast<int>(marks_.size()) || !marks_[row]) return nullptr;
    return &*marks_[row];
}

void MainReturnIntake::WSocketRealBackDataAvailable(const QByteArray& data,
                                                    const QHostAddress& from, quint16 port) {
    const bool structured = IsStructuredReturnServer(main_.Environment().ctx.Operator.ServerKind);
    const PushIntake::Result r =
        intake_.feed(std::string_view(data.constData(), data.size()),
                     ServerSideSender(intake_.server(), from, port), structured);
    // The records are still worked through after this, since one call can report a foreign sender
    // and the loop simply finds no records when there are none.
    if (r.foreign) warnForeign();
    try {
        for (const PushRecord& record : r.records) {
            switch (record.type) {
                case TPushRecordType::TextReturn:
                    handleText(record.record);
                    break;
                case TPushRecordType::StructuredReturn:
                    handleStructured(record.record);
                    break;
                case TPushRecordType::SystemNotice:
                    handleNotice(record.record);
                    break;
            }
        }
    } catch (const std::exception&) {
        // A record that throws ends the work on this datagram: the records after it are not
        // handled, and the kept remainder is dropped so that the next datagram is not joined to
        // it. The exception must not travel on into Qt's event loop.
        intake_.clearLeftover();
    }
}

// The flag is cleared before the hook runs, so a held return is tried again just once. The result
// is true even if the row is still not found.
bool MainReturnIntake::ApplyHeldReturn() {
    if (!PushedRowMissing || !hooks.updateEntrustRow) return false;
    PushedRowMissing = false;
    hooks.updateEntrustRow(LastPushedEntrustNo, RoundedHands(LastPushedLots), LastPushedStatus);
    return true;
}

bool MainReturnIntake::normalEntryShows() const {
    return main_.PageControlLumbrook->currentWidget() == main_.TabsEntrust &&
           main_.PageControlEntrust->currentWidget() == main_.TabsNormalEntrust;
}

// Compares the whole number, so "100" does not match the item "10023 abc". Without a hook or
// without items, the logged-in client is the one known client; an empty number is never known.
bool MainReturnIntake::knownClient(std::string_view clientNo) const {
    std::vector<std::string> items;
    if (hooks.clientItems) items = hooks.clientItems();
    if (items.empty()) items.push_back(std::to_string(main_.Environment().ctx.Operator.ClientNo));
    const std::string_view client = TrimView(clientNo);
    if (client.empty()) return false;
    for (const std::string& item : items)
        if (std::string_view(item).substr(0, item.find(' ')) == client) return true;
    return false;
}

// The refreshes and the prefill depend on the page in front and on the option, not on the client.
// The client number decides just about the row and the alert.
void MainReturnIntake::handleText(std::string_view record) {
    const TextReturn r = ParseTextReturn(record);
    QWidget* page = main_.PageControlLumbrook->currentWidget();
    if (page == main_.TabsQueryEntrust) {
        Q_EMIT queryEntrustsAsked();
    } else if (page == main_.TabsEntrust) {
        QWidget* sub = main_.PageControlEntrust->currentWidget();
        if (sub == main_.TabsNormalEntrust) Q_EMIT refreshEntrustListAsked();
    }
    if (normalEntryShows() && HasGbk(r.message, G("撤单成功")))
        Q_EMIT refreshCodeInfoAsked();
    if (bOpenAutoFitDropParmeter) {
        if (const std::optional<ClosingPrefill> p = TextReturnPrefill(r.message))
            Q_EMIT closingOrderPrefill(*p);
    }
    if (knownClient(r.clientNo)) {
        AddReturnRow(r.message);
        alert(r.message);
    }
}

void MainReturnIntake::handleStructured(std::string_view record) {
    const StructuredReturn r = ParseStructuredReturn(record);
    const std::string& kind = main_.Environment().ctx.Operator.ServerKind;
    // Looks for the single character for withdrawal in the status text, which depends on the
    // server kind; status 0 is left out before any text is looked up.
    if (normalEntryShows() && r.status != 0 && HasGbk(EntrustStatusText(r.status, kind), G("撤")))
        Q_EMIT refreshCodeInfoAsked();
    StructuredReturnSeen = true;
    // Called before the client is checked, because building the text also keeps the last pushed
    // order, prefills a closing order and rewrites the order's row. Moving it into the condition
    // would lose these effects for other clients.
    const std::string text = FormatPushedReturn(record);
    if (knownClient(r.fundAccount)) {
        AddReturnRow(text);
        alert(text);
    }
}

std::string MainReturnIntake::FormatPushedReturn(std::string_view record) {
    // A blank record returns before anything is kept, so the last pushed order stays as it was.
    if (TrimView(record).empty()) return {};
    const StructuredReturn r = ParseStructuredReturn(record);
    LastPushedStatus = r.status;
    LastPushedEntrustNo = r.orderNo;
    LastPushedLots = r.hands;
    if (bOpenAutoFitDropParmeter) {
        if (const std::optional<ClosingPrefill> p = StructuredReturnPrefill(r))
            Q_EMIT closingOrderPrefill(*p);
    }
    const std::string text = PushedReturnText(r);
    // When the hook finds no row for the order number, the flag goes up and ApplyHeldReturn can
    // repeat the rewrite from the LastPushed fields once the list has been filled.
    if (normalEntryShows() && hooks.updateEntrustRow)
        PushedRowMissing = !hooks.updateEntrustRow(r.orderNo, RoundedHands(r.hands), r.status);
    return text;
}

void MainReturnIntake::handleNotice(std::string_view record) {
    const std::string text = SystemNoticeText(record);
    // The text is handed over before the page test, so the notice arrives even when the system
    // page is not brought to the front.
    if (hooks.showSystemNotice) hooks.showSystemNotice(text);
    // A login that does not see the system page (the fund password) keeps the page in front.
    if (!main_.PageShown(main_.TabSConfig)) return;
    main_.PageControlLumbrook->setCurrentWidget(main_.TabSConfig);
    main_.PageControlConfig->setCurrentWidget(main_.TabSLogin);
}

// Reached both from the channel's own signal and from the result of the intake. One row per
// attached channel is enough: error rows do not trim the list, so a stream of foreign datagrams
// would make it grow without end.
void MainReturnIntake::warnForeign() {
    if (foreignWarned_) return;
    foreignWarned_ = true;
    AddErrorRow(G("警告：收到非服务器地址的数据包，已丢弃！"));
}

void MainReturnIntake::alert(const std::string& text) {
    const int kind = ReturnAlertKind(text);
    if (kind >= 0 && main_.playAlert) main_.playAlert(kind);
}

void MainReturnIntake::AddReturnRow(const std::string& text) {
    addRow(text, true);
}

void MainReturnIntake::AddErrorRow(const std::string& text) {
    addRow(text, false);
}

void MainReturnIntake::addRow(const std::string& text, bool highlight) {
    TNewList& list = *dxTreeListRealBack;
    // Brings the marks back in line if the row count changed elsewhere, for example when the list
    // was emptied; the erase and index steps below rely on equal sizes.
    if (marks_.size() != static_cast<size_t>(list.RowCount()))
        marks_.resize(static_cast<size_t>(list.RowCount()));
    if (highlight) {
        // Trims before adding: 23 rows shrink to 20 and the new one becomes the 21st. Each
        // deletion moves the remaining rows up by one, so their marks are moved with them;
        // otherwise the highlights would sit on the wrong rows.
        while (list.RowCount() > kKeptRows) {
            list.DeleteRow(0);
            marks_.erase(marks_.begin());
            for (std::optional<TCellMark>& m : marks_)
                if (m) --m->Row;
        }
    }
    // The row text is one field: a separator in it would cut the message.
    std::string line = text;
    // A trail byte in GBK can have the same value as '|', so two-byte characters are stepped over
    // whole; replacing that byte would spoil the character.
    for (size_t i = 0; i < line.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size())
            ++i;
        else if (line[i] == '|')
            line[i] = ' ';
    }
    const int row = list.AddRow(line);
    std::optional<TCellMark> mark;
    if (highlight) {
        const TListFont font = list.ListFont();
        // A font set in pixels reports a point size of -1, so 9 is taken instead; the highlight is
        // then 11 points.
        const int size = font.font.pointSize() > 0 ? font.font.pointSize() : 9;
        TCellMark m;
        m.Row = row;
        m.Column = 0;
        m.Color = font.color.isValid() ? font.color : QColor(Qt::black);
        m.FontSize = size;
        m.FlashColor = QColor(0, 128, 0);
        m.FlashFontSize = size + 2;
        m.Time = clock_.nowMs();
        m.Mode = '0';
        mark = m;
    }
    marks_.resize(static_cast<size_t>(list.RowCount()));
    marks_[row] = mark;
    list.scrollToBottom();
    list.viewport()->update();
}

// While another page is in front nothing expires, so a return that arrived meanwhile is still
// highlighted when the order page comes up and turns plain at the next tick if its time is over. A
// mark set at 10000 ms goes at the first tick from 15000 ms on.
void MainReturnIntake::ExpireMarks(int64_t nowMs) {
    if (main_.PageControlLumbrook->currentWidget() != main_.TabsEntrust) return;
    bool changed = false;
    for (std::optional<TCellMark>& m : marks_) {
        if (m && m->Mode == '0' && nowMs - m->Time >= kHighlightMs) {
            m.reset();  // plain again
            changed = true;
        }
    }
    if (changed) dxTreeListRealBack->viewport()->update();
}

// False without a channel or before it is ready; the caller keeps that result so that the notice
// can be sent later.
bool MainReturnIntake::SendLoginIn() {
    const TROperator& op = main_.Environment().ctx.Operator;
    return channel_ && channel_->isReady() &&
           channel_->sendText(op.TradeHost, op.PushPort,
                              LoginInNotice(std::to_string(op.ClientNo)));
}

bool MainReturnIntake::SendKeepConnect(const std::string& clientNo) {
    const TROperator& op = main_.Environment().ctx.Operator;
    return channel_ && channel_->isReady() &&
           channel_->sendText(op.TradeHost, op.PushPort, KeepConnectNotice(clientNo));
}

bool MainReturnIntake::SendLogOut() {
    const TROperator& op = main_.Environment().ctx.Operator;
    return channel_ && channel_->isReady() &&
           channel_->sendText(op.TradeHost, op.PushPort, LogOutNotice(std::to_string(op.ClientNo)));
}

// activated_ is set before sending, so even when the notice fails here the ready handler in attach
// knows that it is due. Later activations do nothing.
void MainReturnIntake::FormActivated() {
    if (activated_) return;
    activated_ = true;
    loginInSent_ = SendLoginIn();
}
