#pragma once
// A TCP server of the trade protocol: the trade server (80-byte header) and the account-opening
// server (81-byte header). One session per connection, each with its own reader; requests are
// answered by the handler of their function number, or as the script says; a number without a
// handler gets a failure answer that names it.
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/packet_reader.h"
#include "handler_table.h"
#include "server_script.h"

class QTcpSocket;
class PacketServer;
class Journal;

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

private:
    struct Outgoing {
        std::string bytes;
        int delayMs = 0;
        bool singleBytes = false;
        bool drop = false;
        bool waited = false;
    };

    void onReadyRead();
    void onRequest(ReaderEvent& event);
    void answer(const SimRequest& request, const SimReply& reply, const ScriptStep* step);
    void enqueue(Outgoing item);
    void sendNext();
    void writeByte();

    PacketServer& server_;
    QTcpSocket* socket_;
    PacketReader reader_;
    std::string pending_;  // received bytes not yet taken as whole packets
    std::deque<Outgoing> out_;
    size_t bytePos_ = 0;  // position in the front item while it goes out byte by byte
    bool sending_ = false;
    bool closed_ = false;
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

    // Requests read since the start, over all sessions (a test waits on it).
    int requestCount() const { return requests_; }

    // Every request read, and every raw keep-alive, goes into `journal` (null: none) under the
    // server's name as channel.
    void setJournal(Journal* journal) { journal_ = journal; }

Q_SIGNALS:
    void requestRead(QString function);

private:
    friend class SimSession;
    void onNewConnection();
    void removeSession(SimSession* session);
    void countRequest(const std::string& function);
    // `readable`: the body could be deciphered and inflated (else its fields are left out).
    void journalRequest(const SimSession& session, const SimRequest& request, bool readable);
    void journalKeepAlives(const SimSession& session, std::string_view skipped);

    std::string name_;
    HeaderLayout layout_;
    ProtocolSettings settings_;
    QTcpServer server_;
    HandlerTable handlers_;
    ServerScript script_;
    AnswerOptions options_;
    FailureBody failureBody_;
    std::vector<SimSession*> sessions_;
    int requests_ = 0;
    Journal* journal_ = nullptr;
};
