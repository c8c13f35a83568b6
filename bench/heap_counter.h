#pragma once
// A counting malloc for the memory benchmarks: every allocation of the process goes through the
// functions below, which keep the bytes in use (malloc_usable_size) and their highest mark.
// Included by one source file of a program (it defines malloc and its kin).
//
// RSS is no measure of one answer: glibc keeps freed pages and raises its mmap threshold after
// the first large free, so a second answer's RSS grows less than the first's, and VmHWM never
// falls; mallinfo2() gives the bytes in use but no highest mark.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace heap {

std::atomic<int64_t> live{0};
std::atomic<int64_t> high{0};

inline void add(int64_t bytes) {
    const int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t seen = high.load(std::memory_order_relaxed);
    while (now > seen && !high.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}
inline int64_t sizeOf(void* p) {
    return p ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
}
// The highest mark starts again from the bytes in use now.
inline void resetHigh() {
    high.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace heap

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = false;  // the sanitizer owns malloc
#else
constexpr bool kHeapCounted = true;

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    heap::add(heap::sizeOf(p));
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    heap::add(heap::sizeOf(p));
    return p;
}
void* realloc(void* old, size_t n) {
    const int64_t before = heap::sizeOf(old);
    void* p = __libc_realloc(old, n);
    if (p)
        heap::add(heap::sizeOf(p) - before);
    else if (n == 0)
        heap::add(-before);  // freed
    return p;
}
void free(void* p) {
    heap::add(-heap::sizeOf(p));
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    heap::add(heap::sizeOf(p));
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void* p = memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    return memalign(4096, n);
}
void* pvalloc(size_t n) {
    return memalign(4096, (n + 4095) & ~size_t{4095});
}
}  // extern "C"
#endif
