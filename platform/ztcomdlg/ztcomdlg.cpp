/*
 * Runs two modal dialogs from templates in this library and passes message boxes on to
 * Funnel_MessageBox. DllMain must have stored the module handle first, because the templates are
 * loaded through it. Each exported dialog function prepares its data on its own stack and hands
 * the address to its dialog procedure as the creation parameter. The procedure reads or fills that
 * data while the dialog is open, and the exported function passes on the outcome or cleans up once
 * it has closed.
 */
#include "ztcomdlg.h"
#include "resource.h"
#include "funnel.h"

#include <cstdio>
#include <string>

namespace {

HINSTANCE g_instance;

// Lives on the stack of ZTABOUTDLG, which outlasts the modal dialog. The dialog procedure fills in
// bitmap, and ZTABOUTDLG deletes it afterwards.
struct AboutArgs {
    HINSTANCE application;
    HINSTANCE resources;
    UINT bitmapId;
    std::string title;
    HBITMAP bitmap = nullptr;
};

// Any failure gives an empty string, which leaves the version line blank. The major number is the
// high word and the minor the low word: 0x00010004 gives "Version 1.4".
std::string programVersion(HINSTANCE application)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(application, path, sizeof path);
    // A result as large as the buffer means the path was cut off, so it can't be used to open the
    // file.
    if (n == 0 || n >= sizeof path)
        return {};
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return {};
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // VerQueryValueA makes info point into block, so block has to stay alive and unchanged while
    // info is read.
    if (!GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", (void**)&info, &length) || !info || length < sizeof *info)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "Version %u.%u", (unsigned)HIWORD(info->dwFileVersionMS),
                  (unsigned)LOWORD(info->dwFileVersionMS));
    return text;
}

INT_PTR CALLBACK styleDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        WORD style = *(WORD*)lParam;
        // Keeps the pointer for WM_COMMAND, whose lParam carries something else.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        CheckRadioButton(dialog, IDC_STYLE_FIRST, IDC_STYLE_FIRST + 2, IDC_STYLE_FIRST + (style <= 2 ? style : 0));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            WORD* style = (WORD*)GetWindowLongPtrA(dialog, DWLP_USER);
            // At most one radio of the group is checked. If none were, the value passed in would
            // stay.
            for (WORD i = 0; i <= 2; ++i)
                if (IsDlgButtonChecked(dialog, IDC_STYLE_FIRST + i) == BST_CHECKED)
                    *style = i;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK aboutDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* args = (AboutArgs*)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        std::string caption = "About " + args->title;
        SetWindowTextA(dialog, caption.c_str());
        SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, args->title.c_str());
        SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, programVersion(args->application).c_str());
        // A bitmap id of 0 means no picture, and a failed load leaves the handle null, so the box
        // opens without one in both cases.
        if (args->bitmapId && args->resources)
            args->bitmap = LoadBitmapA(args->resources, MAKEINTRESOURCEA(args->bitmapId));
        if (args->bitmap)
            SendDlgItemMessageA(dialog, IDC_ABOUT_BITMAP, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)args->bitmap);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

BOOL WINAPI ZTTOOLBARSTYLEDLG(HWND owner, WORD* style)
{
    if (!style)
        return FALSE;
    // The dialog works on this copy, so the caller's value changes only after OK. An out-of-range
    // 7 is offered as 0 but remains 7 in the caller's variable on Cancel.
    WORD chosen = *style <= 2 ? *style : 0;
    INT_PTR result = DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_TOOLBARSTYLE), owner, styleDialog,
                                     (LPARAM)&chosen);
    // Covers Cancel as well as a dialog that could not be created, for which DialogBoxParamA does
    // not return IDOK.
    if (result != IDOK)
        return FALSE;
    *style = chosen;
    return TRUE;
}

int WINAPI ZTMESSAGEBOX(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    return Funnel_MessageBox(owner, text, caption, flags);
}

int WINAPI ZTABOUTDLG(HWND owner, HINSTANCE application, HINSTANCE resources, UINT bitmapId, LPCSTR title)
{
    AboutArgs args{application, resources ? resources : application, bitmapId};
    // A pointer with nothing above its low 16 bits is a string id and must not be read as text. A
    // null title takes this branch too, as id 0.
    if (IS_INTRESOURCE(title)) {
        char text[256];
        int n = LoadStringA(args.resources, (UINT)(UINT_PTR)title, text, sizeof text);
        // When the string is not found n is 0, and the title becomes empty without reading the
        // unfilled buffer.
        args.title.assign(text, n > 0 ? n : 0);
    } else {
        args.title = title;
    }
    INT_PTR result = DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_ABOUT), owner, aboutDialog, (LPARAM)&args);
    // The static control does not take ownership of an image set with STM_SETIMAGE. It is deleted
    // only now, when the dialog no longer draws it.
    if (args.bitmap)
        DeleteObject(args.bitmap);
    return (int)result;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        // DllMain does nothing on thread attach or detach, so those calls are turned off.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
