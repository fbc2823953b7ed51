// Format atoms and name/value lists.
#include "records.h"
#include "winmem.h"

#include <cstring>

namespace {

// Interns format names and keeps lists of name/value pairs. Atom_for returns one record per
// distinct spelling, so atoms can be compared by pointer; the records stay in a linked list until
// Atom_freeAll. The AssocList functions work on a list the caller made, whose entries own their
// strings.
FormatAtom* g_atoms;

} // namespace

FormatAtom* Atom_for(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (FormatAtom* atom = g_atoms; atom; atom = atom->next)
        if (std::strcmp(atom->name, name) == 0)
            return atom;
    size_t length = std::strlen(name);
    // The name lies inside the record: `length` more bytes here, with the terminator's byte
    // already within sizeof(FormatAtom), so one HeapFree releases both.
    FormatAtom* atom = (FormatAtom*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FormatAtom) + length);
    if (!atom)
        return nullptr;
    std::memcpy(atom->name, name, length + 1);
    atom->next = g_atoms;
    g_atoms = atom;
    return atom;
}

void Atom_freeAll()
{
    while (g_atoms) {
        // Read before the HeapFree, as the link lies in the record being freed.
        FormatAtom* next = g_atoms->next;
        HeapFree(GetProcessHeap(), 0, g_atoms);
        g_atoms = next;
    }
}

int AssocList_add(AssocList list, LPCSTR name, LPCSTR value)
{
    if (!list)
        return 0;
    AssocEntry* entry = (AssocEntry*)winmem_allocZeroed(1, sizeof(AssocEntry));
    if (!entry)
        return 0;
    if ((name && !Str_assignCopy(&entry->name, name)) || (value && !Str_assignCopy(&entry->value, value))) {
        winmem_free(entry->name);
        winmem_free(entry->value);
        winmem_free(entry);
        return 0;
    }
    // There is no search for an existing name: a repeated one is added in front, and
    // AssocList_lookup then meets the newer value first.
    WList_addObject(list, entry);
    if (WList_objectAt(list, 0) != entry) {  // no node could be had
        winmem_free(entry->name);
        winmem_free(entry->value);
        winmem_free(entry);
        return 0;
    }
    return 1;
}

LPCSTR AssocList_lookup(AssocList list, LPCSTR key)
{
    if (!key)
        return nullptr;
    int length = (int)std::strlen(key);
    WList cursor = list;
    while (AssocEntry* entry = (AssocEntry*)WList_nextObject(&cursor))
        if (entry->name && Str_caseCompareN(entry->name, key, length) == 0)
            return entry->value;
    return nullptr;
}

void AssocList_delete(AssocList list)
{
    if (!list)
        return;
    while (WList_hasObjects(list)) {
        AssocEntry* entry = (AssocEntry*)WList_removeNewest(list);
        if (entry) {
            winmem_free(entry->name);
            winmem_free(entry->value);
            winmem_free(entry);
        }
    }
    WList_delete(list);
}
