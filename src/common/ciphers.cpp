/*
 * Codes message bodies with nettle's DES in ECB mode, either once with space padding or twice with
 * a substitution table for the tail. DesCrypt stands alone; NewDesCryptStr and DoubleDesBuffer
 * both build a DoubleDes, whose code method does the work.
 */
#include "ciphers.h"

#include <cstring>

namespace {

des_ctx MakeKey(const uint8_t* key8) {
    des_ctx ctx{};
    // The return value only flags weak keys; the schedule is set either way and the servers use
    // the key as it is.
    des_set_key(&ctx, key8);
    return ctx;
}

}  // namespace

void DesCrypt(std::string_view data, std::string_view key, std::string& out, int encrypt) {
    uint8_t k[8];
    std::memset(k, ' ', sizeof k);
    std::memcpy(k, key.data(), std::min<size_t>(key.size(), 8));
    const des_ctx ctx = MakeKey(k);

    // Ten bytes of data give whole 8, tail 2 and a buffer of 16 bytes, the last six of them
    // spaces. Coding in a local string lets `out` alias `data`.
    const size_t whole = data.size() / 8 * 8;
    const size_t tail = data.size() - whole;
    std::string result(whole + (tail ? 8 : 0), ' ');
    std::memcpy(result.data(), data.data(), data.size());
    auto* p = reinterpret_cast<uint8_t*>(result.data());
    if (encrypt == 1)
        des_encrypt(&ctx, result.size(), p, p);
    else
        des_decrypt(&ctx, result.size(), p, p);
    out = std::move(result);
}

DoubleDes::DoubleDes(const std::array<uint8_t, 8>& key, const std::array<uint8_t, 256>& subst)
    : subst_(subst) {
    uint8_t k2[8];
    for (int i = 0; i < 8; ++i) k2[i] = subst[key[i]];
    k1_ = MakeKey(key.data());
    k2_ = MakeKey(k2);
}

void DoubleDes::code(const uint8_t* in, size_t len, uint8_t* out, int mode) const {
    if (mode != 0 && mode != 1) return;
    const size_t whole = len / 8 * 8;
    if (whole) {
        // Deciphering takes the keys in the reverse order, K2 before K1, to undo the two passes.
        // The second pass works in place on the output of the first.
        if (mode == 1) {
            des_encrypt(&k1_, whole, out, in);
            des_encrypt(&k2_, whole, out, out);
        } else {
            des_decrypt(&k2_, whole, out, in);
            des_decrypt(&k1_, whole, out, out);
        }
    }
    // Both modes map the tail through the same table, so a round trip restores it only under a
    // table that is its own inverse.
    for (size_t i = whole; i < len; ++i) out[i] = subst_[in[i]];
}

int DoubleDesBuffer(const std::array<uint8_t, 8>& key, const std::array<uint8_t, 256>& subst,
                    const uint8_t* input, int mode, size_t len, uint8_t* output) {
    DoubleDes(key, subst).code(input, len, output, mode);
    return 0;
}

std::string NewDesCryptStr(std::string_view s, int mode, const ProtocolSettings& settings) {
    if (s.empty()) return {};
    if (mode != 0 && mode != 1)
        return std::string(s.size(), '\0');  // the coder leaves its cleared output untouched
    std::string out(s);
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    DoubleDes(settings.bodyKey, settings.substTable).code(p, out.size(), p, mode);
    return out;
}
