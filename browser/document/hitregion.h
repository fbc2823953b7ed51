// Rectangles of the page that the mouse can hit, each with the element it
// belongs to: painting fills them, the mouse handlers look points up.
#pragma once
#include <windows.h>

class CHyperTextObj;

// A chain whose head is the list itself; each further node is another
// HitRegionList.
class HitRegionList {
public:
    HitRegionList();
    virtual ~HitRegionList();
    HitRegionList(const HitRegionList&) = delete;
    HitRegionList& operator=(const HitRegionList&) = delete;

    // The element of the first rectangle, head first, that holds the point
    // (document coordinates), or null.
    virtual CHyperTextObj* Find(POINT point);
    // Every node deleted, the head emptied; returns 0.
    virtual int RemoveAll();
    // Fills an empty head, else appends a node.
    virtual void Add(const RECT& region, CHyperTextObj* element);

    RECT rect;
    HitRegionList* next;
    CHyperTextObj* value;

private:
    HitRegionList* tail_;   // the head's last node, for appending at once
};
