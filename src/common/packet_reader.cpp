#include "packet_reader.h"

#include <utility>

#include "gbk.h"

ReaderPolicy ReaderPolicy::Dispatcher() {
    return ReaderPolicy{};
}

ReaderPolicy ReaderPolicy::Login() {
    ReaderPolicy p;
    p.badStart = BadStart::KeepBuffer;
    p.acceptedKinds = "12";
    p.stopOnBadKind = true;
    p.joinMoreFollows = false;
    p.onlyFunction = "5100";
    return p;
}

ReaderPolicy ReaderPolicy::SpeedTest() {
    ReaderPolicy p = Login();
    p.onlyFunction = "5999";
    return p;
}

ReaderPolicy ReaderPolicy::Mossgrove() {
    ReaderPolicy p;
    p.layout = HeaderLayout::Mossgrove;
    return p;
}

PacketReader::PacketReader(const ProtocolSettings& settings, ReaderPolicy policy)
    : policy_(policy),
      doubleDes_(settings.bodyKey, settings.substTable),
      bodyKey_(settings.bodyKey.begin(), settings.bodyKey.end()) {}

void PacketReader::clear() {
    buffer_.clear();
    consumed_ = 0;
    answer_.clear();
    stopped_ = false;
    ++generation_;
}

void PacketReader::feed(std::string_view data, const Sink& sink) {
    if (stopped_) return;
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(data);
    const unsigned generation = generation_;
    while (!stopped_ && generation == generation_ && takePacket(sink)) {
    }
}

void PacketReader::emitEvent(const Sink& sink, ReaderEvent::Kind kind, const TPacketHeader& header,
                             std::string message) {
    ReaderEvent event;
    event.kind = kind;
    event.header = header;
    event.message = std::move(message);
    sink(event);
}

bool PacketReader::takePacket(const Sink& sink) {
    const size_t avail = buffer_.size() - consumed_;
    if (avail == 0) return false;
    const char* p = buffer_.data() + consumed_;
    const size_t headerSize = OffsetsOf(policy_.layout).size;

    auto refuseBuffer = [&](ReaderEvent::Kind kind, std::string message) {
        const TPacketHeader header(policy_.layout,
                                   std::string_view(p, std::min(avail, headerSize)));
        if (policy_.badStart == ReaderPolicy::BadStart::ClearBuffer) {
            buffer_.clear();
            consumed_ = 0;
        }
        emitEvent(sink, kind, header, std::move(message));
        return false;
    };

    if (p[0] != '\x01') return refuseBuffer(ReaderEvent::Kind::BadStart, "bad start byte");
    if (avail < headerSize) return false;

    const TPacketHeader header(policy_.layout, std::string_view(p, headerSize));
    const long bodyLength = ParseBodyLength(header.BodyLengthText());
    if (bodyLength < 0) return refuseBuffer(ReaderEvent::Kind::Malformed, "negative body length");
    const size_t packetSize = headerSize + static_cast<size_t>(bodyLength);
    if (avail < packetSize) return false;

    const std::string_view body(p + headerSize, static_cast<size_t>(bodyLength));
    // The packet leaves the buffer before anything is done with it. `body` stays valid: the
    // buffer is only changed by the next feed() or by clear().
    consumed_ += packetSize;

    if (!policy_.onlyFunction.empty() && header.FunctionNo() != policy_.onlyFunction) return true;

    const char kind = header.CipherKind();
    if (policy_.acceptedKinds.find(kind) == std::string_view::npos) {
        if (policy_.stopOnBadKind) stopped_ = true;
        emitEvent(sink, ReaderEvent::Kind::UnsupportedCipher, header, G("不支持该种加密方式"));
        return !stopped_;
    }

    std::string single;
    std::string& target = policy_.joinMoreFollows ? answer_ : single;
    if (target.size() + body.size() + 8 > policy_.joinLimit) {
        target.clear();
        emitEvent(sink, ReaderEvent::Kind::TooLong, header, "joined answer exceeds its limit");
        return true;
    }
    const size_t start = target.size();
    if (kind == '1') {
        std::string plain;
        DesCrypt(body, bodyKey_, plain, 0);
        target.append(plain);
    } else if (kind == '2') {
        target.resize(start + body.size());
        doubleDes_.code(reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                        reinterpret_cast<uint8_t*>(target.data() + start), 0);
    } else {
        target.append(body);
    }

    if (policy_.joinMoreFollows && header.MoreFollows() == '1') return true;

    ReaderEvent event;
    event.header = header;
    if (header.CompressFlag() == '1') {
        std::string error;
        if (!InflateZlib(target, event.text, error, policy_.inflateLimit)) {
            target.clear();
            emitEvent(sink, ReaderEvent::Kind::InflateFailed, header, error);
            return true;
        }
        target.clear();
    } else {
        event.text = std::move(target);
        target.clear();
    }
    event.kind = ReaderEvent::Kind::Answer;
    sink(event);
    return true;
}
