// The blocks live on the process heap: Wine caps the number of movable global
// handles a process may hold, and the access layer allocates them by the
// thousand. The word in front holds the block's handle (its own base), so a
// block whose handle word is 0 is recognised and left alone.
#include "winmem.h"
#include "funnel.h"

namespace {

// Pointer-sized handle word, padded so the caller's address keeps the heap's alignment.
struct alignas(16) Header {
    void* handle;
    uint32_t size;  // the caller's bytes, for the free-memory counter
};
static_assert(sizeof(Header) == 16);

// Win32 reports no free global memory per allocation: the browser's figure is
// a fixed pool less the bytes its blocks hold.
const uint32_t kPool = 1024u * 1024 * 1024;
volatile LONG64 g_inUse;

void count(int64_t bytes)
{
    InterlockedExchangeAdd64(&g_inUse, bytes);
}

Header* headerOf(void* address)
{
    return (Header*)address - 1;
}

void* place(void* block, uint32_t size)
{
    if (!block)
        return nullptr;
    Header* header = (Header*)block;
    header->handle = block;
    header->size = size;
    count(size);
    return header + 1;
}

} // namespace

void* winmem_alloc(uint32_t size)
{
    return place(HeapAlloc(GetProcessHeap(), 0, sizeof(Header) + (SIZE_T)size), size);
}

void* winmem_allocZeroed(uint32_t count, uint32_t size)
{
    uint64_t bytes = (uint64_t)count * size;
    if (bytes > UINT32_MAX)
        return nullptr;
    return place(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Header) + (SIZE_T)bytes), (uint32_t)bytes);
}

void* winmem_realloc(void* address, uint32_t newSize)
{
    if (!address)
        return nullptr;
    Header* header = headerOf(address);
    if (!header->handle)
        return nullptr;
    // HeapReAlloc leaves the block as it was when it fails.
    uint32_t oldSize = header->size;
    void* block = HeapReAlloc(GetProcessHeap(), 0, header->handle, sizeof(Header) + (SIZE_T)newSize);
    if (!block)
        return nullptr;
    count(-(int64_t)oldSize);
    return place(block, newSize);
}

void winmem_free(void* address)
{
    if (!address)
        return;
    Header* header = headerOf(address);
    void* block = header->handle;
    if (!block)
        return;
    header->handle = nullptr;
    count(-(int64_t)header->size);
    if (!HeapFree(GetProcessHeap(), 0, block))
        Funnel_MessageBox(nullptr, "Problem freeing memory!", "winmem", MB_OK | MB_ICONEXCLAMATION);
}

uint32_t winmem_freeSpace()
{
    LONG64 used = g_inUse;
    return used >= (LONG64)kPool ? 0 : kPool - (uint32_t)(used < 0 ? 0 : used);
}
