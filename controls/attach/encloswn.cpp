// The library entry: window classes, the language module, the check over its
// own (empty) list, the default icon, the titles' font and the grid origin.
#include "encloswn.h"
#include "attachwin.h"
#include "funnel.h"
#include "support.h"

#include <vector>

AttachLibrary g_attach;

LPCSTR AttachCaption()
{
    return g_attach.caption ? g_attach.caption : "ENCLOSWN";
}

namespace {

// Wine loads the language module as a data file, where LoadIcon finds no
// icon: the icon is built from its resource bits.
HICON loadModuleIcon(HINSTANCE module, UINT id)
{
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_GROUP_ICON);
    HGLOBAL groupData = group ? LoadResource(module, group) : nullptr;
    BYTE* directory = groupData ? (BYTE*)LockResource(groupData) : nullptr;
    if (!directory)
        return nullptr;
    int icon = LookupIconIdFromDirectoryEx(directory, TRUE, 32, 32, LR_DEFAULTCOLOR);
    HRSRC image = icon ? FindResourceA(module, MAKEINTRESOURCEA(icon), (LPCSTR)RT_ICON) : nullptr;
    HGLOBAL imageData = image ? LoadResource(module, image) : nullptr;
    BYTE* bits = imageData ? (BYTE*)LockResource(imageData) : nullptr;
    if (!bits)
        return nullptr;
    return CreateIconFromResourceEx(bits, SizeofResource(module, image), TRUE, 0x00030000, 32, 32,
                                    LR_DEFAULTCOLOR);
}

bool registerClasses(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ENCLOSWNDPROC;
    wc.cbWndExtra = 6 * sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = ATTACHWIN_CLASS;
    if (!RegisterClassA(&wc))
        return false;
    wc.style |= CS_DBLCLKS;
    wc.lpfnWndProc = ATTACHEDFILEWNDPROC;
    wc.cbWndExtra = 3 * sizeof(LONG_PTR);
    wc.lpszClassName = ATTACHWINCHILD_CLASS;
    if (!RegisterClassA(&wc)) {
        UnregisterClassA(ATTACHWIN_CLASS, instance);
        return false;
    }
    return true;
}

void unregisterClasses(HINSTANCE instance)
{
    UnregisterClassA(ATTACHWINCHILD_CLASS, instance);
    UnregisterClassA(ATTACHWIN_CLASS, instance);
}

void freeAll()
{
    if (g_attach.defaultIcon)
        DestroyIcon(g_attach.defaultIcon);
    if (g_attach.font)
        DeleteObject(g_attach.font);
    unregisterClasses(g_attach.instance);
    NLSFreeString(g_attach.caption);
    NLSFreeLibrary(g_attach.language);
    HINSTANCE instance = g_attach.instance;
    g_attach = AttachLibrary{};
    g_attach.instance = instance;
}

BOOL load(HINSTANCE instance)
{
    g_attach.instance = instance;
    if (!registerClasses(instance))
        return FALSE;
    g_attach.language = NLSLoadLibrary(instance);
    if (!NLSIsLoaded(g_attach.language)) {
        Funnel_MessageBox(nullptr, "Unable to load NLS resource library", "ENCLOSWN", MB_OK | MB_ICONHAND);
        g_attach.language = nullptr;
        unregisterClasses(instance);
        return FALSE;
    }
    g_attach.caption = NLSLoadString(g_attach.language, IDS_NLS_APPTITLE);
    if (!LibCheckRequired(instance, g_attach.language, nullptr)) {
        freeAll();
        return FALSE;
    }
    g_attach.defaultIcon = loadModuleIcon(g_attach.language, IDI_ATW_DEFAULT);
    // "MS Sans Serif" at height 9 and width 4 maps to the raster face's
    // smallest size, 8 points with 13-pixel cells; scalable stand-ins for it
    // (Wine's) would shrink the titles to 9 pixels. Ask for that size.
    g_attach.font = CreateFontA(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    g_attach.grid.x0 = GetSystemMetrics(SM_CXICONSPACING) / 2;
    g_attach.grid.y0 = GetSystemMetrics(SM_CYICONSPACING) / 4;
    g_attach.grid.rowHeight = GetSystemMetrics(SM_CYICONSPACING);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        return load(instance);
    case DLL_PROCESS_DETACH:
        // At process end the system takes everything back.
        if (!reserved)
            freeAll();
        break;
    }
    return TRUE;
}
