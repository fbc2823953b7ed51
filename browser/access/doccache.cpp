// The document cache: a short list searched linearly, newest at the head.
#include "doccache.h"
#include "records.h"
#include "winmem.h"
#include "profile.h"

#include <cstring>

namespace {

DocCacheHooks g_hooks;
// Made by the first DocCache_add and dropped by DocCache_deleteAll. New and touched entries go to
// the head, so the tail is what eviction takes first.
WList g_entries;
int g_mode = DOCCACHE_COUNT;
// A number of documents or a number of bytes, depending on g_mode.
uint32_t g_limit = 1;
// The entry whose size still holds a free-memory reading, waiting for DocCache_settlePending.
DocCacheEntry* g_pending;
// Not reset by DocCache_deleteAll, so a mark taken earlier still separates older entries from
// newer ones.
uint32_t g_serial = 1;

uint32_t freeSpace()
{
    return g_hooks.freeSpace ? g_hooks.freeSpace() : winmem_freeSpace();
}

LPCSTR addressOf(CWinvindeDoc* document)
{
    return g_hooks.GetAddress ? g_hooks.GetAddress(document) : nullptr;
}

DocCacheEntry* entryOf(CWinvindeDoc* document)
{
    // The walk moves a copy of the list pointer; moving g_entries itself would lose the head.
    WList cursor = g_entries;
    while (DocCacheEntry* entry = (DocCacheEntry*)WList_nextObject(&cursor))
        if (entry->document == document)
            return entry;
    return nullptr;
}

DocCacheEntry* entryByUrl(LPCSTR address)
{
    if (!address)
        return nullptr;
    WList cursor = g_entries;
    while (DocCacheEntry* entry = (DocCacheEntry*)WList_nextObject(&cursor)) {
        LPCSTR own = addressOf(entry->document);
        if (own && std::strcmp(own, address) == 0)
            return entry;
    }
    return nullptr;
}

// Unlinks the entry; the pending pointer never outlives it.
void unlink(DocCacheEntry* entry)
{
    WList_removeObject(g_entries, entry);
    if (g_pending == entry)
        g_pending = nullptr;
}

// The entry is unlinked before the document goes, so the document's own
// call of DocCache_remove finds nothing.
void destroy(DocCacheEntry* entry)
{
    unlink(entry);
    CWinvindeDoc* document = entry->document;
    winmem_free(entry);
    if (document && g_hooks.deleteDocument)
        g_hooks.deleteDocument(document);
}

// DocCache_add runs this before it links the new entry, so a newcomer is neither counted nor
// dropped by its own arrival.
void evict()
{
    if (g_mode == DOCCACHE_COUNT) {
        // The limit is read as a signed 16-bit number and raised to at least 1: 0 gives 1, and
        // 40000 turns into -25536 and also gives 1.
        int limit = (int)(int16_t)g_limit < 1 ? 1 : (int)(int16_t)g_limit;
        while (WList_count(g_entries) > limit)
            destroy((DocCacheEntry*)WList_objectAt(g_entries, WList_count(g_entries) - 1));
        return;
    }
    // 64-bit: entries never settled count with a free-memory reading each.
    uint64_t sum = 0;
    WList cursor = g_entries;
    while (DocCacheEntry* entry = (DocCacheEntry*)WList_nextObject(&cursor))
        sum += entry->size;
    // With a limit of 100000 and sizes 60000, 30000 and 20000 from the head, the sum 110000 drops
    // the tail and stops at 90000. The size is subtracted first because destroy frees the entry.
    while (sum > g_limit && WList_hasObjects(g_entries)) {
        DocCacheEntry* tail = (DocCacheEntry*)WList_objectAt(g_entries, WList_count(g_entries) - 1);
        sum -= tail->size;
        destroy(tail);
    }
}

} // namespace

void DocCache_setHooks(const DocCacheHooks* hooks)
{
    g_hooks = hooks ? *hooks : DocCacheHooks{};
}

void DocCache_configure(int mode, uint32_t limit)
{
    g_mode = mode ? DOCCACHE_MEMORY : DOCCACHE_COUNT;
    g_limit = limit;
}

void DocCache_configureFrom(LPCSTR settingsFile)
{
    char type[64];
    Profile_getString("Document Caching", "Type", "Number", type, sizeof type, settingsFile);
    // The first letter alone decides. Memory is given in units of 1024 bytes, so the default 2048
    // becomes a limit of 2097152 bytes.
    if (type[0] == 'M' || type[0] == 'm')
        DocCache_configure(DOCCACHE_MEMORY,
                           (uint32_t)Profile_getInt("Document Caching", "Memory", 2048, settingsFile) * 1024u);
    else
        DocCache_configure(DOCCACHE_COUNT,
                           (uint32_t)(int16_t)Profile_getInt("Document Caching", "Number", 1, settingsFile));
}

int DocCache_mode()
{
    return g_mode;
}

uint32_t DocCache_limit()
{
    return g_limit;
}

CWinvindeDoc* DocCache_newDocument()
{
    CWinvindeDoc* document = g_hooks.newDocument ? g_hooks.newDocument() : nullptr;
    if (!document)
        return nullptr;
    // A document the cache could not take is deleted here, so the caller gets either a cached
    // document or null.
    if (!DocCache_add(document)) {
        if (g_hooks.deleteDocument)
            g_hooks.deleteDocument(document);
        return nullptr;
    }
    return document;
}

// Takes the document in as the newest, pending entry and returns 1, or 0 with the document left to
// the caller. Nothing looks for an earlier entry of the same document.
int DocCache_add(CWinvindeDoc* document)
{
    if (!document)
        return 0;
    if (!g_entries && !(g_entries = WList_new()))
        return 0;
    evict();
    DocCacheEntry* entry = (DocCacheEntry*)winmem_allocZeroed(1, sizeof(DocCacheEntry));
    if (!entry)
        return 0;
    entry->document = document;
    // The free memory before the document loads; DocCache_settlePending subtracts the later
    // reading from it.
    entry->size = freeSpace();
    entry->serial = g_serial++;
    WList_addObject(g_entries, entry);
    // WList_addObject's outcome is read from the list itself: if the entry is not at the head, it
    // was not linked and is freed again.
    if (WList_objectAt(g_entries, 0) != entry) {
        winmem_free(entry);
        return 0;
    }
    g_pending = entry;
    return 1;
}

CWinvindeDoc* DocCache_settlePending()
{
    DocCacheEntry* entry = g_pending;
    if (!entry)
        return nullptr;
    uint32_t now = freeSpace();
    // The drop in free memory is taken as the document's size: 9000000 before and 8800000 now
    // gives 200000. If free memory did not drop, the difference would wrap, so the fixed size is
    // used.
    entry->size = entry->size > now ? entry->size - now : DOCCACHE_UNMEASURED_SIZE;
    g_pending = nullptr;
    return entry->document;
}

CWinvindeDoc* DocCache_findByUrl(LPCSTR address, int touch)
{
    DocCacheEntry* entry = entryByUrl(address);
    if (!entry)
        return nullptr;
    // Relinking moves the entry to the head, away from eviction, and makes it pending again.
    // Without touch the lookup leaves the order as it was.
    if (touch) {
        WList_removeObject(g_entries, entry);
        WList_addObject(g_entries, entry);
        g_pending = entry;
    }
    return entry->document;
}

int DocCache_contains(CWinvindeDoc* document)
{
    return document && entryOf(document) ? 1 : 0;
}

// Deletes the document along with its entry, unlike DocCache_remove, which leaves the document to
// its caller.
int DocCache_removeByUrl(LPCSTR address)
{
    DocCacheEntry* entry = entryByUrl(address);
    if (!entry)
        return 0;
    destroy(entry);
    return 1;
}

CWinvindeDoc* DocCache_remove(CWinvindeDoc* document)
{
    DocCacheEntry* entry = document ? entryOf(document) : nullptr;
    if (!entry)
        return nullptr;
    unlink(entry);
    // The document is on its way out; the entry that held it goes with it.
    winmem_free(entry);
    return document;
}

void* DocCache_findLoadedImage(LPCSTR address)
{
    if (!address || !g_hooks.findLoadedImage)
        return nullptr;
    WList cursor = g_entries;
    while (DocCacheEntry* entry = (DocCacheEntry*)WList_nextObject(&cursor))
        if (void* image = g_hooks.findLoadedImage(entry->document, address))
            return image;
    return nullptr;
}

void DocCache_deleteAll()
{
    // The head is fetched anew on each turn because destroy takes it off the list.
    while (WList_hasObjects(g_entries))
        destroy((DocCacheEntry*)WList_objectAt(g_entries, 0));
    WList_delete(g_entries);
    g_entries = nullptr;
    g_pending = nullptr;
}

uint32_t DocCache_serial()
{
    return g_serial;
}

int DocCache_removeSince(uint32_t serial)
{
    int removed = 0;
    // Going from the tail keeps the positions still to be visited unchanged when an entry is
    // removed. The whole list is walked because touching reorders it: with a mark of 7 and serials
    // 8, 5, 7 from the head, the 7 and the 8 go and the 5 stays.
    for (int i = WList_count(g_entries) - 1; i >= 0; --i) {
        DocCacheEntry* entry = (DocCacheEntry*)WList_objectAt(g_entries, i);
        if (entry && entry->serial >= serial) {
            destroy(entry);
            ++removed;
        }
    }
    return removed;
}

int DocCache_count()
{
    return WList_count(g_entries);
}

const DocCacheEntry* DocCache_entryAt(int position)
{
    return (const DocCacheEntry*)WList_objectAt(g_entries, position);
}

const DocCacheEntry* DocCache_pending()
{
    return g_pending;
}
