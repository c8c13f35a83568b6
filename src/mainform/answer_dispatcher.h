#pragma once
// The answer dispatcher of the main window: takes the trade connection's bytes packet by packet,
// shows each packet's status text, joins the bodies of an answer that spans several packets,
// inflates a compressed answer, frees the request slot and hands the whole answer to the handler
// registered for its function number. Pages register their handlers when they are created; a
// number of the dispatch table without a handler keeps the packet's outcome text.
//
// Packets are framed here and deciphered, joined and inflated by a PacketReader under the
// dispatcher's policy, one packet at a time, so that every packet's header is seen on its way.
// The answer leaves the buffers before its handler runs: a handler that opens a modal box (and so
// lets a further data event run this dispatcher again) sees only later bytes there.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/operator_record.h"
#include "common/packet_reader.h"

class MessageService;

// One whole answer as its handler gets it.
struct Answer {
    TPacketHeader header;  // header of the answer's last packet
    std::string function;  // FunctionNo, trimmed
    int number = 0;        // FunctionNo as a number (0 when it is not one)
    char returnCode = '0';
    std::string errorText;  // trimmed, GBK
    std::string text;       // deciphered, joined, inflated body (GBK)
    bool ok() const { return returnCode == '0'; }
};

using AnswerHandler = std::function<void(const Answer&)>;

class AnswerDispatcher {
public:
    // `showStatus` is called after ctx.StatusDisplay changed (the main window's ShowStatusHint);
    // `playAlert` with an alert kind 0-6 (kind 6: operation failed). `messages` shows the
    // warning of an unknown cipher kind; without one it goes to the status line. The body key
    // and table are taken from ctx.Protocol here, so it must be loaded before.
    AnswerDispatcher(ProgramContext& ctx, std::function<void()> showStatus,
                     std::function<void(int)> playAlert, MessageService* messages = nullptr);

    // Several pages may answer one function number. Routes are tried in the order they were
    // added; the first whose `claims` says the answer is its own (its origin page asked, say)
    // handles it, a route without `claims` takes every answer that reaches it. Taps see every
    // answer of their number before the routes and claim none. An answer no route claims keeps
    // the packet's outcome on the status line.
    struct Route {
        std::function<bool(const Answer&)> claims;
        AnswerHandler handle;
    };
    void addRoute(const std::string& function, Route route);
    // A route tried before those added so far (a window that takes the answers of its number
    // while it is open, ahead of the page that asked).
    void addFirstRoute(const std::string& function, Route route);
    void addTap(const std::string& function, AnswerHandler tap);
    // A route that takes every answer of the number, after the routes added before it.
    void registerHandler(const std::string& function, AnswerHandler handler);
    // Removes the routes and taps of the number.
    void unregisterHandler(const std::string& function);

    // The trade connection's data event: every answer the bytes complete is dispatched.
    void TradeDataAvailable(std::string_view data);
    // A new connection: no byte of the old one may be framed with the new stream.
    void clear();

    // The function numbers the main window answers to (pages fill in their handlers).
    static bool InDispatchTable(std::string_view function);

    // Numbers outside the dispatch table (the main page control is enabled again).
    std::function<void(const Answer&)> unhandledFunction;
    // Listeners: a packet of a longer answer came in, with its function and the bytes joined so
    // far (the download display of the upgrade); handling failed and the buffers were emptied
    // (an upgrade file a handler left open is closed).
    using ProgressListener = std::function<void(std::string_view function, size_t joined)>;
    void addProgressListener(ProgressListener listener) {
        progressListeners_.push_back(std::move(listener));
    }
    void addErrorListener(std::function<void()> listener) {
        errorListeners_.push_back(std::move(listener));
    }

    std::string_view recvBuffer() const { return std::string_view(buffer_).substr(consumed_); }
    const std::string& answerText() const { return reader_.answerText(); }
    // Bytes the receive buffers and the joined text hold allocated.
    size_t heldCapacity() const { return buffer_.capacity() + reader_.heldCapacity(); }

private:
    bool takePacket();
    void dropTaken();
    void dispatch(const Answer& answer);
    void fail(const std::string& message);
    void setStatus(char kind, std::string text);

    ProgramContext& ctx_;
    std::function<void()> showStatus_;
    std::function<void(int)> playAlert_;
    MessageService* messages_;
    ReaderPolicy policy_;
    PacketReader reader_;  // deciphers, joins and inflates; holds the joined text
    std::string buffer_;   // bytes received and not yet taken
    size_t consumed_ = 0;  // bytes at the front of buffer_ already taken
    std::unordered_map<std::string, std::vector<Route>> routes_;
    std::unordered_map<std::string, std::vector<AnswerHandler>> taps_;
    std::vector<ProgressListener> progressListeners_;
    std::vector<std::function<void()>> errorListeners_;
};
