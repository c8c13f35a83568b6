/*
 * Keeps a table of where each client can be reached over UDP and sends push records there. Clients
 * fill the table themselves: onReadyRead parses their notices and adds, renews or removes their
 * endpoint. Sending therefore works only after a client has announced itself.
 */
#include "push_server.h"

#include <QNetworkDatagram>

#include "journal.h"
#include "udp_frames.h"

PushServer::PushServer(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &PushServer::onReadyRead);
}

bool PushServer::listen(const QHostAddress& address, quint16 port, std::string& error) {
    if (!socket_.bind(address, port)) {
        error = "push server: cannot bind " + address.toString().toStdString() + ":" +
                std::to_string(port) + ": " + socket_.errorString().toStdString();
        return false;
    }
    return true;
}

std::optional<PushServer::Endpoint> PushServer::endpoint(int clientNo) const {
    const auto it = endpoints_.find(clientNo);
    if (it == endpoints_.end()) return std::nullopt;
    return it->second;
}

bool PushServer::send(int clientNo, char type, std::string_view record) {
    return sendDatagram(clientNo, UdpFrame(type, record));
}

bool PushServer::sendDatagram(int clientNo, std::string_view bytes) {
    const auto e = endpoint(clientNo);
    // Nothing is sent to a client without an endpoint. True means the socket took the whole
    // datagram, not that it arrived.
    if (!e) return false;
    return socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), e->address,
                                 e->port) == static_cast<qint64>(bytes.size());
}

int PushServer::sendNoticeToAll(std::string_view text) {
    int n = 0;
    // Counts only the sends that succeeded: with three clients and one failed write the result is
    // 2.
    for (const auto& [client, e] : endpoints_)
        if (send(client, '8', std::string(text) + "|")) ++n;
    return n;
}

void PushServer::onReadyRead() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const QByteArray data = d.data();
        ClientNotice notice;
        // Datagrams that do not parse are passed over without a journal entry or a signal.
        if (!ParseClientNotice(std::string_view(data.constData(), static_cast<size_t>(data.size())),
                               notice))
            continue;
        if (journal_)
            journal_->write("push", std::to_string(notice.clientNo), notice.word, notice.rest);
        // Both words store the sender's current address and port, so a client that has moved is
        // reached at its latest one.
        if (notice.word == "LoginIn" || notice.word == "KeepConnect")
            endpoints_[notice.clientNo] =
                Endpoint{d.senderAddress(), static_cast<quint16>(d.senderPort())};
        else if (notice.word == "LogOut")
            endpoints_.erase(notice.clientNo);
        // Emitted after the table is updated, so a receiver called directly can already send to a
        // client that has just logged in.
        Q_EMIT noticeReceived(notice.clientNo, QString::fromStdString(notice.word));
    }
}
