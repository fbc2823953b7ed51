// Small blocks for the class library's strings and the objects that ask for
// them: free lists per 16-byte size class, carved from 64 KB chunks. The
// system heap costs a lock and a walk per call; a document of a few hundred
// thousand elements makes millions of such calls.
#include "afx.h"

#include <string.h>

namespace {

const size_t kGranule = 16;
const size_t kClasses = AFX_POOL_MAX / kGranule;
const size_t kChunk = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    volatile LONG lock;
    FreeBlock* free[kClasses];
    char* carve;      // unused rest of the newest chunk
    size_t carveLeft;
};
Pool g_pool;

struct Locked {
    Locked()
    {
        while (InterlockedExchange(&g_pool.lock, 1))
            YieldProcessor();
    }
    ~Locked() { InterlockedExchange(&g_pool.lock, 0); }
};

size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }

} // namespace

void* AfxPoolAlloc(size_t size)
{
    if (size == 0)
        size = 1;
    if (size > AFX_POOL_MAX)
        return HeapAlloc(GetProcessHeap(), 0, size);
    size_t c = classOf(size);
    size_t bytes = (c + 1) * kGranule;
    Locked hold;
    if (FreeBlock* block = g_pool.free[c]) {
        g_pool.free[c] = block->next;
        return block;
    }
    if (g_pool.carveLeft < bytes) {
        // The few bytes left of the old chunk stay unused.
        char* chunk = (char*)HeapAlloc(GetProcessHeap(), 0, kChunk);
        if (!chunk)
            return nullptr;
        g_pool.carve = chunk;
        g_pool.carveLeft = kChunk;
    }
    void* block = g_pool.carve;
    g_pool.carve += bytes;
    g_pool.carveLeft -= bytes;
    return block;
}

void AfxPoolFree(void* block, size_t size)
{
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size > AFX_POOL_MAX) {
        HeapFree(GetProcessHeap(), 0, block);
        return;
    }
    size_t c = classOf(size);
    Locked hold;
    FreeBlock* b = (FreeBlock*)block;
    b->next = g_pool.free[c];
    g_pool.free[c] = b;
}
