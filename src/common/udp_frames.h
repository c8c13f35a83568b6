#pragma once
// Datagrams of the push and quote servers taken apart into frames, and the notices the client
// sends to those servers.
//
// A datagram's text (its bytes up to the first zero byte) holds frames back to back: one byte of
// record type, five decimal digits giving the body length L in bytes, then L bytes of body.
// A frame may end in the next datagram; the channel's intake keeps the incomplete start and puts
// it in front of the next text.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

constexpr size_t kUdpFrameHeaderSize = 6;

// The datagram's bytes up to its first zero byte.
std::string_view DatagramText(std::string_view datagram);

struct UdpFrameView {
    char type = 0;
    std::string_view body;
};

struct UdpFrameSplit {
    enum class End {
        Complete,    // the text ended with a whole frame (or was empty)
        Incomplete,  // the text ends inside a frame of a known type: `rest` is that frame's start
        Malformed,   // a frame header is bad: the text from `rest` on is not frames
        Stopped,     // the sink asked to stop: `rest` is what followed the frame it stopped at
    };
    End end = End::Complete;
    std::string_view rest;
    size_t frames = 0;  // frames handed to the sink
};

// Hands each whole frame at the front of `text` to `sink`, in order; the sink returns false to
// stop. A header is bad when its length is not five decimal digits. `knownTypes` are the record
// types of the channel: a frame of another type is handed on when it is whole (the sink skips
// it), but an incomplete one is bad, so that stray bytes at the end of a datagram are never
// kept in front of the next one.
UdpFrameSplit SplitUdpFrames(std::string_view text, std::string_view knownTypes,
                             const std::function<bool(const UdpFrameView&)>& sink);

// The body's record: its text up to the first '&', all of it when there is none.
std::string_view RecordOfBody(std::string_view body);

// ---- Notices to the servers: the byte 02h, the client number, '|' and the word; no header -----

// To the push server.
std::string LoginInNotice(std::string_view clientNo);      // 02h client "|LoginIn"
std::string KeepConnectNotice(std::string_view clientNo);  // 02h client "|KeepConnect"
std::string LogOutNotice(std::string_view clientNo);       // 02h client "|LogOut"
// To the quote server; `watchedCodes` is the run of codes each followed by ','.
std::string QuoteLoginNotice(std::string_view clientNo, std::string_view watchedCodes);
std::string QuoteLogOutNotice(std::string_view clientNo, std::string_view watchedCodes);
