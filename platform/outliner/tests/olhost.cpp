/*
 * Creates a popup parent window with an OUTLINER control filling it, and turns the control's
 * focus, open and drag notifications into records that a test can read back. The window procedure
 * finds its Host through the window's user data, stores the record, and then lets the test's
 * callback choose the answer. The free functions build node definitions, insert single nodes and
 * read the tree back as indented rows, so that a test can compare the whole shape at once.
 */
#include "olhost.h"

#include <cstring>

namespace oltest {

LRESULT CALLBACK Host::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* host = (Host*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (host && (message == OLN_FOCUSCHANGED || message == OLN_NODEOPENED || message == OLN_BEGINDRAG)) {
        auto* n = (OLNOTIFY*)lParam;
        // Recorded only if it comes from this host's own control and the structure repeats the
        // message number. While OLCREATETREE runs, `tree` is still null, so a notification sent
        // then gets 0 and leaves no record.
        if ((HWND)wParam != host->tree || !n || n->code != message)
            return 0;
        // This must come before the callback, which may delete the node. The label is copied for
        // the same reason; the stored node pointer may dangle later and is fit only for comparing.
        host->seen.push_back({message, n->flags, n->key, n->node, n->node ? text(n->node) : std::string()});
        return host->on ? host->on(message, n) : 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

Host::Host(DWORD style, const RECT* screen)
{
    static ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "OlTestHost";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    RECT r = screen ? *screen : RECT{0, 0, 240, 200};
    parent = CreateWindowExA(screen ? WS_EX_TOPMOST : 0, "OlTestHost", "tree host",
                             WS_POPUP | WS_CLIPCHILDREN | (screen ? WS_VISIBLE : 0), r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Set after CreateWindowExA returns, so messages sent during creation find a null host and
    // fall through to DefWindowProcA.
    SetWindowLongPtrA(parent, GWLP_USERDATA, (LONG_PTR)this);
    tree = OLCREATETREE(GetModuleHandleA(nullptr), parent, 0, 0, r.right - r.left, r.bottom - r.top,
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, nullptr, 100);
}

Host::~Host()
{
    // Takes the child tree with it. The members still exist while this body runs, so a late
    // notification still finds a usable host.
    if (parent)
        DestroyWindow(parent);
}

std::vector<Seen> Host::take(UINT code)
{
    std::vector<Seen> out, rest;
    for (const Seen& s : seen)
        (s.code == code ? out : rest).push_back(s);
    // Records of other codes stay in their order of arrival for a later take.
    seen = rest;
    return out;
}

OLNODEDEF def(const char* text, const void* data, UINT dataLength)
{
    OLNODEDEF d{};
    d.text = text;
    // The definition only points at the text and data, so both must stay alive until the insert
    // call has returned.
    d.textLength = text ? (UINT)std::strlen(text) : 0;
    d.data = (LPVOID)data;
    d.dataLength = dataLength;
    return d;
}

OLNODE* child(HWND tree, OLNODE* parent, const char* text, const void* data, UINT dataLength)
{
    OLNODEDEF d = def(text, data, dataLength);
    // An insert returns 0 on success and leaves the new node's pointer in the definition.
    return OLINSERTCHILDREN(tree, parent, 1, &d) == 0 ? d.node : nullptr;
}

std::string text(const OLNODE* node)
{
    return node && node->text ? std::string(node->text, node->textLength) : std::string();
}

std::vector<std::string> rows(HWND tree)
{
    std::vector<std::string> out;
    for (int i = 0; i < OLGETNODECOUNT(tree); ++i) {
        OLNODE* n = OLGETNODEBYINDEX(tree, i);
        out.push_back(std::string(2 * OLGETNODELEVEL(tree, n), ' ') + text(n));
    }
    return out;
}

OLNODE* find(HWND tree, const std::string& label)
{
    // Walks in row order, so with duplicate labels the topmost row wins.
    for (int i = 0; i < OLGETNODECOUNT(tree); ++i)
        if (text(OLGETNODEBYINDEX(tree, i)) == label)
            return OLGETNODEBYINDEX(tree, i);
    return nullptr;
}

HBITMAP solid(int cx, int cy, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, cx, cy};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The bitmap has to leave the DC before it is handed out, as a bitmap can be selected into one
    // DC at a time. The caller owns it and must delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace oltest
