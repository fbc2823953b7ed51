// A whole program on the library with a tool bar and a status bar, shown
// and painted: it ends with 0 when the common controls never loaded into
// it, 3 when they did, 2 when a bar could not be made.
#include "afxwin.h"
#include "afxext.h"
#include "sample_res.h"

namespace {

class BarsApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        static const UINT buttons[] = {ID_SAMPLE_APPONLY, ID_SEPARATOR, ID_SAMPLE_CHECK};
        static const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        auto* frame = new CFrameWnd;
        CToolBar toolBar;
        CStatusBar statusBar;
        code = 2;
        if (frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)) && toolBar.Create(frame) &&
            toolBar.LoadBitmap(IDB_BUTTONS) && toolBar.SetButtons(buttons, 3) && statusBar.Create(frame) &&
            statusBar.SetIndicators(panes, 2)) {
            frame->RecalcLayout();
            frame->ShowWindow(SW_SHOWNOACTIVATE);
            frame->UpdateWindow();
            code = ::GetModuleHandleA("comctl32.dll") ? 3 : 0;
        }
        toolBar.DestroyWindow();
        statusBar.DestroyWindow();
        if (frame->m_hWnd)
            frame->DestroyWindow();
        return TRUE;
    }
    int ExitInstance() override
    {
        CWinApp::ExitInstance();
        return code;
    }
    int code = 1;
};

BarsApp theApp;

} // namespace
