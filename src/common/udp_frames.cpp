/*
 * Cuts the text of one datagram into typed frames and builds the short notices for the servers.
 * DatagramText trims the raw bytes, SplitUdpFrames walks what is left and passes whole frames to
 * the sink, and RecordOfBody takes the record out of a frame's body. Frame bodies and `rest` are
 * views into the caller's buffer, which must outlive them.
 */
#include "udp_frames.h"

#include "new_function.h"

namespace {

// Does not check the count: the caller passes exactly five characters, so the value is at most
// 99999 and cannot overflow.
bool FiveDigits(std::string_view s, size_t& value) {
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

// The digits present so far of an incomplete header.
bool DigitsSoFar(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Notice(std::string_view clientNo, std::string_view word) {
    std::string n(1, '\x02');
    n += clientNo;
    n += '|';
    n += word;
    return n;
}

}  // namespace

std::string_view DatagramText(std::string_view datagram) {
    return datagram.substr(0, datagram.find('\0'));
}

UdpFrameSplit SplitUdpFrames(std::string_view text, std::string_view knownTypes,
                             const std::function<bool(const UdpFrameView&)>& sink) {
    UdpFrameSplit split;
    while (!text.empty()) {
        const bool known = knownTypes.find(text[0]) != std::string_view::npos;
        size_t length = 0;
        if (text.size() < kUdpFrameHeaderSize) {
            // A known type byte standing alone has no digits to fail, so it counts as the start of
            // a frame.
            split.end = known && DigitsSoFar(text.substr(1)) ? UdpFrameSplit::End::Incomplete
                                                             : UdpFrameSplit::End::Malformed;
            split.rest = text;
            return split;
        }
        if (!FiveDigits(text.substr(1, 5), length)) {
            split.end = UdpFrameSplit::End::Malformed;
            split.rest = text;
            return split;
        }
        // The size check above keeps this subtraction from wrapping. With a known type A,
        // "A00005xyz" has 3 of 5 body bytes and is Incomplete.
        if (text.size() - kUdpFrameHeaderSize < length) {
            split.end = known ? UdpFrameSplit::End::Incomplete : UdpFrameSplit::End::Malformed;
            split.rest = text;
            return split;
        }
        const UdpFrameView frame{text[0], text.substr(kUdpFrameHeaderSize, length)};
        text.remove_prefix(kUdpFrameHeaderSize + length);
        ++split.frames;
        if (!sink(frame)) {
            split.end = UdpFrameSplit::End::Stopped;
            split.rest = text;
            return split;
        }
    }
    split.end = UdpFrameSplit::End::Complete;
    return split;
}

std::string_view RecordOfBody(std::string_view body) {
    return GetFieldView(body, 0, '&');
}

std::string LoginInNotice(std::string_view clientNo) {
    return Notice(clientNo, "LoginIn");
}

std::string KeepConnectNotice(std::string_view clientNo) {
    return Notice(clientNo, "KeepConnect");
}

std::string LogOutNotice(std::string_view clientNo) {
    return Notice(clientNo, "LogOut");
}

std::string QuoteLoginNotice(std::string_view clientNo, std::string_view watchedCodes) {
    // For client 7 and codes "A,B," the notice is 02h and then "7|Login|A,B,|".
    return Notice(clientNo, "Login|") + std::string(watchedCodes) + "|";
}

std::string QuoteLogOutNotice(std::string_view clientNo, std::string_view watchedCodes) {
    return Notice(clientNo, "LogOut|") + std::string(watchedCodes) + "|";
}
