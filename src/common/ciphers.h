#pragma once
// Body ciphers of the trade protocol.
//   kind '0': plain text
//   kind '1': DES-ECB with the body key, padded with spaces to a multiple of 8 (DesCrypt)
//   kind '2': double DES (K1 = body key, K2 = body key mapped through the substitution table) over
//             the whole blocks, the tail bytes mapped through the table; length kept
//             (DoubleDesBuffer)
#include <nettle/des.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol_settings.h"

// DES-ECB over a text. encrypt 1 enciphers, 0 deciphers. The key is the first 8 characters of
// `key`, a shorter one padded with spaces. `out` gets the length of `data` rounded up to a
// multiple of 8; a tail block is padded with spaces before it is coded. `out` may alias `data`.
void DesCrypt(std::string_view data, std::string_view key, std::string& out, int encrypt);

// The kind '2' coder with its two key schedules prepared once.
class DoubleDes {
public:
    DoubleDes(const std::array<uint8_t, 8>& key, const std::array<uint8_t, 256>& subst);
    // mode 1 enciphers, 0 deciphers; `out` may equal `in`.
    void code(const uint8_t* in, size_t len, uint8_t* out, int mode) const;

private:
    des_ctx k1_{};
    des_ctx k2_{};
    std::array<uint8_t, 256> subst_{};
};

// Codes `len` bytes of `input` into `output`. Mode 1 enciphers, 0 deciphers; any other mode
// leaves `output` as it is. Returns 0.
int DoubleDesBuffer(const std::array<uint8_t, 8>& key, const std::array<uint8_t, 256>& subst,
                    const uint8_t* input, int mode, size_t len, uint8_t* output);

// The kind '2' coder over a text with the settings' body key: the result has the length of `s`.
std::string NewDesCryptStr(std::string_view s, int mode, const ProtocolSettings& settings);
