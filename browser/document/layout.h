// The laid-out page: lines of items (text runs, pictures, form controls,
// list markers, rules) in document coordinates, and the operations that
// build them. Coordinates are 32-bit: a page may be far taller than 32 767
// pixels.
#pragma once
#include "afxwin.h"
#include "style.h"

#include <cstdint>

class CHyperTextObj;
class CMyImage;
class CInputElement;

enum { LINE_ITEM_EMPTY = 0, LINE_ITEM = 1, LINE_ITEM_RULE = 4 };
enum { MARKER_NONE = 0, MARKER_BULLET = -1 };

// One piece of a line; a line is the chain from its head item.
struct LineItem {
    AFX_POOLED_OBJECT
    const char* text;        // inside the element's text, not a copy; null for other items
    int32_t reserved;
    CMyImage* image;
    CInputElement* control;
    LineItem* next;
    int32_t x;               // left edge after alignment
    int32_t y;               // top (text: after vertical alignment)
    int32_t length;          // characters of a text run
    int32_t marker;          // MARKER_NONE, MARKER_BULLET or the item number
    uint16_t kind;           // LINE_ITEM_EMPTY (a head not filled yet), LINE_ITEM, LINE_ITEM_RULE
    CHyperTextObj* element;
    StyleRecord* style;
    RECT bounds;             // left and right of the item, top and bottom of its line
    int32_t width;           // a text run as measured in the font it is drawn with
    int32_t height;
    LineItem* last;          // the head's last item, for appending at once
};

// A new empty line head, or null.
LineItem* LineItem_new();
// The head and its chain; deletes never nest, however long the chain.
void LineItem_freeChain(LineItem* head);

void Line_addText(const char* text, int length, int x, int y, CHyperTextObj* element, StyleRecord* style,
                  LineItem* line, int width = 0, int height = 0);
void Line_addImage(CMyImage* image, int x, int y, CHyperTextObj* element, LineItem* line);
void Line_addControl(CInputElement* control, int x, int y, CHyperTextObj* element, LineItem* line);
void Line_addMarker(int x, int y, int number, StyleRecord* style, CHyperTextObj* element, LineItem* line);
void Line_addRule(int endX, int y, StyleRecord* style, CHyperTextObj* element, LineItem* line);
// Sets every item's final place and bounds; the height of the line. Items
// are aligned within `width` (the client width); a line is at least
// `baseHeight` high (-1: the height of a character of the DC's font).
int Line_finish(LineItem* line, CDC* dc, int width, int baseHeight = -1);

// The list of finished lines: the view holds its first node; the first node
// also knows the last.
struct LineNode {
    AFX_POOLED_OBJECT
    LineItem* line;          // null in the empty first node of a new list
    LineNode* next;
    LineNode* last;          // first node only
    int32_t top;             // the line's top and bottom in the page
    int32_t bottom;
};
LineNode* LineList_new();
// Fills the empty first slot or adds a node at the tail; the node, or null.
LineNode* LineList_append(LineNode* first, LineItem* line, int top, int bottom);
// Every node and its line deleted, the first node too.
void LineList_free(LineNode* first);

// The marker of item `number` in a list of `listKind`: the list numbering
// followed by a full stop ("IX.", "aa.", "12."); returns the length.
int ListNumber_format(int number, int listKind, char* buffer, int size);

// What layout measured, for the benchmark and the tests.
struct LayoutStats {
    long passes;          // page layouts done
    long extentCalls;     // text measurings asked of the DC while laying out
};
LayoutStats Layout_stats();
void Layout_resetStats();
// Lines are fitted from tables of character widths where a font's widths
// add up (the default); off, every run is measured by the DC, so that a
// test can compare the two.
void Layout_useWidthTables(BOOL use);
