#include "inflate.h"

#include <zlib.h>

#include <algorithm>

bool InflateZlib(std::string_view in, std::string& out, std::string& error, size_t limit) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        error = "zlib init failed";
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());

    size_t cap = std::min(limit, std::max<size_t>(in.size() * 4, 4096));
    out.resize(cap);
    size_t produced = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= limit) {
                // The output is full: only a stream that ends right here is within the limit.
                unsigned char probe;
                zs.next_out = &probe;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                if (rc == Z_STREAM_END && zs.avail_out == 1) break;
                error = "inflated answer exceeds the limit of " + std::to_string(limit) + " bytes";
                inflateEnd(&zs);
                out.clear();
                return false;
            }
            out.resize(std::min(limit, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            error = "compressed answer is truncated";
            inflateEnd(&zs);
            out.clear();
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error =
                std::string("compressed answer is corrupt: ") + (zs.msg ? zs.msg : "zlib error");
            inflateEnd(&zs);
            out.clear();
            return false;
        }
    }
    inflateEnd(&zs);
    out.resize(produced);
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
