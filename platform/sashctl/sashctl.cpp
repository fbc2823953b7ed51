// The SASHCTL window class: a vertical bar its parent lays out beside two
// panes; the user drags it with the mouse or moves it with the arrow keys.
#include "sashctl.h"

#include <algorithm>
#include <new>

namespace {

enum class Drag { none, mouse, keys };

struct Sash {
    int pos = 0;       // left edge in the parent's client coordinates
    Drag drag = Drag::none;
    int grab = 0;      // mouse x inside the bar when the drag began
    int startPos = 0;  // where a key move goes back to on Esc
    int busy = 0;
    bool destroyed = false;
};

Sash* sashOf(HWND hwnd)
{
    return (Sash*)GetWindowLongPtrA(hwnd, 0);
}

// A key move takes the keys whichever window has the focus: the parent may
// give the focus back to a pane as soon as it hears that the move began.
thread_local HWND t_keyed;
thread_local HHOOK t_hook;

LRESULT CALLBACK keyHook(int code, WPARAM key, LPARAM flags)
{
    HWND sash = t_keyed;
    if (code == HC_ACTION && sash &&
        (key == VK_LEFT || key == VK_RIGHT || key == VK_RETURN || key == VK_ESCAPE)) {
        if (!(flags & 0x80000000))  // pressed, not released
            SendMessageA(sash, WM_KEYDOWN, key, flags);
        return 1;
    }
    return CallNextHookEx(nullptr, code, key, flags);
}

void unhook(HWND hwnd)
{
    if (t_keyed != hwnd)
        return;
    t_keyed = nullptr;
    if (t_hook)
        UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
}

// Tells the parent; false when the bar was destroyed meanwhile.
bool notify(HWND hwnd, Sash* s, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return true;
    ++s->busy;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
    if (--s->busy == 0 && s->destroyed) {
        delete s;
        return false;
    }
    return !s->destroyed;
}

// The position clipped to the parent's client area.
int clip(HWND hwnd, int pos)
{
    RECT parent{}, bar{};
    GetClientRect(GetParent(hwnd), &parent);
    GetWindowRect(hwnd, &bar);
    return std::clamp(pos, 0, std::max(0, (int)parent.right - (int)(bar.right - bar.left)));
}

// A new position; false when the bar went away while its parent heard of it.
// The parent moves the bar with its panes (SCM_GETPOS): a bar that moved
// itself would be drawn over a pane whose bits the parent then shifts.
bool moveTo(HWND hwnd, Sash* s, int pos)
{
    pos = clip(hwnd, pos);
    if (pos == s->pos)
        return true;
    s->pos = pos;
    return notify(hwnd, s, SCN_MOVING);
}

void begin(HWND hwnd, Sash* s, Drag how, int grab)
{
    s->drag = how;
    s->grab = grab;
    s->startPos = s->pos;
    SetCapture(hwnd);
    if (how == Drag::keys && !t_keyed) {
        t_keyed = hwnd;
        t_hook = SetWindowsHookExA(WH_KEYBOARD, keyHook, nullptr, GetCurrentThreadId());
    }
    notify(hwnd, s, SCN_DRAGSTART);
}

void finish(HWND hwnd, Sash* s, bool restore)
{
    if (s->drag == Drag::none)
        return;
    Drag how = s->drag;
    s->drag = Drag::none;
    if (restore)
        s->pos = s->startPos;
    if (how == Drag::keys)
        unhook(hwnd);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!notify(hwnd, s, SCN_MOVED))
        return;
    notify(hwnd, s, SCN_DRAGEND);
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (r.right >= 3) {
        RECT left{0, 0, 1, r.bottom}, right{r.right - 1, 0, r.right, r.bottom};
        FillRect(dc, &left, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        FillRect(dc, &right, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Sash* s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        unhook(hwnd);
        SetWindowLongPtrA(hwnd, 0, 0);
        if (s->busy > 0)
            s->destroyed = true;  // freed when the parent's handler returns
        else
            delete s;
        return 0;
    case SCM_GETPOS: return s->pos;
    case SCM_KEYMOVE:
        if (s->drag == Drag::none)
            begin(hwnd, s, Drag::keys, 0);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = (WINDOWPOS*)lParam;
        if (!(wp->flags & SWP_NOMOVE))
            s->pos = wp->x;
        break;
    }
    case WM_LBUTTONDOWN:
        if (s->drag == Drag::keys)
            finish(hwnd, s, false);  // a click ends a key move where it is
        else if (s->drag == Drag::none)
            begin(hwnd, s, Drag::mouse, (short)LOWORD(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (s->drag == Drag::mouse) {
            // Where the mouse was on the screen: the bar itself moves under it.
            DWORD at = GetMessagePos();
            POINT p{(short)LOWORD(at), (short)HIWORD(at)};
            ScreenToClient(GetParent(hwnd), &p);
            moveTo(hwnd, s, p.x - s->grab);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->drag == Drag::mouse)
            finish(hwnd, s, false);
        return 0;
    case WM_CAPTURECHANGED:
        if ((HWND)lParam != hwnd && s->drag != Drag::none)
            finish(hwnd, s, false);
        return 0;
    case WM_CANCELMODE:
        finish(hwnd, s, s->drag == Drag::keys);
        return 0;
    case WM_KEYDOWN:
        if (s->drag != Drag::keys)
            break;
        switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT: {
            int step = GetKeyState(VK_CONTROL) < 0 ? SASH_KEYSTEP_FINE : SASH_KEYSTEP;
            moveTo(hwnd, s, s->pos + (wParam == VK_LEFT ? -step : step));
            return 0;
        }
        case VK_RETURN: finish(hwnd, s, false); return 0;
        case VK_ESCAPE: finish(hwnd, s, true); return 0;
        }
        return 0;
    case WM_GETDLGCODE:
        return s->drag == Drag::keys ? DLGC_WANTALLKEYS | DLGC_WANTARROWS : 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd); return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

extern "C" {

LRESULT CALLBACK SASHWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_NCCREATE) {
            Sash* s = new (std::nothrow) Sash();
            if (!s)
                return FALSE;
            s->pos = ((CREATESTRUCTA*)lParam)->x;
            SetWindowLongPtrA(hwnd, 0, (LONG_PTR)s);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        Sash* s = sashOf(hwnd);
        if (!s)
            return message == SCM_GETPOS ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
        return handle(hwnd, s, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = SASHWNDPROC;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_SIZEWE);
        wc.lpszClassName = SASHCTL_CLASS;
        return RegisterClassA(&wc) != 0;
    }
    if (reason == DLL_PROCESS_DETACH)
        UnregisterClassA(SASHCTL_CLASS, instance);
    return TRUE;
}

} // extern "C"
