// List nodes live on the process heap, not in winmem blocks: lists are made
// by the thousand (one per anchor bucket, per child set, per header list).
#include "records.h"

namespace {

// Singly linked lists of object pointers, each behind a head node that holds no object, so the
// front needs no special case when nodes are linked or unlinked. New objects go in right after the
// head, so walks run from newest to oldest. A list owns its nodes but not its objects: removing or
// deleting frees nodes only. A null list is treated as an empty one.
WListNode* newNode()
{
    return (WListNode*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WListNode));
}

void freeNode(WListNode* node)
{
    HeapFree(GetProcessHeap(), 0, node);
}

} // namespace

WList WList_new()
{
    return newNode();
}

void WList_delete(WList list)
{
    while (list) {
        WListNode* next = list->next;
        freeNode(list);
        list = next;
    }
}

void WList_addObject(WList list, void* object)
{
    if (!list)
        return;
    WListNode* node = newNode();
    if (!node)
        return;
    node->object = object;
    node->next = list->next;
    list->next = node;
}

int WList_removeObject(WList list, void* object)
{
    if (!list)
        return 0;
    // Starting at the head lets the newest node be unlinked like the rest. Only the first match
    // goes, so an object added twice stays in once.
    for (WListNode* previous = list; previous->next; previous = previous->next) {
        WListNode* node = previous->next;
        if (node->object == object) {
            previous->next = node->next;
            freeNode(node);
            return 1;
        }
    }
    return 0;
}

void* WList_removeNewest(WList list)
{
    if (!list || !list->next)
        return nullptr;
    WListNode* node = list->next;
    void* object = node->object;
    list->next = node->next;
    freeNode(node);
    return object;
}

void* WList_removeOldest(WList list)
{
    if (!list || !list->next)
        return nullptr;
    WListNode* previous = list;
    // Stops at the node before the last one; the check above guarantees there is a last one.
    while (previous->next->next)
        previous = previous->next;
    WListNode* node = previous->next;
    void* object = node->object;
    previous->next = nullptr;
    freeNode(node);
    return object;
}

int WList_count(WList list)
{
    int count = 0;
    if (list)
        for (WListNode* node = list->next; node; node = node->next)
            ++count;
    return count;
}

int WList_indexOf(WList list, void* object)
{
    if (!list)
        return -1;
    int position = 0;
    for (WListNode* node = list->next; node; node = node->next, ++position)
        if (node->object == object)
            return position;
    return -1;
}

void* WList_objectAt(WList list, int position)
{
    if (!list || position < 0)
        return nullptr;
    // Position 0 is the newest: after adding A, B and C, position 0 gives C and 2 gives A.
    for (WListNode* node = list->next; node; node = node->next)
        if (position-- == 0)
            return node->object;
    return nullptr;
}

int WList_hasObjects(WList list)
{
    return list && list->next ? 1 : 0;
}

// Overwrites *cursor, so pass a copy of the list pointer. Nodes holding a null object are skipped,
// though WList_count counts them.
void* WList_nextObject(WList* cursor)
{
    if (!cursor)
        return nullptr;
    // The cursor rests on the node to look at next; the head holds no object.
    WListNode* node = *cursor;
    while (node && !node->object)
        node = node->next;
    *cursor = node ? node->next : nullptr;
    return node ? node->object : nullptr;
}
