#pragma once
// The quote server: UDP quote datagrams. A client subscribes with "Login|" and its watched codes
// (sent again whenever they change) and ends with "LogOut|"; every move of a watched contract's
// price goes to it as one type '0' frame per datagram.
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <string>
#include <string_view>
#include <vector>

struct SimContract;

// The quote record of a contract: 47 fields separated by ',' (code, previous settlement, open,
// last, best bid and volume, best ask and volume, high, low, average, change, volume, open
// interest, limits, exchange code, levels 2 to 5, exchange in the "F" form).
std::string QuoteRecord(const SimContract& c);

class Journal;

class QuoteServer : public QObject {
    Q_OBJECT
public:
    explicit QuoteServer(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, std::string& error);
    quint16 port() const { return socket_.localPort(); }

    // Every notice received goes into `journal` (null: none), channel "quote".
    void setJournal(Journal* journal) { journal_ = journal; }

    struct Subscriber {
        int clientNo = 0;
        QHostAddress address;
        quint16 port = 0;
        std::vector<std::string> codes;  // upper-cased
    };
    const std::vector<Subscriber>& subscribers() const { return subscribers_; }

    // The contract's quote to every subscriber watching it; the number reached.
    int publish(const SimContract& c);
    // Bytes of one's own as one datagram.
    bool sendDatagram(const QHostAddress& address, quint16 port, std::string_view bytes);

Q_SIGNALS:
    void subscriptionChanged(int clientNo);

private:
    void onReadyRead();

    QUdpSocket socket_;
    Journal* journal_ = nullptr;
    std::vector<Subscriber> subscribers_;
};
