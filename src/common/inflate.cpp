#include "inflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

// The output goes into a first block sized by a guess from the input. A stream that outgrows it
// goes on into further blocks, each as large as all before it, and the blocks are joined once at
// the end: no byte is moved while the stream is read, and what is handed back holds the text at
// its size (an answer's text stays held while its handler runs).
bool InflateZlib(std::string_view in, std::string& out, std::string& error, size_t limit) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        error = "zlib init failed";
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());

    std::vector<std::string> more;  // the blocks after `out`; all but the last are full
    out.resize(std::min(limit, std::max<size_t>(in.size() * 4, 4096)));
    std::string* block = &out;
    size_t before = 0;  // bytes in the blocks before `block`
    size_t used = 0;    // bytes in `block`
    auto fail = [&](std::string message) {
        error = std::move(message);
        inflateEnd(&zs);
        std::string().swap(out);
        return false;
    };
    int rc = Z_OK;
    while (true) {
        if (used == block->size()) {
            if (before + used >= limit) {
                // The output is full: only a stream that ends right here is within the limit.
                unsigned char probe;
                zs.next_out = &probe;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                if (rc == Z_STREAM_END && zs.avail_out == 1) break;
                return fail("inflated answer exceeds the limit of " + std::to_string(limit) +
                            " bytes");
            }
            before += used;
            used = 0;
            more.emplace_back(std::min(limit - before, std::max<size_t>(before, 4096)), '\0');
            block = &more.back();
        }
        zs.next_out = reinterpret_cast<Bytef*>(block->data() + used);
        const size_t room = std::min<size_t>(block->size() - used, 1u << 30);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        used += room - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) return fail("compressed answer is truncated");
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return fail(std::string("compressed answer is corrupt: ") +
                        (zs.msg ? zs.msg : "zlib error"));
    }
    inflateEnd(&zs);

    if (more.empty()) {
        out.resize(used);
        // A guess far above the text is not kept.
        if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
        return true;
    }
    // The last block gives up its room first, so that the join needs only the text once more.
    more.back().resize(used);
    more.back().shrink_to_fit();
    std::string joined;
    joined.reserve(before + used);
    joined.append(out);
    std::string().swap(out);
    for (std::string& b : more) {
        joined.append(b);
        std::string().swap(b);
    }
    out = std::move(joined);
    return true;
}

std::string DeflateZlib(std::string_view in, int level) {
    uLongf cap = compressBound(static_cast<uLong>(in.size()));
    std::string out(cap, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &cap, reinterpret_cast<const Bytef*>(in.data()),
              static_cast<uLong>(in.size()), level);
    out.resize(cap);
    return out;
}
