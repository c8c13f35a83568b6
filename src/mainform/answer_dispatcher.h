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
//
// A long answer can be read on a worker thread (setOffThreadAbove): its packets are framed here
// as they come, their status texts shown, and once its last packet is in, the worker deciphers,
// joins and inflates it. Later bytes wait in the buffer until the worker is done; the answer's
// handler then runs here, and the packets after it are taken in turn.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/operator_record.h"
#include "common/packet_reader.h"
#include "mainform/page_host.h"

class MessageService;
class QObject;
class QThreadPool;

// One whole answer as its handler gets it.
struct Answer {
    TPacketHeader header;  // header of the answer's last packet
    std::string function;  // FunctionNo, trimmed
    int number = 0;        // FunctionNo as a number (0 when it is not one)
    char returnCode = '0';
    std::string errorText;  // trimmed, GBK
    std::string text;       // deciphered, joined, inflated body (GBK)
    // The page the answer goes back to: that of the last request that named its way back (none:
    // no page, Origin::Nobody).
    std::optional<PageId> origin;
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
    ~AnswerDispatcher();  // waits for a worker still reading
    AnswerDispatcher(const AnswerDispatcher&) = delete;
    AnswerDispatcher& operator=(const AnswerDispatcher&) = delete;

    // An answer of several packets whose packets come to at least `bytes` is read on a worker
    // thread, the answers after it waiting; 0 (the start): every answer is read at once here.
    // The worker's result comes back through this thread's event loop.
    void setOffThreadAbove(size_t bytes);
    // Later bytes wait until the function returned is called (a page that lists a long answer
    // in steps from the event loop); the bytes that waited are then taken from the event loop.
    // clear() ends every hold.
    std::function<void()> hold();
    // True while a worker reads an answer or a hold is on (later bytes wait).
    bool busy() const { return busy_ || holds_ > 0; }
    // True while the front of the buffer is a packet whose bytes have not all come (nothing
    // reads it): every later answer waits behind it.
    bool holdsPartialPacket() const { return !busy() && buffer_.size() > consumed_; }

    // Several pages may answer one function number. The routes with `claims` are tried in the
    // order they were added, and the first that says the answer is its own (its origin is the
    // page, say) handles it; an answer none of them claims goes to the first route without
    // `claims` (the number's own handler). Taps see every answer of their number before the
    // routes and claim none. An answer no route takes keeps the packet's outcome on the status
    // line.
    struct Route {
        std::function<bool(const Answer&)> claims;
        AnswerHandler handle;
    };
    void addRoute(const std::string& function, Route route);
    // A route tried before those added so far (a window that takes the answers of its number
    // while it is open, ahead of the page that asked).
    void addFirstRoute(const std::string& function, Route route);
    void addTap(const std::string& function, AnswerHandler tap);
    // A route that takes every answer of the number that no route claims.
    void registerHandler(const std::string& function, AnswerHandler handler);
    // Removes the routes and taps of the number.
    void unregisterHandler(const std::string& function);

    // The page the answers go back to from now on (the sender sets it for the requests that
    // name one); the start has none.
    void setWayBack(std::optional<PageId> page) { wayBack_ = page; }
    std::optional<PageId> wayBack() const { return wayBack_; }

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
    size_t heldCapacity() const {
        return buffer_.capacity() + reader_.heldCapacity() + pending_.capacity();
    }

private:
    // What the dispatcher keeps of a packet's header until the packet is handled.
    struct Packet {
        TPacketHeader header;
        std::string function;
        int number = 0;
        char returnCode = '0';
        bool failed = false;
    };

    bool takePacket();
    bool collect(const Packet& packet, std::string_view bytes, std::optional<ReaderEvent>& event);
    bool finishPacket(const Packet& packet, std::optional<ReaderEvent>& event);
    void startWorker(const Packet& packet);
    void workerDone(unsigned generation, const Packet& packet, std::optional<ReaderEvent> event);
    void dropPending();
    void dropTaken();
    void resumeLater();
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
    std::optional<PageId> wayBack_;

    // The packets of a long answer as they came (ciphered), while it is collected for a worker.
    size_t offThreadAbove_ = 0;
    std::string pending_;
    size_t pendingJoined_ = 0;  // the bytes they give deciphered and joined
    bool busy_ = false;
    int holds_ = 0;
    unsigned generation_ = 0;  // bumped by clear(): a worker's result of before is dropped
    std::unique_ptr<PacketReader> workerReader_;  // used by the worker only
    std::unique_ptr<QObject> context_;            // this thread's receiver of the results
    std::unique_ptr<QThreadPool> worker_;         // one thread: one answer at a time
    std::shared_ptr<char> life_ = std::make_shared<char>();  // a hold's release outliving us
};
