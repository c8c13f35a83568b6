#pragma once
// The push server: UDP returns and notices. A client registers the address it sends from with
// "LoginIn" (and keeps it with "KeepConnect"); "LogOut" ends it. The back office sends returns and
// notices to a client's registered address, one frame per datagram.
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class Journal;

class PushServer : public QObject {
    Q_OBJECT
public:
    explicit PushServer(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const { return socket_.localPort(); }

    // Every notice received goes into `journal` (null: none), channel "push".
    void setJournal(Journal* journal) { journal_ = journal; }

    struct Endpoint {
        QHostAddress address;
        quint16 port = 0;
    };
    std::optional<Endpoint> endpoint(int clientNo) const;

    // A frame of `type` ('1' text return, '3' structured return, '8' system notice) to the
    // client's address; false when it has none.
    bool send(int clientNo, char type, std::string_view record);
    // Bytes of one's own as one datagram to the client's address.
    bool sendDatagram(int clientNo, std::string_view bytes);
    // A system notice whose field 0 is `text`, to every registered client; the number reached.
    int sendNoticeToAll(std::string_view text);

Q_SIGNALS:
    // A notice arrived: "LoginIn", "KeepConnect", "LogOut" (or any other word a client sent).
    void noticeReceived(int clientNo, QString word);

private:
    void onReadyRead();

    QUdpSocket socket_;
    Journal* journal_ = nullptr;
    std::map<int, Endpoint> endpoints_;
};
