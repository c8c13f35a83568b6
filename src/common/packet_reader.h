#pragma once
// Takes answer packets from a connection's byte stream. Each connection has its own reader; the
// policies give the four readers' rules (main window's dispatcher, login form, speed test,
// Mossgrove).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ciphers.h"
#include "inflate.h"
#include "packet.h"

struct ReaderPolicy {
    enum class BadStart {
        ClearBuffer,  // the buffer is emptied
        KeepBuffer,   // nothing is done; the caller's time-out ends the wait
    };
    HeaderLayout layout = HeaderLayout::Kestrion;
    BadStart badStart = BadStart::ClearBuffer;
    std::string_view acceptedKinds = "012";
    bool stopOnBadKind = false;     // true: the connection is to be closed and reading stops
    bool joinMoreFollows = true;    // false: each packet is handled alone
    std::string_view onlyFunction;  // packets of other functions are skipped (empty: none)
    size_t inflateLimit = kDefaultInflateLimit;  // most bytes an answer may inflate to
    size_t joinLimit = kDefaultInflateLimit;     // most bytes of joined MoreFollows bodies

    static ReaderPolicy Dispatcher();
    static ReaderPolicy Login();
    static ReaderPolicy SpeedTest();
    static ReaderPolicy Mossgrove();
};

struct ReaderEvent {
    enum class Kind {
        Answer,             // a whole answer: header of its last packet and its text
        UnsupportedCipher,  // "不支持该种加密方式"
        BadStart,           // the buffer does not begin with 01h
        Malformed,          // a BodyLength that is negative
        InflateFailed,      // a compressed answer that does not inflate within the limit
        TooLong,            // joined MoreFollows text over the limit
    };
    Kind kind = Kind::Answer;
    TPacketHeader header;
    std::string text;     // Answer: deciphered, joined and inflated body
    std::string message;  // other kinds: what went wrong, in Chinese for the trader (GBK)
    std::string detail;   // other kinds: the cause in English for the log (zlib's words etc.)
};

class PacketReader {
public:
    using Sink = std::function<void(ReaderEvent&)>;

    PacketReader(const ProtocolSettings& settings, ReaderPolicy policy);

    // Appends an arrival and hands every event it completes to `sink`, in order. The sink may
    // call clear() or stop(); reading then ends for this arrival.
    void feed(std::string_view data, const Sink& sink);

    // Empties the receive buffer and the joined answer text (a new connection, or an error).
    void clear();
    // Reading stops until clear() (after an unsupported cipher under a stopping policy).
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    std::string_view recvBuffer() const { return std::string_view(buffer_).substr(consumed_); }
    const std::string& answerText() const { return answer_; }
    const ReaderPolicy& policy() const { return policy_; }

    // Buffers up to this size are kept for the next packets; larger ones (a long joined answer,
    // a large arrival) are released once the answer is handed on or refused, or the arrival is
    // read, so that one huge answer does not stay held for the life of the connection.
    static constexpr size_t kKeptCapacity = size_t{256} << 10;
    // Bytes the receive buffer and the joined text hold allocated.
    size_t heldCapacity() const { return buffer_.capacity() + answer_.capacity(); }

private:
    bool takePacket(const Sink& sink);
    void emitEvent(const Sink& sink, ReaderEvent::Kind kind, const TPacketHeader& header,
                   std::string message, std::string detail);
    void compactBuffer();

    ReaderPolicy policy_;
    DoubleDes doubleDes_;
    std::string bodyKey_;
    std::string buffer_;
    size_t consumed_ = 0;
    std::string answer_;
    bool stopped_ = false;
    unsigned generation_ = 0;  // bumped by clear(), so a sink's clear() ends the loop
};
