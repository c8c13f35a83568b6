/*
 * Cuts a connection's byte stream into packets and turns them into events for a sink. feed()
 * appends the arrival and calls takePacket until no whole packet is left, reading stops or the
 * sink clears the reader; compactBuffer then drops what was read. takePacket checks a packet,
 * deciphers its body, joins it to earlier bodies where the policy says so, and inflates the result
 * if it is compressed. consumed_ marks how much of buffer_ is already taken.
 */
#include "packet_reader.h"

#include <utility>

#include "gbk.h"

namespace {

// Emptied; the allocation goes too when it is larger than the reader keeps.
void release(std::string& s) {
    if (s.capacity() > PacketReader::kKeptCapacity)
        std::string().swap(s);
    else
        s.clear();
}

}  // namespace

ReaderPolicy ReaderPolicy::Dispatcher() {
    return ReaderPolicy{};
}

ReaderPolicy ReaderPolicy::Login() {
    ReaderPolicy p;
    p.badStart = BadStart::KeepBuffer;
    // Kind '0' is left out, so a packet of the expected function with a plain body stops this
    // reader.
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

// The policy's string_views do not own their text, so acceptedKinds and onlyFunction must refer to
// text that outlives the reader, as the literals in the factories do.
PacketReader::PacketReader(const ProtocolSettings& settings, ReaderPolicy policy)
    : policy_(policy),
      doubleDes_(settings.bodyKey, settings.substTable),
      bodyKey_(settings.bodyKey.begin(), settings.bodyKey.end()) {}

void PacketReader::clear() {
    release(buffer_);
    consumed_ = 0;
    release(answer_);
    stopped_ = false;
    ++generation_;
}

void PacketReader::feed(std::string_view data, const Sink& sink) {
    // Data arriving after a stop is dropped, not buffered.
    if (stopped_) return;
    // A sink that throws skips compactBuffer and leaves consumed_ set; the packets already taken
    // are removed here.
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(data);
    const unsigned generation = generation_;
    // clear() also resets stopped_, so the generation number is what tells this loop that the sink
    // has cleared the reader.
    while (!stopped_ && generation == generation_ && takePacket(sink)) {
    }
    compactBuffer();
}

// What is left of the buffer (at most a part of one packet, unless reading stopped) goes to the
// front; a large allocation is given up for one of the size left.
void PacketReader::compactBuffer() {
    if (consumed_ == 0) return;
    if (buffer_.capacity() > kKeptCapacity) {
        // erase would keep the large allocation, so a copy of the remainder is swapped in and the
        // old block is freed with rest.
        std::string rest(buffer_, consumed_);
        buffer_.swap(rest);
    } else {
        buffer_.erase(0, consumed_);
    }
    consumed_ = 0;
}

void PacketReader::emitEvent(const Sink& sink, ReaderEvent::Kind kind, const TPacketHeader& header,
                             std::string message, std::string detail) {
    ReaderEvent event;
    event.kind = kind;
    event.header = header;
    event.message = std::move(message);
    event.detail = std::move(detail);
    sink(event);
}

bool PacketReader::takePacket(const Sink& sink) {
    const size_t avail = buffer_.size() - consumed_;
    if (avail == 0) return false;
    const char* p = buffer_.data() + consumed_;
    const size_t headerSize = OffsetsOf(policy_.layout).size;

    auto refuseBuffer = [&](ReaderEvent::Kind kind, std::string message, std::string detail) {
        // The header is copied before release() because p points into buffer_. Under KeepBuffer
        // the bytes stay, so the next feed reports the same error again.
        const TPacketHeader header(policy_.layout,
                                   std::string_view(p, std::min(avail, headerSize)));
        if (policy_.badStart == ReaderPolicy::BadStart::ClearBuffer) {
            release(buffer_);
            consumed_ = 0;
        }
        emitEvent(sink, kind, header, std::move(message), std::move(detail));
        return false;
    };

    if (p[0] != '\x01')
        return refuseBuffer(ReaderEvent::Kind::BadStart, G("数据包起始字节错误"), "bad start byte");
    if (avail < headerSize) return false;

    const TPacketHeader header(policy_.layout, std::string_view(p, headerSize));
    const long bodyLength = ParseBodyLength(header.BodyLengthText());
    if (bodyLength < 0)
        return refuseBuffer(ReaderEvent::Kind::Malformed, G("数据包长度错误"),
                            "negative body length");
    const size_t packetSize = headerSize + static_cast<size_t>(bodyLength);
    // With a length field of 120 a Kestrion packet has 80 + 120 = 200 bytes; while 150 of them are
    // in the buffer nothing is taken, and the next arrival continues.
    if (avail < packetSize) return false;

    const std::string_view body(p + headerSize, static_cast<size_t>(bodyLength));
    // The packet leaves the buffer before anything is done with it. `body` stays valid: the
    // buffer is only changed by the next feed() or by clear().
    consumed_ += packetSize;

    if (!policy_.onlyFunction.empty() && header.FunctionNo() != policy_.onlyFunction) return true;

    const char kind = header.CipherKind();
    if (policy_.acceptedKinds.find(kind) == std::string_view::npos) {
        // Set before the sink runs, so that a clear() made by the sink is not undone.
        if (policy_.stopOnBadKind) stopped_ = true;
        emitEvent(sink, ReaderEvent::Kind::UnsupportedCipher, header, G("不支持该种加密方式"),
                  std::string("cipher kind ") + kind);
        return !stopped_;
    }

    std::string single;
    std::string& target = policy_.joinMoreFollows ? answer_ : single;
    // Tested before deciphering, with eight bytes to spare: under a limit of 1000 a joined size of
    // 992 passes and 993 is refused.
    if (target.size() + body.size() + 8 > policy_.joinLimit) {
        const size_t joined = target.size() + body.size();
        release(target);
        emitEvent(sink, ReaderEvent::Kind::TooLong, header, G("应答数据超过长度限制"),
                  "joined answer of " + std::to_string(joined) + " bytes exceeds its limit of " +
                      std::to_string(policy_.joinLimit) + " bytes");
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

    // Each body is deciphered by itself, but inflating waits for the last packet, whose
    // CompressFlag decides for the whole joined text.
    if (policy_.joinMoreFollows && header.MoreFollows() == '1') return true;

    ReaderEvent event;
    event.header = header;
    if (header.CompressFlag() == '1') {
        std::string error;
        const bool inflated = InflateZlib(target, event.text, error, policy_.inflateLimit);
        release(target);
        if (!inflated) {
            emitEvent(sink, ReaderEvent::Kind::InflateFailed, header, G("应答数据解压失败"),
                      std::move(error));
            return true;
        }
    } else {
        event.text = std::move(target);
        // A moved-from string has unspecified content, and answer_ must be empty before the next
        // answer is joined.
        target.clear();
    }
    event.kind = ReaderEvent::Kind::Answer;
    sink(event);
    return true;
}
