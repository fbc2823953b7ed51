// The control classes TRELLIS offers to dialog templates. They are global
// classes, so a template in a module loaded as a data file (which has no
// classes of its own) finds them by name.
#pragma once
#include <windows.h>

#include <string>

struct TrellisControlClass {
    LPCSTR name;
    WNDPROC proc;
    int extraBytes;
    UINT style;  // CS_GLOBALCLASS is added
};

// Registers every class of the table; FALSE when one cannot be registered
// (those registered so far are unregistered again).
BOOL TrellisRegisterControls(HINSTANCE library);
void TrellisUnregisterControls(HINSTANCE library);

LRESULT CALLBACK TrellisStaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrellisCanvasProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrellisCheckBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrellisRadioButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrellisMeterProc(HWND, UINT, WPARAM, LPARAM);

// What every control keeps, in its first window word.
struct TrellisControl {
    HFONT font = nullptr;       // WM_SETFONT
    HFONT textFont = nullptr;   // TLSETTEXTCOLOR
    COLORREF textColor = CLR_INVALID;
    HBRUSH brush = nullptr;     // TLSETBKBRUSH
    LOGBRUSH brushLook{};       // what it looked like when it was set
    HBITMAP picture = nullptr;  // TLSETBUTTONBITMAP in answer to the current TLN_PAINTING
    bool asking = false;        // inside its TLN_PAINTING
    // Buttons.
    UINT check = 0;
    bool pushed = false;
    bool tracking = false;  // the mouse is captured
    bool spaceDown = false;
    // Meter.
    DWORD range = 100;
    DWORD pos = 0;
};

TrellisControl* TrellisControlOf(HWND control);

// The messages every class answers alike: creation and destruction of its
// record, fonts, the text, enabling and TRELLIS's own settings. TRUE when
// `message` was one of them (its result in `result`), and for every message
// of a control without a record; so after FALSE TrellisControlOf is not null.
BOOL TrellisCommonMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Sends TLN_PAINTING to the parent; FALSE when the control did not outlive
// the parent's answer. A query asked while one runs is not sent again.
BOOL TrellisAskParent(HWND control, WORD state, WORD kind);

// The font the control draws its text in.
HFONT TrellisFont(HWND control, const TrellisControl* c);
// Selects the font and the colours into `dc` and returns the parent's
// background brush (its WM_CTLCOLORSTATIC answer); the control's own brush,
// where it has one, is c->brush.
HBRUSH TrellisPrepareDC(HWND control, const TrellisControl* c, HDC dc);
std::string TrellisWindowText(HWND control);

// WM_PAINT and WM_PRINTCLIENT through one painter.
typedef void (*TrellisPainter)(HWND control, TrellisControl* c, HDC dc);
LRESULT TrellisPaint(HWND control, UINT message, WPARAM wParam, TrellisPainter paint);
