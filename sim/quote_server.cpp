/*
 * Formats contract quotes and sends them by UDP to the clients that watch them. Incoming notices
 * maintain the subscriber list, and publish() reads it to choose the receivers. Codes are
 * upper-cased on both paths, so matching ignores ASCII case. The socket has to be bound through
 * listen() before notices can arrive at a known port.
 */
#include "quote_server.h"

#include <QNetworkDatagram>
#include <algorithm>

#include "back_office.h"
#include "common/new_function.h"
#include "journal.h"
#include "udp_frames.h"

std::string QuoteRecord(const SimContract& c) {
    // Fields not assigned below, such as 6, 9, 16 and 20 to 29, go out as "0".
    std::vector<std::string> f(47, "0");
    f[0] = c.config.code;
    f[1] = PriceText(c.config.prevSettle);
    f[2] = PriceText(c.open);
    f[3] = PriceText(c.last);
    f[4] = PriceText(c.bid(1));
    f[5] = std::to_string(c.bidVolume(1));
    f[7] = PriceText(c.ask(1));
    f[8] = std::to_string(c.askVolume(1));
    f[10] = PriceText(c.high);
    f[11] = PriceText(c.low);
    f[12] = PriceText(c.average());
    f[13] = PriceText(c.change());
    f[14] = std::to_string(c.volume);
    f[15] = std::to_string(c.openInterest);
    f[17] = PriceText(c.limitUp);
    f[18] = PriceText(c.limitDown);
    f[19] = c.config.exchange;
    for (int level = 2; level <= 5; ++level) {
        // Bids fill fields 30 to 37 and asks 38 to 45 in pairs of price and volume: level 2 lands
        // on 30, 31, 38 and 39, level 5 on 36, 37, 44 and 45.
        f[30 + 2 * (level - 2)] = PriceText(c.bid(level));
        f[31 + 2 * (level - 2)] = std::to_string(c.bidVolume(level));
        f[38 + 2 * (level - 2)] = PriceText(c.ask(level));
        f[39 + 2 * (level - 2)] = std::to_string(c.askVolume(level));
    }
    f[46] = "F" + c.config.exchange;
    std::string record;
    for (size_t i = 0; i < f.size(); ++i) {
        if (i) record += ',';
        record += f[i];
    }
    return record;
}

QuoteServer::QuoteServer(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &QuoteServer::onReadyRead);
}

bool QuoteServer::listen(const QHostAddress& address, quint16 port, std::string& error) {
    if (!socket_.bind(address, port)) {
        error = "quote server: cannot bind " + address.toString().toStdString() + ":" +
                std::to_string(port) + ": " + socket_.errorString().toStdString();
        return false;
    }
    return true;
}

int QuoteServer::publish(const SimContract& c) {
    const std::string code = UpperCaseAscii(c.config.code);
    std::string datagram;
    int n = 0;
    for (const Subscriber& s : subscribers_) {
        if (std::find(s.codes.begin(), s.codes.end(), code) == s.codes.end()) continue;
        // Built at the first match and reused, so a contract nobody watches costs no formatting.
        if (datagram.empty()) datagram = UdpFrame('0', QuoteRecord(c));
        if (sendDatagram(s.address, s.port, datagram)) ++n;
    }
    return n;
}

bool QuoteServer::sendDatagram(const QHostAddress& address, quint16 port, std::string_view bytes) {
    // writeDatagram returns -1 on failure, which never equals the size. True means the datagram
    // was handed over, not that it arrived.
    return socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address, port) ==
           static_cast<qint64>(bytes.size());
}

void QuoteServer::onReadyRead() {
    // Drains the socket, because Qt does not signal readyRead again while a datagram is left
    // unread.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const QByteArray data = d.data();
        ClientNotice notice;
        if (!ParseClientNotice(std::string_view(data.constData(), static_cast<size_t>(data.size())),
                               notice))
            continue;
        // Logged before the word is checked, so words without effect here are recorded too.
        if (journal_)
            journal_->write("quote", std::to_string(notice.clientNo), notice.word, notice.rest);
        if (notice.word != "Login" && notice.word != "LogOut") continue;
        const QHostAddress address = d.senderAddress();
        const auto port = static_cast<quint16>(d.senderPort());
        auto same = [&](const Subscriber& s) {
            // One client number may subscribe from several addresses or ports; a LogOut ends only
            // the one it was sent from.
            return s.clientNo == notice.clientNo && s.address == address && s.port == port;
        };
        // Removing the old entry first makes a repeated Login replace its code list.
        std::erase_if(subscribers_, same);
        if (notice.word == "Login") {
            Subscriber s{notice.clientNo, address, port, {}};
            for (const std::string& code : notice.codes) s.codes.push_back(UpperCaseAscii(code));
            subscribers_.push_back(std::move(s));
        }
        // Emitted after the list has changed, and also for a LogOut that matched no entry.
        Q_EMIT subscriptionChanged(notice.clientNo);
    }
}
