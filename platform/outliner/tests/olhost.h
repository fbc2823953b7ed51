// A parent window for OUTLINER controls that records what they notify.
#pragma once
#include "outliner.h"

#include <functional>
#include <string>
#include <vector>

namespace oltest {

struct Seen {
    UINT code;
    BYTE flags;
    WORD key;
    OLNODE* node;
    std::string text;  // the node's label when it came
};

class Host {
public:
    // A hidden top-level parent unless `screen` gives a place on the display.
    explicit Host(DWORD style, const RECT* screen = nullptr);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HWND parent = nullptr;
    HWND tree = nullptr;
    std::vector<Seen> seen;
    // Runs inside the parent's handler; its result is the answer (default 1).
    std::function<LRESULT(UINT code, OLNOTIFY* n)> on;

    std::vector<Seen> take(UINT code);  // the notifications of one code, removed
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
};

// A definition of a node with a text and, when given, data to copy.
OLNODEDEF def(const char* text, const void* data = nullptr, UINT dataLength = 0);
// Inserts one node; nullptr on failure.
OLNODE* child(HWND tree, OLNODE* parent, const char* text, const void* data = nullptr, UINT dataLength = 0);
// Every row as "level*2 blanks + text", in row order.
std::vector<std::string> rows(HWND tree);
std::string text(const OLNODE* node);
OLNODE* find(HWND tree, const std::string& text);
// A solid bitmap of the given size and colour.
HBITMAP solid(int cx, int cy, COLORREF colour);

} // namespace oltest
