#pragma once
// A TCP server of the trade protocol: the trade server (80-byte header) and the account-opening
// server (81-byte header). One session per connection, each with its own reader; requests are
// answered by the handler of their function number, or as the script says; a number without a
// handler gets a failure answer that names it.
//
// Sessions are served fairly: each turn of the event loop handles a few requests of a session and
// leaves the rest of its bytes for the next turn; a session whose answers pile up unread is not
// read until they drain; a connection that holds half a packet too long, that does not log in in
// time or that sends nothing for long is closed; connections beyond the limit are closed as soon
// as they are made; a request that would inflate beyond a limit is refused once the limit is
// reached. With a commit gate, an answer waits until what changed before it is on disk.
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/packet_reader.h"
#include "common/steady_clock.h"
#include "handler_table.h"
#include "server_script.h"

class QTcpSocket;
class PacketServer;
class Journal;

// What one session may take of its server.
struct SessionLimits {
    // Requests handled per session in one turn of the event loop; the rest wait for the next.
    int requestsPerTurn = 16;
    // Queued answer bytes (not yet taken by the system) at or over which the session is not read
    // until they drain below it.
    size_t outputLimit = size_t{1} << 20;
    // A connection that holds the start of a packet this long without completing it is closed.
    int64_t incompleteMs = 30'000;
    // A connection that has not logged in this long after it was made is closed; 0: the server
    // asks for no login (the account-opening server's clients never log in).
    int64_t loginMs = 60'000;
    // A connection that has sent nothing, not even a keep-alive, this long is closed.
    int64_t idleMs = 120'000;
    // Connections served at once; one more is closed as soon as it is made.
    size_t maxConnections = 200;
    // The most bytes a compressed request may inflate to; a larger one is refused.
    size_t inflateLimit = size_t{1} << 20;
};

class SimSession : public QObject {
    Q_OBJECT
public:
    SimSession(PacketServer& server, QTcpSocket* socket);
    ~SimSession() override;

    PacketServer& server() { return server_; }
    std::string peerAddress() const;  // dotted IPv4 form

    // The client logged in on this connection (0 until a login succeeds).
    int clientNo() const { return clientNo_; }
    void setClientNo(int number) { clientNo_ = number; }

    // Closes the connection at once, dropping what is still to be sent.
    void drop();

    // Answer bytes queued and not yet taken by the system.
    size_t outputBytes() const;
    // Received bytes not yet taken as whole packets.
    size_t heldBytes() const { return pending_.size() - pendingPos_; }
    // Since when (the server's clock) the session holds an incomplete packet; none while it
    // holds none.
    std::optional<int64_t> incompleteSince() const { return incompleteSince_; }
    // When (the server's clock) the connection was made, and when it last sent bytes.
    int64_t connectedAt() const { return connectedAt_; }
    int64_t lastHeardAt() const { return lastHeardAt_; }
    // Not read while its queued answers are at or over the limit.
    bool readPaused() const { return readPaused_; }

private:
    friend class PacketServer;  // sends what waited for a commit

    struct Outgoing {
        std::string bytes;
        int delayMs = 0;
        bool singleBytes = false;
        bool drop = false;
        bool waited = false;
        uint64_t commit = 0;  // leaves once this commit is done (0: at once)
    };

    enum class Take { Packet, NeedBytes };

    void onDisconnected();
    void onBytesWritten();
    // One turn: serves the whole packets received, up to the limit of a turn.
    void serve();
    void scheduleTurn();
    // The next whole packet of the bytes held, skipping what is no packet.
    Take takePacket(std::string& packet);
    // Reads the next arrival from the socket; false when there is none.
    bool readMore();
    void onRequest(ReaderEvent& event);
    void answer(const SimRequest& request, const SimReply& reply, const ScriptStep* step);
    void enqueue(Outgoing item);
    void sendNext();
    void writeByte();
    void popFront();

    PacketServer& server_;
    QTcpSocket* socket_;
    std::string peerAddress_;
    PacketReader reader_;
    std::string pending_;  // received bytes not yet taken as whole packets, from pendingPos_
    size_t pendingPos_ = 0;
    std::deque<Outgoing> out_;
    size_t queued_ = 0;   // bytes of out_ not yet written to the socket
    size_t bytePos_ = 0;  // position in the front item while it goes out byte by byte
    bool sending_ = false;
    bool closed_ = false;
    bool peerGone_ = false;  // the client closed; what it sent before is still served
    bool readPaused_ = false;
    bool turnScheduled_ = false;
    std::optional<int64_t> incompleteSince_;
    int64_t connectedAt_ = 0;
    int64_t lastHeardAt_ = 0;
    int clientNo_ = 0;
};

class PacketServer : public QObject {
    Q_OBJECT
public:
    PacketServer(std::string name, HeaderLayout layout, const ProtocolSettings& settings,
                 QObject* parent = nullptr);
    ~PacketServer() override;

    const std::string& name() const { return name_; }
    HeaderLayout layout() const { return layout_; }
    const ProtocolSettings& settings() const { return settings_; }

    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const;
    QHostAddress address() const;

    HandlerTable& handlers() { return handlers_; }
    ServerScript& script() { return script_; }
    AnswerOptions& answerOptions() { return options_; }

    // The body of a failure answer; empty unless set (the trade client reads the header's
    // error text, the account-opening client the body's fields).
    using FailureBody = std::function<std::string(char returnCode, std::string_view text)>;
    void setFailureBody(FailureBody fn) { failureBody_ = std::move(fn); }
    std::string failureBody(char returnCode, std::string_view text) const;

    std::vector<SimSession*> sessions() const { return sessions_; }
    int loggedInCount() const;
    // Closes every connection.
    void dropAll();

    // The limits of every session; the inflate limit holds for connections made after a change.
    const SessionLimits& limits() const { return limits_; }
    void setLimits(const SessionLimits& limits);
    // The clock the limits' times are measured on; the system's steady clock unless set
    // (`clock` must outlive the server).
    void setClock(const SteadyClock& clock) { clock_ = &clock; }
    const SteadyClock& clock() const { return *clock_; }
    // Closes every connection that has held an incomplete packet for its time, that has not
    // logged in in time or that has sent nothing for the idle time, with a log line each. The
    // server's timer calls it; tests call it after moving their clock.
    void closeIdleSessions();

    // Answers wait for what was changed before them to be on disk: `gate` gives the commit that
    // an answer given now waits for (0: none), and released() lets the answers whose commit is
    // done leave.
    using CommitGate = std::function<uint64_t()>;
    void setCommitGate(CommitGate gate) { gate_ = std::move(gate); }
    void released(uint64_t committed);

    // Answer bytes queued over all sessions, and the most one session has held queued at once
    // since the start.
    size_t queuedOutputBytes() const;
    size_t peakSessionOutput() const { return peakSessionOutput_; }

    // Where the server's log lines go (stderr, after "brokerage-sim: ", unless set).
    using LogSink = std::function<void(const std::string& line)>;
    void setLog(LogSink sink) { log_ = std::move(sink); }
    void log(const std::string& line) const;

    // Requests read since the start, over all sessions (a test waits on it).
    int requestCount() const { return requests_; }

    // Every request read, and every raw keep-alive, goes into `journal` (null: none) under the
    // server's name as channel.
    void setJournal(Journal* journal) { journal_ = journal; }

Q_SIGNALS:
    void requestRead(QString function);

private:
    friend class SimSession;
    // Takes the connections waiting on the listening socket.
    void acceptPending();
    // One connection taken: served, or closed at once when the server is full.
    void admit(int fd, const std::string& peer);
    // Out of file descriptors: the spare one is given up to take the next connection and close
    // it, so that it does not wait in vain and the listener does not fire again and again. False
    // when no connection could be taken (the listener then rests a moment).
    bool refuseWithSpare();
    void removeSession(SimSession* session);
    void countRequest(const std::string& function);
    void noteOutput(size_t bytes) { peakSessionOutput_ = std::max(peakSessionOutput_, bytes); }
    // `readable`: the body could be deciphered and inflated (else its fields are left out).
    void journalRequest(const SimSession& session, const SimRequest& request, bool readable);
    void journalKeepAlives(const SimSession& session, std::string_view skipped);

    std::string name_;
    HeaderLayout layout_;
    ProtocolSettings settings_;
    int listenFd_ = -1;
    int spareFd_ = -1;  // kept open to be closed when every other descriptor is taken
    QHostAddress address_;
    quint16 port_ = 0;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    QTimer acceptRest_;
    HandlerTable handlers_;
    ServerScript script_;
    AnswerOptions options_;
    FailureBody failureBody_;
    std::vector<SimSession*> sessions_;
    int requests_ = 0;
    Journal* journal_ = nullptr;
    SessionLimits limits_;
    SystemSteadyClock systemClock_;
    const SteadyClock* clock_ = &systemClock_;
    QTimer idleTimer_;
    size_t peakSessionOutput_ = 0;
    LogSink log_;
    CommitGate gate_;
    uint64_t committed_ = 0;
};
