#pragma once
// The stored-value scrambler shared with the servers: a value becomes a decimal text, a six-digit
// number N followed by three digits per byte, coded with a running key started from N.
#include <string>
#include <string_view>

#include "protocol_settings.h"

// Scrambles s with a fresh random N (100000-999998). Its length is 6 + 3 * s.size().
std::string ScramblePassword(std::string_view s, const ProtocolSettings& p);
// The value of a scrambled text, or p.scrambleFailMarker for text of 5 characters or fewer, a
// prefix or group that is not digits, or a group above 255. Six digits followed by a rest whose
// length is not a multiple of 3 give an empty text. Never throws.
std::string UnscramblePassword(std::string_view s, const ProtocolSettings& p);
