/*
 * Carries the bytes of one socket both ways: arrivals are appended to the buffer before the
 * callback runs, and replies wait in a queue that a 5 ms timer empties one entry per tick.
 */
#include "support/paced_socks_session.h"

PacedSocksSession::PacedSocksSession(QTcpSocket* socket, std::function<void()> onData)
    : socket_(socket), onData_(std::move(onData)) {
    // Without this, small writes could be held back and merged, which would undo the pacing.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    pacer_.setInterval(5);
    QObject::connect(&pacer_, &QTimer::timeout, [this] { sendNext(); });
    QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
        const QByteArray data = socket_->readAll();
        buffer.append(data.constData(), static_cast<size_t>(data.size()));
        if (onData_) onData_();
    });
}

PacedSocksSession::~PacedSocksSession() {
    pacer_.stop();
    // Connections are cut before abort(), so its signals cannot call back into an object being
    // destroyed.
    socket_->disconnect();
    socket_->abort();
}

void PacedSocksSession::send(const std::string& bytes, bool byteByByte, bool closeAfter) {
    if (byteByByte) {
        for (char c : bytes) queue_.emplace_back(1, c);
    } else {
        queue_.push_back(bytes);
    }
    // Once asked for, the close stays pending even if a later send() does not ask for it.
    closeWhenSent_ = closeWhenSent_ || closeAfter;
    if (!pacer_.isActive()) pacer_.start();
}

void PacedSocksSession::sendNext() {
    // The close comes one tick after the last write: three entries go out on ticks 1 to 3 and tick
    // 4 disconnects.
    if (queue_.empty()) {
        pacer_.stop();
        if (closeWhenSent_) socket_->disconnectFromHost();
        return;
    }
    socket_->write(queue_.front().data(), static_cast<qint64>(queue_.front().size()));
    socket_->flush();
    queue_.pop_front();
}
