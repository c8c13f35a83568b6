/*
 * Builds outgoing requests and gives read access to the fields of received headers. The three
 * public packers differ in header layout and record count and share Pack, which checks the body
 * size, fills the header, enciphers the body and joins the two. They work on the request fields
 * and the sequence counter of the shared ProgramContext, so RequestBody must be set afresh before
 * each call. Received headers are copied into TPacketHeader, whose accessors find their fields
 * through OffsetsOf.
 */
#include "packet.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ciphers.h"
#include "gbk.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Writes `text` left-aligned into `width` bytes at `dest`, padded with spaces, cut to `width`.
void PutLeft(char* dest, size_t width, std::string_view text) {
    const size_t n = std::min(width, text.size());
    std::memcpy(dest, text.data(), n);
    std::memset(dest + n, ' ', width - n);
}

// Writes `text` right-aligned into `width` bytes, padded with spaces on the left; a longer text
// is cut to its first `width` characters.
void PutRight(char* dest, size_t width, std::string_view text) {
    if (text.size() >= width) {
        std::memcpy(dest, text.data(), width);
        return;
    }
    const size_t pad = width - text.size();
    std::memset(dest, ' ', pad);
    std::memcpy(dest + pad, text.data(), text.size());
}

bool Pack(ProgramContext& ctx, HeaderLayout layout, std::string_view countText, std::string& buf,
          int& len, std::string& error) {
    TROperator& op = ctx.Operator;
    const HeaderOffsets& o = OffsetsOf(layout);
    // Tested before anything changes, so a refused request uses up no sequence number and leaves
    // the body plain. The limit is 8192 - 80 = 8112 bytes for Kestrion and 8111 for Mossgrove.
    if (op.RequestBody.size() > MaxRequestBody(layout)) {
        error = G("请求内容过长（") + std::to_string(op.RequestBody.size()) + G("字节，最多") +
                std::to_string(MaxRequestBody(layout)) + G("字节），未发送！");
        return false;
    }

    char* h = op.RequestHeader.data();
    h[0] = '\x01';
    std::memcpy(h + 1, "0001", 4);
    h[5] = '0';
    h[6] = '0';
    // bytes 7-14 are never set: zero bytes
    h[15] = '0';
    h[16] = ' ';
    h[17] = '1';
    h[18] = '1';
    h[19] = '2';
    h[20] = '3';
    PutLeft(h + o.functionNo, o.functionLen, op.RequestFunction);
    h[o.returnCode] = '0';
    PutLeft(h + o.recordCount, 5, countText);
    std::memset(h + o.errorText, ' ', 32);

    ctx.RequestSeqNo += 1;
    // The field has four characters, so 9999 is followed by 1 and not by 10000.
    if (ctx.RequestSeqNo > 9999) ctx.RequestSeqNo = 1;
    PutLeft(h + o.seqNo, 4, std::to_string(ctx.RequestSeqNo));
    std::memset(h + o.tail, ' ', 8);

    // The header carries the length of the enciphered body, so this must come before the length is
    // written. The plain text is lost; packing again without refilling it would encipher it twice.
    op.RequestBody = NewDesCryptStr(op.RequestBody, 1, ctx.Protocol);
    PutRight(h + o.bodyLength, 5, std::to_string(op.RequestBody.size()));

    buf.assign(h, o.size);
    buf.append(op.RequestBody);
    len = static_cast<int>(buf.size());
    return true;
}

}  // namespace

TPacketHeader::TPacketHeader(HeaderLayout layout, std::string_view bytes) : layout_(layout) {
    // A shorter input leaves the remaining bytes zero and a longer one is cut to the header size,
    // so the accessors can read their fields even from a partial header.
    std::memcpy(bytes_.data(), bytes.data(), std::min(bytes.size(), OffsetsOf(layout).size));
}

// The view points into this object and must not outlive it.
std::string_view TPacketHeader::FunctionNo() const {
    const HeaderOffsets& o = OffsetsOf(layout_);
    return {bytes_.data() + o.functionNo, o.functionLen};
}

std::string_view TPacketHeader::BodyLengthText() const {
    return {bytes_.data() + OffsetsOf(layout_).bodyLength, 5};
}

std::string_view TPacketHeader::RecordCountText() const {
    return {bytes_.data() + OffsetsOf(layout_).recordCount, 5};
}

std::string TPacketHeader::ErrorText() const {
    return std::string(Trimmed({bytes_.data() + OffsetsOf(layout_).errorText, 32}));
}

std::string_view TPacketHeader::SeqNoText() const {
    return {bytes_.data() + OffsetsOf(layout_).seqNo, 4};
}

long ParseBodyLength(std::string_view field) {
    std::string_view t = Trimmed(field);
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept '+'. After a sign digits
    // are required, so "-x" gives -1, while "x" without a sign gives 0 further down.
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
        const bool digits = !t.empty() && std::all_of(t.begin(), t.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) return -1;
    }
    long value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be used up: "12a" counts as 0, not 12.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return 0;
    if (negative) return value == 0 ? 0 : -1;
    return value;
}

bool PackRequest(ProgramContext& ctx, std::string& buf, int& len, std::string& error) {
    return Pack(ctx, HeaderLayout::Kestrion, "   50", buf, len, error);
}

bool PackRequestWithCount(ProgramContext& ctx, std::string& buf, int& len, int count,
                          std::string& error) {
    return Pack(ctx, HeaderLayout::Kestrion, std::to_string(count), buf, len, error);
}

bool PackMossgroveRequest(ProgramContext& ctx, std::string& buf, int& len, std::string& error) {
    return Pack(ctx, HeaderLayout::Mossgrove, "   50", buf, len, error);
}
