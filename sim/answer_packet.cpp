/*
 * Turns an answer into the bytes to send: the body, deflated when asked or large, is cut into
 * chunks, and each chunk is enciphered on its own and put behind a copy of one shared header.
 * Between the packets of one answer only the more-follows mark and the body length differ in the
 * header.
 */
#include "answer_packet.h"

#include <algorithm>
#include <cstring>

#include "common/ciphers.h"
#include "common/gbk.h"
#include "common/inflate.h"

namespace {

constexpr size_t kMaxPacketBody = 16384;  // the kind '2' coder's work buffer

// Replaces exactly as many bytes as it writes, so the header keeps its length and the field's rest
// stays blank; longer text loses its end.
void PutLeft(std::string& h, size_t at, size_t width, std::string_view text) {
    const size_t n = std::min(width, text.size());
    h.replace(at, n, text.substr(0, n));
}

// Ends at the field's right edge: "120" in a width of 5 leaves two blanks before it.
void PutRight(std::string& h, size_t at, size_t width, std::string_view text) {
    const size_t n = std::min(width, text.size());
    h.replace(at + width - n, n, text.substr(0, n));
}

std::string Encipher(std::string_view plain, char kind, const ProtocolSettings& settings) {
    if (kind == '1') {
        std::string out;
        DesCrypt(plain,
                 std::string_view(reinterpret_cast<const char*>(settings.bodyKey.data()),
                                  settings.bodyKey.size()),
                 out, 1);
        return out;
    }
    if (kind == '2') return NewDesCryptStr(plain, 1, settings);
    return std::string(plain);
}

// Counts line ends, so text after the last "\r\n" is not counted as a record.
size_t CountRecords(std::string_view body) {
    size_t n = 0;
    for (size_t pos = body.find("\r\n"); pos != std::string_view::npos;
         pos = body.find("\r\n", pos + 2))
        ++n;
    return n;
}

}  // namespace

std::string CutGbk(std::string_view text, size_t width) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t step = IsGbkLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // Width 3 with two double-byte characters: i reaches 2, the next step would end at 4, so 2
        // bytes are kept.
        if (i + step > width) break;
        i += step;
    }
    return std::string(text.substr(0, std::min(i, text.size())));
}

std::vector<std::string> BuildAnswerPackets(const AnswerContent& content,
                                            const AnswerOptions& options,
                                            const ProtocolSettings& settings) {
    const HeaderOffsets& o = OffsetsOf(content.layout);
    const bool compressed = options.compress || (options.compressAbove > 0 &&
                                                 content.body.size() > options.compressAbove);
    const std::string payload = compressed ? DeflateZlib(content.body) : content.body;

    // A DES body is padded to whole blocks, so every packet but the last carries whole blocks:
    // the joined text then holds padding only at its end.
    size_t chunk = std::clamp<size_t>(options.packetBody, 8, kMaxPacketBody);
    // The clamp's floor of 8 keeps the chunk above zero here, so the loop below advances; 8190
    // becomes 8184.
    if (options.cipherKind == '1') chunk -= chunk % 8;

    std::string header(o.size, ' ');
    header[0] = '\x01';
    PutLeft(header, 1, 4, "0001");
    header[5] = compressed ? '1' : '0';
    header[6] = '0';
    header[15] = '0';
    PutLeft(header, 17, 2, "11");
    header[19] = options.cipherKind;
    header[20] = '3';
    PutLeft(header, o.functionNo, o.functionLen, content.function);
    header[o.returnCode] = content.returnCode;
    // Counted on the plain body: the deflated payload no longer shows the record ends.
    PutLeft(header, o.recordCount, 5, std::to_string(CountRecords(content.body)));
    PutLeft(header, o.errorText, 32, CutGbk(content.errorText, 32));
    PutLeft(header, o.seqNo, 4, content.seqNo);

    std::vector<std::string> packets;
    size_t pos = 0;
    do {
        const size_t n = std::min(chunk, payload.size() - pos);
        const std::string body =
            Encipher(std::string_view(payload).substr(pos, n), options.cipherKind, settings);
        pos += n;
        std::string h = header;
        // pos already stands past this chunk, so a last or only packet keeps the blank.
        h[16] = pos < payload.size() ? '1' : ' ';
        // Taken after Encipher, as the length must cover any padding the cipher added.
        PutRight(h, o.bodyLength, 5, std::to_string(body.size()));
        packets.push_back(h + body);
    } while (pos < payload.size());
    return packets;
}

std::string BuildAnswer(const AnswerContent& content, const AnswerOptions& options,
                        const ProtocolSettings& settings) {
    std::string out;
    for (const std::string& p : BuildAnswerPackets(content, options, settings)) out += p;
    return out;
}
