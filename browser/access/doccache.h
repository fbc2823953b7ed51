// The document cache: every loaded document, most recently used first,
// bounded by a number of documents or by an estimate of their memory.
#pragma once
#include <windows.h>
#include <cstdint>

class CWinvindeDoc;  // the document (not known here: reached through the hooks)

struct DocCacheEntry {
    CWinvindeDoc* document;
    // Pending: the free memory when the entry was made. Settled: the
    // document's estimated size in bytes.
    uint32_t size;
    uint32_t serial;  // the entry's number in the order entries were made
};

enum { DOCCACHE_COUNT = 0, DOCCACHE_MEMORY = 1 };
enum : uint32_t { DOCCACHE_UNMEASURED_SIZE = 10240 };

// What the cache needs of the document class.
struct DocCacheHooks {
    CWinvindeDoc* (*newDocument)();             // null when no memory
    void (*deleteDocument)(CWinvindeDoc* doc);  // its destructor calls DocCache_remove
    LPCSTR (*GetAddress)(CWinvindeDoc* doc);
    // The document's first image element with a decoded bitmap whose source
    // equals `address` case-blind, or null.
    void* (*findLoadedImage)(CWinvindeDoc* doc, LPCSTR address);
    uint32_t (*freeSpace)();                    // empty: winmem_freeSpace
};
void DocCache_setHooks(const DocCacheHooks* hooks);

// Mode DOCCACHE_COUNT: `limit` documents (below 1 counts as 1). Otherwise
// `limit` bytes.
void DocCache_configure(int mode, uint32_t limit);
// [Document Caching] Type, Number and Memory of the settings file.
void DocCache_configureFrom(LPCSTR settingsFile);
int DocCache_mode();
uint32_t DocCache_limit();

CWinvindeDoc* DocCache_newDocument();
int DocCache_add(CWinvindeDoc* document);
CWinvindeDoc* DocCache_settlePending();
CWinvindeDoc* DocCache_findByUrl(LPCSTR address, int touch);
int DocCache_contains(CWinvindeDoc* document);
int DocCache_removeByUrl(LPCSTR address);
CWinvindeDoc* DocCache_remove(CWinvindeDoc* document);
void* DocCache_findLoadedImage(LPCSTR address);
void DocCache_deleteAll();
// The number the next entry gets; removing the entries made from a mark on
// takes back what a failed load left.
uint32_t DocCache_serial();
int DocCache_removeSince(uint32_t serial);

// For tests and the view: the entries from the head, and the pending one.
int DocCache_count();
const DocCacheEntry* DocCache_entryAt(int position);
const DocCacheEntry* DocCache_pending();
