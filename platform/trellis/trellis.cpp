// The dialog runner. Templates are found in the caller's module (a program,
// or a language module loaded as a data file) and created with that module
// as the dialog's instance, so a dialog class the caller registered for the
// module is found too.
#include "trellis.h"
#include "controls.h"

namespace {

HINSTANCE g_library;
LONG g_users;

const DLGTEMPLATE* findTemplate(HINSTANCE module, LPCSTR name)
{
    if (!module || !name)
        return nullptr;
    HRSRC found = FindResourceA(module, name, (LPCSTR)RT_DIALOG);
    if (!found || SizeofResource(module, found) < sizeof(DLGTEMPLATE))
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    return loaded ? (const DLGTEMPLATE*)LockResource(loaded) : nullptr;
}

} // namespace

extern "C" {

BOOL WINAPI TLINIT(void)
{
    InterlockedIncrement(&g_users);
    return TRUE;
}

void WINAPI TLTERM(void)
{
    if (g_users > 0)
        InterlockedDecrement(&g_users);
}

INT_PTR WINAPI TLDIALOGBOXPARAM(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DLGTEMPLATE* dialog = findTemplate(module, templateName);
    if (!dialog)
        return -1;
    return DialogBoxIndirectParamA(module, dialog, owner, proc, param);
}

INT_PTR WINAPI TLDIALOGBOX(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return TLDIALOGBOXPARAM(module, templateName, owner, proc, 0);
}

HWND WINAPI TLCREATEDIALOGPARAM(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DLGTEMPLATE* dialog = findTemplate(module, templateName);
    if (!dialog)
        return nullptr;
    return CreateDialogIndirectParamA(module, dialog, owner, proc, param);
}

HWND WINAPI TLCREATEDIALOG(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return TLCREATEDIALOGPARAM(module, templateName, owner, proc, 0);
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_library = instance;
        DisableThreadLibraryCalls(instance);
        return TrellisRegisterControls(instance);
    }
    if (reason == DLL_PROCESS_DETACH)
        TrellisUnregisterControls(g_library);
    return TRUE;
}
