// The small records the web access library is built from: the list of
// objects, interned format names, name/value lists, the growable byte
// buffer, string helpers and Base64.
#pragma once
#include <windows.h>
#include <cstdint>

// A list of objects, newest first. The head node holds no object; the list
// owns its nodes, never the objects.
struct WListNode {
    void* object;
    WListNode* next;
};
typedef WListNode* WList;

WList WList_new();                                    // null when no memory
void WList_delete(WList list);
void WList_addObject(WList list, void* object);       // at the front
int WList_removeObject(WList list, void* object);     // 1 when found and unlinked
void* WList_removeNewest(WList list);
void* WList_removeOldest(WList list);
int WList_count(WList list);
int WList_indexOf(WList list, void* object);          // -1 when absent
void* WList_objectAt(WList list, int position);       // position 0 is the newest
int WList_hasObjects(WList list);
// A walk starts with *cursor set to the list itself; null objects are skipped.
void* WList_nextObject(WList* cursor);

// One atom per distinct format name, compared by identity.
struct FormatAtom {
    FormatAtom* next;
    char name[1];  // the name with its NUL, allocated to length
};

FormatAtom* Atom_for(LPCSTR name);                    // null when it cannot be stored
inline LPCSTR Atom_name(const FormatAtom* atom) { return atom ? atom->name : ""; }
void Atom_freeAll();

// Name/value pairs: a WList (made by WList_new) of AssocEntry records.
struct AssocEntry {
    char* name;
    char* value;
};
typedef WList AssocList;

int AssocList_add(AssocList list, LPCSTR name, LPCSTR value);
// The newest pair whose name begins with `key`, compared case-blind.
LPCSTR AssocList_lookup(AssocList list, LPCSTR key);
void AssocList_delete(AssocList list);

// A growable byte buffer; its sizes are 32-bit.
struct Chunk {
    int32_t size;       // bytes held
    int32_t growby;     // growth step
    int32_t allocated;  // capacity
    char* data;         // null until the first byte
};

Chunk* Chunk_new(int32_t growby);
int Chunk_putChar(Chunk* chunk, int byte);            // 0 when the byte could not be stored
void Chunk_putString(Chunk* chunk, LPCSTR text);
void Chunk_terminate(Chunk* chunk);
void Chunk_clear(Chunk* chunk);
void Chunk_free(Chunk* chunk);

// Strings are NUL-terminated, 8-bit; copies come from winmem_alloc.
int Str_caseCompare(LPCSTR a, LPCSTR b);
int Str_caseCompareN(LPCSTR a, LPCSTR b, int n);
char* Str_assignCopy(char** variable, LPCSTR text);
char* Str_appendCopy(char** variable, LPCSTR text);
char* Str_strip(char* text);
// A fresh copy (null for null or when no memory).
char* Str_duplicate(LPCSTR text);

// RFC 1521 Base64 without line breaks; `out` holds 4 characters per started
// group of 3 bytes plus the NUL. Returns the characters written, NUL excluded.
int Base64_encode(const unsigned char* input, int count, char* out);
