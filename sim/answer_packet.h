#pragma once
// Answer packets as the brokerage's servers write them: the header of the layout (80 bytes for
// the trade server, 81 for the account-opening server), the body enciphered by the cipher kind
// chosen, deflated when asked or when it is large, and split into packets marked MoreFollows when
// it is longer than one packet should carry.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet.h"
#include "common/protocol_settings.h"

struct AnswerOptions {
    char cipherKind = '2';        // '0' plain, '1' DES, '2' double DES; any other is sent plain
    bool compress = false;        // deflate the body whatever its size
    size_t compressAbove = 4096;  // deflate bodies longer than this (0: only when asked)
    size_t packetBody = 8192;     // most body bytes per packet (8 to 16384; DES: a multiple of 8)
};

struct AnswerContent {
    HeaderLayout layout = HeaderLayout::Kestrion;
    std::string function;  // the request's function number
    char returnCode = '0';
    std::string errorText;  // GBK; cut to 32 bytes, never inside a double-byte character
    std::string body;       // plain body
    std::string seqNo;      // the request's SeqNo, echoed
};

// The packets of one answer, in sending order; an empty body gives one packet of the header alone.
std::vector<std::string> BuildAnswerPackets(const AnswerContent& content,
                                            const AnswerOptions& options,
                                            const ProtocolSettings& settings);
// The same packets joined.
std::string BuildAnswer(const AnswerContent& content, const AnswerOptions& options,
                        const ProtocolSettings& settings);

// `text` cut to at most `width` bytes without splitting a double-byte GBK character.
std::string CutGbk(std::string_view text, size_t width);
