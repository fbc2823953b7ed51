// A whole program on the library whose InitInstance makes no window: it
// must end at once, with ExitInstance's code.
#include "afxwin.h"

class NoFrameApp : public CWinApp {
public:
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override
    {
        CWinApp::ExitInstance();
        return 7;
    }
};

NoFrameApp theApp;
