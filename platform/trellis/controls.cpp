#include "controls.h"

namespace {

// One line per control class; the list ends with the empty entry.
const TrellisControlClass kControls[] = {
    {nullptr, nullptr, 0, 0},
};

} // namespace

BOOL TrellisRegisterControls(HINSTANCE library)
{
    for (const TrellisControlClass* c = kControls; c->name; ++c) {
        WNDCLASSA wc{};
        wc.style = c->style | CS_GLOBALCLASS;
        wc.lpfnWndProc = c->proc;
        wc.cbWndExtra = c->extraBytes;
        wc.hInstance = library;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = c->name;
        if (!RegisterClassA(&wc)) {
            for (const TrellisControlClass* d = kControls; d != c; ++d)
                UnregisterClassA(d->name, library);
            return FALSE;
        }
    }
    return TRUE;
}

void TrellisUnregisterControls(HINSTANCE library)
{
    for (const TrellisControlClass* c = kControls; c->name; ++c)
        UnregisterClassA(c->name, library);
}
