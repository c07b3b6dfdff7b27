// The allocation counter and the live-heap gauge of sarvik-bench.
// Every allocation of the program goes through malloc, calloc, realloc or the aligned
// forms: operator new's and Qt's containers' alike. glibc lets a program define these and
// reach its own through __libc_malloc and friends. Live bytes are the usable sizes of the
// blocks, so that a free subtracts exactly what its allocation added.

#include "Benches.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {
std::atomic<long long> gAllocations{0};
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};
// Live bytes are followed only while a memory figure is taken: the usable-size reads and
// the peak's update would otherwise slow every allocation of the timed figures.
std::atomic<bool> gTracking{false};

[[maybe_unused]] void added(void* p)
{
    if (!p)
        return;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!gTracking.load(std::memory_order_relaxed))
        return;
    const long long now = gLive.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed)
        + static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

[[maybe_unused]] void removed(void* p)
{
    if (p && gTracking.load(std::memory_order_relaxed))
        gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
} // namespace

// Under the sanitizers the allocator belongs to them: memory from __libc_malloc would reach
// their free(). The hooks are left out and count nothing there.
#ifndef SARVIK_SANITIZE
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}
void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    added(p);
    return p;
}
void* realloc(void* old, std::size_t size)
{
    const long long before =
        old && gTracking.load(std::memory_order_relaxed) ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    if (p || size == 0) {
        gLive.fetch_sub(before, std::memory_order_relaxed);
        added(p);
    }
    return p;
}
void free(void* p)
{
    removed(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace bench {

long long allocationCount() { return gAllocations.load(); }
long long liveBytes() { return gLive.load(); }
void resetPeak() { gPeak.store(gLive.load()); }
void trackLive(bool on)
{
    if (on) {
        gLive.store(0);
        gPeak.store(0);
    }
    gTracking.store(on);
}
long long peakBytes() { return gPeak.load(); }

} // namespace bench
