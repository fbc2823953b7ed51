// The anchor table: 101 buckets of document anchors, each a list newest first.
#include "anchor.h"
#include "url.h"
#include "winmem.h"

#include <cstring>

namespace {

// Keeps one record per document address and, beneath it, one per named place, so that repeated
// lookups of an address hand back the same pointer. A lookup splits off the text after '#', hashes
// the document address to a bucket, searches that list and adds a record when none matches; the
// tag is then sought among the document's children. Title, protocol, physical address and
// searchable flag live on the document, and the accessors reach them through the parent pointer.
// The table owns the records until Anchor_freeAll.
WList* g_table;  // ANCHOR_BUCKETS lists, each 0 until first used

// Equal length, ASCII letters compared without regard to case.
bool sameCaseBlind(LPCSTR a, LPCSTR b)
{
    if (!a || !b)
        return a == b;
    size_t length = std::strlen(a);
    return std::strlen(b) == length && Str_caseCompareN(a, b, (int)length) == 0;
}

// Equal for addresses that are equal case-blind, so most entries of a
// bucket are passed over without a string comparison.
uint32_t foldedHash(LPCSTR address)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = (const unsigned char*)address; *p; ++p) {
        unsigned char c = *p >= 'A' && *p <= 'Z' ? *p + ('a' - 'A') : *p;
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

ParentAnchor* findParent(LPCSTR address)
{
    if (!g_table) {
        g_table = (WList*)winmem_allocZeroed(ANCHOR_BUCKETS, sizeof(WList));
        if (!g_table)
            return nullptr;
    }
    WList& bucket = g_table[Anchor_hash(address)];
    if (!bucket) {
        bucket = WList_new();
        if (!bucket)
            return nullptr;
    }
    const uint32_t folded = foldedHash(address);
    // WList_nextObject moves the handle it is given, so the walk uses a copy; passing the bucket
    // itself would lose the head of the list.
    WList cursor = bucket;
    while (ParentAnchor* anchor = (ParentAnchor*)WList_nextObject(&cursor))
        if (anchor->foldedHash == folded && sameCaseBlind(anchor->address, address))
            return anchor;

    ParentAnchor* anchor = (ParentAnchor*)winmem_allocZeroed(1, sizeof(ParentAnchor));
    if (!anchor)
        return nullptr;
    // Being its own parent lets Anchor_parentOf serve both kinds without a test, and lets
    // Anchor_addressOf tell a document from a child.
    anchor->parent = anchor;
    anchor->foldedHash = folded;
    anchor->address = Str_duplicate(address);
    if (anchor->address)
        WList_addObject(bucket, anchor);
    // Whether WList_addObject worked is judged by the newest place: if the anchor is not there, no
    // list holds it and it is freed here.
    if (!anchor->address || WList_objectAt(bucket, 0) != anchor) {
        winmem_free(anchor->address);
        winmem_free(anchor);
        return nullptr;
    }
    return anchor;
}

void freeChild(ChildAnchor* child)
{
    winmem_free(child->tag);
    winmem_free(child);
}

void freeParent(ParentAnchor* anchor)
{
    while (WList_hasObjects(anchor->children))
        if (ChildAnchor* child = (ChildAnchor*)WList_removeNewest(anchor->children))
            freeChild(child);
    WList_delete(anchor->children);
    winmem_free(anchor->address);
    winmem_free(anchor->title);
    winmem_free(anchor->physical);
    winmem_free(anchor);
}

} // namespace

int Anchor_hash(LPCSTR address)
{
    unsigned hash = 0;
    // Taking the remainder at each step keeps the value below 101. For "ab": 97 % 101 is 97, then
    // (97 * 3 + 98) % 101 = 389 % 101 = 86.
    for (const unsigned char* p = (const unsigned char*)(address ? address : ""); *p; ++p)
        hash = (hash * 3 + *p) % ANCHOR_BUCKETS;
    return (int)hash;
}

Anchor* Anchor_findOrCreate(LPCSTR address)
{
    if (!address)
        return nullptr;
    char* tag = Url_parse(address, "", URL_ANCHOR);
    if (!tag)
        return nullptr;
    Anchor* result = nullptr;
    if (*tag) {
        // The document itself is looked up directly: its address has no tag.
        if (char* document = Url_parse(address, "", URL_DOCUMENT)) {
            if (ParentAnchor* parent = findParent(document))
                result = Anchor_findChild(parent, tag);
            winmem_free(document);
        }
    } else {
        result = findParent(address);
    }
    winmem_free(tag);
    return result;
}

ChildAnchor* Anchor_findChild(ParentAnchor* parent, LPCSTR tag)
{
    if (!parent)
        return nullptr;
    if (!parent->children) {
        parent->children = WList_new();
        if (!parent->children)
            return nullptr;
    } else if (tag && *tag) {
        // A tag already known gives its existing child. A null or empty tag skips this search, so
        // each such call makes a new child.
        WList cursor = parent->children;
        while (ChildAnchor* child = (ChildAnchor*)WList_nextObject(&cursor))
            if (sameCaseBlind(child->tag, tag))
                return child;
    }
    ChildAnchor* child = (ChildAnchor*)winmem_allocZeroed(1, sizeof(ChildAnchor));
    if (!child)
        return nullptr;
    child->parent = parent;
    if (tag && !(child->tag = Str_duplicate(tag))) {
        winmem_free(child);
        return nullptr;
    }
    WList_addObject(parent->children, child);
    if (WList_objectAt(parent->children, 0) != child) {
        freeChild(child);
        return nullptr;
    }
    return child;
}

ParentAnchor* Anchor_parentOf(Anchor* anchor)
{
    return anchor ? anchor->parent : nullptr;
}

char* Anchor_addressOf(Anchor* anchor)
{
    if (!anchor || !anchor->parent)
        return nullptr;
    ParentAnchor* parent = anchor->parent;
    // Only a document points to itself. This test must come before the cast to ChildAnchor, whose
    // tag field a document does not have.
    if ((Anchor*)parent == anchor)
        return Str_duplicate(parent->address);
    ChildAnchor* child = (ChildAnchor*)anchor;
    char* address = Str_duplicate(parent->address);
    if (address && child->tag && *child->tag) {
        Str_appendCopy(&address, "#");
        Str_appendCopy(&address, child->tag);
    }
    return address;
}

void Anchor_setSearchable(Anchor* anchor)
{
    if (ParentAnchor* parent = Anchor_parentOf(anchor))
        parent->searchable = 1;
}

int Anchor_isSearchable(Anchor* anchor)
{
    ParentAnchor* parent = Anchor_parentOf(anchor);
    return parent ? parent->searchable : 0;
}

void Anchor_setTitle(Anchor* anchor, LPCSTR title)
{
    if (ParentAnchor* parent = Anchor_parentOf(anchor))
        Str_assignCopy(&parent->title, title);
}

LPCSTR Anchor_title(Anchor* anchor)
{
    ParentAnchor* parent = Anchor_parentOf(anchor);
    // The string stays the anchor's own: callers must not free it, and it goes away with
    // freeParent.
    return parent ? parent->title : nullptr;
}

void Anchor_setProtocol(Anchor* anchor, AccessMethod* protocol)
{
    if (ParentAnchor* parent = Anchor_parentOf(anchor))
        parent->protocol = protocol;
}

AccessMethod* Anchor_protocol(Anchor* anchor)
{
    ParentAnchor* parent = Anchor_parentOf(anchor);
    return parent ? parent->protocol : nullptr;
}

void Anchor_setPhysical(Anchor* anchor, LPCSTR address)
{
    if (ParentAnchor* parent = Anchor_parentOf(anchor))
        Str_assignCopy(&parent->physical, address);
}

LPCSTR Anchor_physical(Anchor* anchor)
{
    ParentAnchor* parent = Anchor_parentOf(anchor);
    return parent ? parent->physical : nullptr;
}

void Anchor_freeAll()
{
    if (!g_table)
        return;
    for (int i = 0; i < ANCHOR_BUCKETS; ++i) {
        while (WList_hasObjects(g_table[i]))
            if (ParentAnchor* anchor = (ParentAnchor*)WList_removeNewest(g_table[i]))
                freeParent(anchor);
        WList_delete(g_table[i]);
    }
    winmem_free(g_table);
    // With the pointer cleared, a second call does nothing and a later lookup starts a new table.
    // Anchor pointers kept elsewhere are dead by now.
    g_table = nullptr;
}

int Anchor_rename(ParentAnchor* anchor, LPCSTR address)
{
    if (!anchor || !address || !g_table)
        return 0;
    // The copy is made before anything is changed, so a failure here costs nothing, and `address`
    // may even be the anchor's own string, which is freed below.
    char* copy = Str_duplicate(address);
    if (!copy)
        return 0;
    WList& to = g_table[Anchor_hash(address)];
    if (!to && !(to = WList_new())) {
        winmem_free(copy);
        return 0;
    }
    // The anchor moves to the bucket of its new address, so lookups find it there.
    WList_removeObject(g_table[Anchor_hash(anchor->address)], anchor);
    WList_addObject(to, anchor);
    if (WList_objectAt(to, 0) != anchor) {
        WList_addObject(g_table[Anchor_hash(anchor->address)], anchor);
        winmem_free(copy);
        return 0;
    }
    // The old address is replaced only now: both the removal and the way back above compute the
    // old bucket from it.
    winmem_free(anchor->address);
    anchor->address = copy;
    // findParent tests this value first, so a stale one would hide the anchor under its new
    // address.
    anchor->foldedHash = foldedHash(copy);
    return 1;
}
