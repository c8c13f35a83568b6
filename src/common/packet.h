#pragma once
// Packet format of the trade protocol: a fixed-width ASCII header followed by the enciphered body.
// Kestrion's header is 80 bytes; Mossgrove's 81, its function number taking five characters.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "operator_record.h"

enum class HeaderLayout { Kestrion, Mossgrove };

struct HeaderOffsets {
    size_t size;
    size_t functionNo, functionLen;
    size_t returnCode;
    size_t bodyLength;   // 5 characters
    size_t recordCount;  // 5 characters
    size_t errorText;    // 32 characters
    size_t seqNo;        // 4 characters
    size_t tail;         // 8 spaces
};

constexpr HeaderOffsets kKestrionHeader{80, 21, 4, 25, 26, 31, 36, 68, 72};
constexpr HeaderOffsets kMossgroveHeader{81, 21, 5, 26, 27, 32, 37, 69, 73};

constexpr const HeaderOffsets& OffsetsOf(HeaderLayout layout) {
    return layout == HeaderLayout::Kestrion ? kKestrionHeader : kMossgroveHeader;
}

// The largest body a request may have: the send buffer less the header.
constexpr size_t MaxRequestBody(HeaderLayout layout) {
    return kSendBufferSize - OffsetsOf(layout).size;
}

// Read access to a received header.
class TPacketHeader {
public:
    TPacketHeader() = default;
    TPacketHeader(HeaderLayout layout, std::string_view bytes);

    HeaderLayout layout() const { return layout_; }
    std::string_view bytes() const { return {bytes_.data(), OffsetsOf(layout_).size}; }

    char StartByte() const { return bytes_[0]; }
    char CompressFlag() const { return bytes_[5]; }
    char MoreFollows() const { return bytes_[16]; }
    char CipherKind() const { return bytes_[19]; }
    std::string_view FunctionNo() const;
    char ReturnCode() const { return bytes_[OffsetsOf(layout_).returnCode]; }
    std::string_view BodyLengthText() const;
    std::string_view RecordCountText() const;
    std::string ErrorText() const;  // trimmed
    std::string_view SeqNoText() const;

private:
    HeaderLayout layout_ = HeaderLayout::Kestrion;
    std::array<char, 81> bytes_{};
};

// Reads the BodyLength field: the trimmed text as a decimal number; text that is not a number
// counts as 0. A negative number, or a sign followed by anything but digits, is malformed and
// gives -1.
long ParseBodyLength(std::string_view field);

// Builds the request in ctx.Operator.RequestHeader from ctx.Operator.RequestFunction, enciphers
// ctx.Operator.RequestBody in place (kind '2'), and puts header and body into `buf` with `len`
// their length. The record count is "   50". Returns false, with nothing packed and the sequence
// number unchanged, when the body does not fit the send buffer; `error` then holds the message.
bool PackRequest(ProgramContext& ctx, std::string& buf, int& len, std::string& error);
// The same with the record count given, left-aligned in five characters.
bool PackRequestWithCount(ProgramContext& ctx, std::string& buf, int& len, int count,
                          std::string& error);
// Mossgrove's packer: the 81-byte header.
bool PackMossgroveRequest(ProgramContext& ctx, std::string& buf, int& len, std::string& error);

// Calls `fn(std::string_view record)` for each record of an answer text: records end with CR LF,
// and text after the last CR LF is not read.
template <typename Fn>
void ForEachRecord(std::string_view text, Fn&& fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) break;
        fn(text.substr(pos, end - pos));
        pos = end + 2;
    }
}

// The number of records ForEachRecord gives for `text` (to reserve room for their rows).
inline size_t CountAnswerRecords(std::string_view text) {
    size_t n = 0;
    ForEachRecord(text, [&n](std::string_view) { ++n; });
    return n;
}
