// TfrmMain: sending requests, and the trade connection's events after the login.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <climits>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "main_form.h"

namespace {

const QColor kConnectedColor(Qt::black);
const QColor kDisconnectedColor(255, 0, 0);

std::string ReloginBody(const std::string& client, const std::string& password,
                        const std::string& version, int passwordKind) {
    return "0||" + client + "|||" + password + "|" + version + "|" + std::to_string(passwordKind) +
           "|1|0|";
}

}  // namespace

bool TfrmMain::Send(const std::string& function, const RequestBody& body, Origin from,
                    SendMode mode) {
    if (from.routes()) dispatcher_.setWayBack(from.page());
    if (!body.refusedField().empty()) {
        MsgBoxCentered(env_.messages,
                       QString::fromStdString(body.refusedField()) + QString::fromUtf8("不能含有“|”或换行符！"),
                       MessageKind::Warning);
        return false;
    }
    return sendText(function, body.text(), mode);
}

// Writes the request and sends it; the shell's own requests whose body does not start with the
// common fields (the login again) come here directly.
bool TfrmMain::sendText(const std::string& function, std::string body, SendMode mode) {
    TROperator& op = env_.ctx.Operator;
    op.RequestFunction = function;
    op.RequestBody = std::move(body);
    if (mode.force) op.MaySend = true;
    return mode.recordCount ? SendRequestWithCount(*mode.recordCount) : SendRequest();
}

bool TfrmMain::SendRequest() {
    return sendPacked(nullptr);
}

bool TfrmMain::SendRequestWithCount(int count) {
    return sendPacked(&count);
}

bool TfrmMain::sendPacked(const int* count) {
    ProgramContext& ctx = env_.ctx;
    TROperator& op = ctx.Operator;
    // Once the window closes (the servers were told "LogOut"), the focus leaving an input as the
    // window hides sends nothing.
    if (closing_) return false;
    if (!op.MaySend) {
        warning("上次请求未应答！");
        return false;
    }
    const std::string function = TrimStr(op.RequestFunction);
    std::string error;
    int len = 0;
    const bool packed = count ? PackRequestWithCount(ctx, ctx.SendBuffer, len, *count, error)
                              : PackRequest(ctx, ctx.SendBuffer, len, error);
    if (!packed) {
        MsgBoxCentered(env_.messages, QStringFromGbk(error), MessageKind::Warning);
        return false;
    }
    TradeConnection& sock = env_.tradeSocket;
    if (sock.state() != TradeConnection::State::Connected) {
        ctx.StatusDisplay = {'1', G("服务器忙或者与Internet连接断开！")};
        ShowStatusHint();
        return false;
    }
    const int written = env_.writeRequest ? env_.writeRequest(ctx.SendBuffer.data(), len)
                                          : sock.send(ctx.SendBuffer.data(), len);
    if (written < len) {
        warning("发送失败，请检查通讯线路！");
        // What part of the packet left must not be followed by another packet on the same
        // stream: the connection is dropped, and the reconnect starts afresh.
        if (sock.state() != TradeConnection::State::Closed) sock.abort();
        return false;
    }
    op.MaySend = false;
    // While requests go out back to back with none answered, the time-out counts from the first
    // of them: a server that answers nothing times out however often a page sends again.
    if (!(op.AwaitingAnswer && sentUnanswered_))
        op.RequestTime = static_cast<double>(env_.clock.nowMs()) / 1000.0;
    sentUnanswered_ = true;
    op.AwaitingAnswer = true;
    lastSentFunction_ = function;
    long long number = 0;
    if (!TryParseInt(function, number) || number < INT_MIN || number > INT_MAX) number = 0;
    ctx.StatusDisplay = {'0',
                         G("正在等待『") + FunctionName(static_cast<int>(number)) + G("』应答...")};
    ShowStatusHint();
    return true;
}

void TfrmMain::TradeDataAvailable() {
    lastArrivalMs_ = env_.clock.nowMs();
    dispatcher_.TradeDataAvailable(env_.tradeSocket.readAll());
}

void TfrmMain::dropConnection(const std::string& why) {
    TradeConnection& sock = env_.tradeSocket;
    if (sock.state() == TradeConnection::State::Closed) return;
    dropReason_ = why;
    sock.abort();
}

void TfrmMain::setSocketWord(bool connected) {
    QPalette p = pnlSocketStatus->palette();
    p.setColor(QPalette::WindowText, connected ? kConnectedColor : kDisconnectedColor);
    pnlSocketStatus->setPalette(p);
    pnlSocketStatus->setText(QString::fromUtf8(connected ? "通讯正常" : "通讯断开"));
}

void TfrmMain::TradeSessionClosed(int error) {
    if (closing_) return;
    if (tickRunning()) {
        // Handled when the tick ends; the connection word tells the truth at once.
        setSocketWord(false);
        pendingLosses_.push_back({Loss::Kind::Closed, error});
        return;
    }
    handleLoss({Loss::Kind::Closed, error});
}

void TfrmMain::TradeSessionError(int error) {
    if (closing_) return;
    if (tickRunning()) {
        // Handled when the tick ends; the connection word tells the truth at once.
        setSocketWord(false);
        pendingLosses_.push_back({Loss::Kind::Error, error});
        return;
    }
    handleLoss({Loss::Kind::Error, error});
}

void TfrmMain::handleLoss(const Loss& loss) {
    if (closing_) return;
    if (env_.beep)
        env_.beep();
    else
        QApplication::beep();
    setSocketWord(false);
    const bool closed = loss.kind == Loss::Kind::Closed;
    // A connection the window dropped itself says why, once; the countdown follows it.
    const std::string hint = !dropReason_.empty() ? G("通讯断开:") + dropReason_
                             : closed && loss.error != 0
                                 ? G("通讯断开:") + SocketErrorText(loss.error)
                                 : G("通讯断开，请检查线路");
    dropReason_.clear();
    pnlHint->setText(QStringFromGbk(hint));
    DisconnectText = hint;
    const std::string left = std::to_string(kReconnectSeconds - reconnectTag_) + G("秒");
    env_.ctx.StatusDisplay = {
        '1', DisconnectText +
                 (closed ? G("，离断线自动重新连接还剩：") : G("，离断线自动重新连接,还剩：")) +
                 left};
    ShowStatusHint();
    if (closed) {
        // What an interrupted download or bill query left disabled: the pages put theirs back.
        if (!PageControlLumbrook->isEnabled()) PageControlLumbrook->setEnabled(true);
        Q_EMIT connectionClosed();
    }
    if (!TimrReconnect->isActive()) TimrReconnect->start();
}

void TfrmMain::TimrReconnectTimer() {
    TROperator& op = env_.ctx.Operator;
    ++reconnectTag_;
    if (reconnectTag_ < kReconnectSeconds) {
        env_.ctx.StatusDisplay = {'1', DisconnectText + G("，离断线自动重新连接,还剩：") +
                                           std::to_string(kReconnectSeconds - reconnectTag_) +
                                           G("秒")};
        ShowStatusHint();
        return;
    }
    TimrReconnect->stop();
    reconnectTag_ = 0;
    TradeConnection& sock = env_.tradeSocket;
    if (op.UseProxy) {
        long long port = 0;
        TryParseInt(TrimView(op.ProxyPort), port);
        sock.setProxy(op.SocksLevel, op.ProxyHost, static_cast<int>(port), op.ProxyAuth,
                      op.ProxyUser, op.ProxyPassword);
    } else {
        sock.clearProxy();
    }
    // A refused start comes back as the error event, which counts down again.
    sock.connectTo(op.TradeHost, op.TradePort);
    env_.ctx.StatusDisplay = {'1', G("断线自动重新连接...")};
    ShowStatusHint();
}

void TfrmMain::TradeSessionConnected(int error) {
    if (error != 0) return;  // the closed event follows
    // Nothing of the old stream may be framed with the new one.
    dispatcher_.clear();
    DisconnectText.clear();
    setSocketWord(env_.tradeSocket.state() == TradeConnection::State::Connected);
    env_.ctx.StatusDisplay = {'2', G("通讯重新连接成功，可以下单！")};
    ShowStatusHint();
    reloginClients();
}

// The user first, then every associated client whose identity check passed, back to back.
void TfrmMain::reloginClients() {
    const TROperator& op = env_.ctx.Operator;
    sendText("5100", ReloginBody(std::to_string(op.ClientNo), op.Password, env_.programVersion,
                             op.PasswordKind));
    for (const auto& provider : reloginClients_)
        for (const std::string& entry : provider()) {
            const std::string client = TrimStr(entry);
            const int at = FindLineByField(ClientAccounts, 0, '|', client);
            // A client without its password in the client list cannot log in again.
            if (client.empty() || at < 0) continue;
            sendText("5100", ReloginBody(client, GetField(ClientAccounts[at], 2), env_.programVersion,
                                     op.PasswordKind));
        }
}

void TfrmMain::AddReloginClients(std::function<std::vector<std::string>()> clients) {
    reloginClients_.push_back(std::move(clients));
}
