#pragma once
// zlib inflate of compressed answer bodies and upgrade files, with an output limit.
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kDefaultInflateLimit = size_t{64} << 20;  // 64 MiB

// Inflates one zlib stream from `in` into `out`. Bytes after the end of the stream (the padding
// of a DES body) are ignored. Returns false with `error` set when the stream is corrupt or
// truncated, or when it would inflate to more than `limit` bytes.
bool InflateZlib(std::string_view in, std::string& out, std::string& error,
                 size_t limit = kDefaultInflateLimit);
// zlib deflate (used by brokerage-sim, the tests and the benchmarks).
std::string DeflateZlib(std::string_view in, int level = 6);
