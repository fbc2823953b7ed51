/*
 * Chains hit rectangles from the list object itself, searched head first, so where rectangles
 * overlap the one added earliest wins. Nodes are owned and deleted here; the elements they point
 * to are not.
 */
#include "hitregion.h"

#include <new>

HitRegionList::HitRegionList() : rect{0, 0, 0, 0}, next(nullptr), value(nullptr), tail_(this) {}

HitRegionList::~HitRegionList()
{
    RemoveAll();
}

CHyperTextObj* HitRegionList::Find(POINT point)
{
    for (HitRegionList* node = this; node; node = node->next)
        if (PtInRect(&node->rect, point))
            return node->value;
    return nullptr;
}

int HitRegionList::RemoveAll()
{
    // Each node is cut loose before it goes, so no destructor walks a chain.
    HitRegionList* node = next;
    while (node) {
        HitRegionList* following = node->next;
        node->next = nullptr;
        delete node;
        node = following;
    }
    next = nullptr;
    SetRectEmpty(&rect);
    value = nullptr;
    tail_ = this;
    return 0;
}

void HitRegionList::Add(const RECT& region, CHyperTextObj* element)
{
    // The head counts as free while its rectangle is empty and nothing follows, so an empty region
    // added first is overwritten by the next Add.
    if (IsRectEmpty(&rect) && !next) {
        rect = region;
        value = element;
        return;
    }
    HitRegionList* node = new (std::nothrow) HitRegionList;
    if (!node)
        return;
    node->rect = region;
    node->value = element;
    tail_->next = node;
    tail_ = node;
}
