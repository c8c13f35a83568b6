/*
 * Builds outgoing frames from a type byte, the body's byte count padded to five digits and the
 * body, and takes client notices apart. A notice is collected in a local, so a refused datagram
 * leaves out unchanged.
 */
#include "udp_frames.h"

#include "common/new_function.h"

std::string UdpFrame(char type, std::string_view body) {
    std::string frame(1, type);
    frame += PadLeftChar(std::to_string(body.size()), 5, '0');
    frame += body;
    return frame;
}

bool ParseClientNotice(std::string_view datagram, ClientNotice& out) {
    if (datagram.empty() || datagram.front() != '\x02') return false;
    datagram.remove_prefix(1);
    long long number = 0;
    if (!TryParseInt(GetFieldView(datagram, 0), number) || number <= 0 || number > 2147483647)
        return false;
    ClientNotice n;
    n.clientNo = static_cast<int>(number);
    const std::string_view word = GetFieldView(datagram, 1);
    n.word = TrimStr(word);
    if (n.word.empty()) return false;
    // word is a view into datagram, so the pointer difference is its offset. In "7|SUB|a,b" it
    // ends at 5 and rest becomes "a,b", the same text that is split into codes below.
    const size_t wordEnd = static_cast<size_t>(word.data() - datagram.data()) + word.size();
    if (wordEnd < datagram.size()) n.rest = std::string(datagram.substr(wordEnd + 1));
    const std::string_view codes = GetFieldView(datagram, 2);
    for (size_t pos = 0; pos < codes.size();) {
        size_t end = codes.find(',', pos);
        if (end == std::string_view::npos) end = codes.size();
        std::string code = TrimStr(codes.substr(pos, end - pos));
        if (!code.empty()) n.codes.push_back(std::move(code));
        pos = end + 1;
    }
    out = std::move(n);
    return true;
}
