// Anchors: one record per document address met, one per named place in it.
#pragma once
#include "records.h"

struct AccessMethod;  // the load manager's protocol record
struct ParentAnchor;

// What both kinds begin with. A document anchor is its own parent.
struct Anchor {
    ParentAnchor* parent;
};

struct ParentAnchor : Anchor {
    WList children;          // ChildAnchor records, made on first need
    char* address;           // the document address as looked up
    int16_t searchable;
    char* title;
    AccessMethod* protocol;  // chosen by the last load
    char* physical;          // the address the last load really requested
    uint32_t foldedHash;     // of the address with letters folded: a quick "not equal"
};

struct ChildAnchor : Anchor {
    char* tag;               // the text after '#'
};

enum { ANCHOR_BUCKETS = 101 };

// A ChildAnchor for an address with a non-empty '#' part, else a ParentAnchor.
Anchor* Anchor_findOrCreate(LPCSTR address);
ChildAnchor* Anchor_findChild(ParentAnchor* parent, LPCSTR tag);
ParentAnchor* Anchor_parentOf(Anchor* anchor);
// "address" or "address#tag" as a new winmem block the caller frees.
char* Anchor_addressOf(Anchor* anchor);
void Anchor_setSearchable(Anchor* anchor);
int Anchor_isSearchable(Anchor* anchor);
void Anchor_setTitle(Anchor* anchor, LPCSTR title);
LPCSTR Anchor_title(Anchor* anchor);
void Anchor_setProtocol(Anchor* anchor, AccessMethod* protocol);
AccessMethod* Anchor_protocol(Anchor* anchor);
void Anchor_setPhysical(Anchor* anchor, LPCSTR address);
LPCSTR Anchor_physical(Anchor* anchor);
// Gives a document anchor a new address (a followed redirect); 1 when done.
int Anchor_rename(ParentAnchor* anchor, LPCSTR address);
// Frees every anchor and the table (exit clean-up).
void Anchor_freeAll();

// The bucket an address falls into (0..100).
int Anchor_hash(LPCSTR address);
