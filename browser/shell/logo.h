// The square picture in the top right corner of the main frame: it steps
// through 25 pictures while a load runs, and a click on it cancels the
// blocking network call.
#pragma once
#include "afxwin.h"

#include <cstdint>

enum { LOGO_FRAMES = 25, LOGO_TIMER = 1, LOGO_TIMER_MS = 100 };

class CLogoWnd : public CWnd {
public:
    CLogoWnd();
    ~CLogoWnd() override;

    // A visible bordered child of `parent`, 32 x 32 at its top right corner.
    BOOL Create(CWnd* parent, const RECT& rect);
    // Timer 1 every 100 ms while logo animation is on.
    void StartAnimation();
    // Back to the first picture, at once.
    void StopAnimation();
    // The next picture; repainted when logo animation is on, at most once
    // per LOGO_REPAINT_MS however often a transfer steps it.
    void NextFrame();

    // The pictures as their resources hold them (packed DIBs, drawn as they
    // are: a bitmap made of each would ask the display for its format).
    const BITMAPINFO* m_frames[LOGO_FRAMES] = {};
    uint16_t m_current = 0;
    BOOL m_drawFrame = TRUE;
    // Repaints NextFrame has made; a timer's tick repaints whatever came before.
    long m_repaints = 0;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);

private:
    void DrawBorder(HDC dc, int side, int lowerWidth);
    BOOL m_timerOn = FALSE;
    double m_lastRepaint = -1e9;
    // The frame the window shows in its usual look, or -1 when unknown.
    int m_shown = -1;
    DECLARE_MESSAGE_MAP()
};

// Milliseconds between two repaints of the logo or of the status text
// that a transfer asks for block by block.
const double LOGO_REPAINT_MS = 50;
// Draws `picture` (a packed DIB of 47 x 47 or fewer pixels) stretched to
// the w x h rectangle at (x, y) of `dc`: TRUE when drawn.
BOOL Logo_drawPicture(HDC dc, const BITMAPINFO* picture, int x, int y, int w, int h);
// The packed DIB of bitmap resource `name` of `module`, or null when there
// is none or it is not one this program can draw.
const BITMAPINFO* Logo_loadPicture(HINSTANCE module, LPCSTR name);
// A clock that moves while a process makes no server calls (GetTickCount
// under Wine does not): milliseconds.
double Shell_milliseconds();
