#pragma once
// The values both programs share with the servers, read from Protocol.ini [Protocol].
#include <array>
#include <cstdint>
#include <string>

struct ProtocolSettings {
    std::array<uint8_t, 8> bodyKey{};  // BodyKey: 8 printable characters
    std::array<uint8_t, 256>
        substTable{};                  // SubstTable: a byte permutation that is its own inverse
    std::array<uint8_t, 3> logMask{};  // LogMask: the order log's 3-byte XOR mask
    uint32_t scrambleAddend = 0;  // ScrambleAddend: six-digit addend of the stored-value scrambler
    uint32_t scrambleIncrement = 0;  // ScrambleIncrement: below 65536
    std::string scrambleFailMarker;  // ScrambleFailMarker: 27 printable punctuation characters
};

// Reads section [Protocol] of the file at `path`. On failure returns false and sets `error`
// to a message naming the file and the key that is missing or invalid.
bool LoadProtocolSettings(const std::string& path, ProtocolSettings& out, std::string& error);
