// The custom controls beside their common-controls peers, in one run:
// 200 files added to an AttachWin (icon, association and child window each)
// and to a list view with their shell icons; 10 000 positions shown at once
// by a ZTMETER and by a progress bar.
#include "attachwin.h"
#include "meter.h"
#include "qorbench.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kFiles = 200;
const int kPositions = 10000;

// Cuts the module's path after its last backslash and keeps that backslash, so "C:\b\x.exe" gives
// "C:\b\" and main can append a relative path directly. Without a backslash, npos + 1 wraps to 0
// and the result is empty.
std::string exeDir()
{
    char path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Dispatches what this thread has queued and returns once the queue is empty, where GetMessage
// would wait for more.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Returns kFiles paths even where a file could not be created, so both add runs get the same list.
// The eight extensions repeat, which gives 25 files of each.
std::vector<std::string> makeFiles()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "qorbench-controls\\";
    // The call fails when an earlier run left the directory behind, which does no harm because the
    // path is then usable as it is.
    CreateDirectoryA(dir.c_str(), nullptr);
    static const char* const extensions[] = {"txt", "bmp", "htm", "ini", "dat", "zip", "log", "wav"};
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        std::string path = dir + "file" + std::to_string(i) + "." + extensions[i % 8];
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written;
            WriteFile(f, "attached file\r\n", 15, &written, nullptr);
            CloseHandle(f);
        }
        files.push_back(path);
    }
    return files;
}

// One timed run from creation to destruction, so each repetition starts with an empty control. The
// result is true only if each file was accepted and the final count matches.
bool addToAttachWin(HWND host, const std::vector<std::string>& files)
{
    HWND control = CreateWindowExA(0, ATTACHWIN_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, host, (HMENU)1,
                                   GetModuleHandleA(nullptr), nullptr);
    if (!control)
        return false;
    bool ok = true;
    for (const std::string& file : files) {
        char path[MAX_PATH + 2];
        std::strncpy(path, file.c_str(), MAX_PATH);
        // strncpy writes no terminator when the source has MAX_PATH characters or more, so the end
        // is set by hand.
        path[MAX_PATH] = '\0';
        // After the first refusal the && skips further sends, and ok stays false to the end.
        ok = ok && SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)path) == 1;
    }
    pump();
    UpdateWindow(control);
    ok = ok && SendMessageA(control, ATW_GETCOUNT, 0, 0) == (LRESULT)files.size();
    DestroyWindow(control);
    return ok;
}

// The same steps as addToAttachWin for the list view, with the icon lookup and the image list done
// by hand.
bool addToListView(HWND host, const std::vector<std::string>& files)
{
    HWND view = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_ICON, 0, 0, 600, 400, host,
                                (HMENU)2, GetModuleHandleA(nullptr), nullptr);
    if (!view)
        return false;
    HIMAGELIST images = ImageList_Create(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                         ILC_COLOR32 | ILC_MASK, (int)files.size(), 16);
    ListView_SetImageList(view, images, LVSIL_NORMAL);
    bool ok = true;
    int index = 0;
    for (const std::string& file : files) {
        SHFILEINFOA info{};
        int image = -1;
        if (SHGetFileInfoA(file.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon) {
            image = ImageList_AddIcon(images, info.hIcon);
            // ImageList_AddIcon copies the picture, and the icon from SHGFI_ICON belongs to the
            // caller. Without this line each run would leak up to 200 icons.
            DestroyIcon(info.hIcon);
        }
        // A local, writable string, because pszText is not const. The list view copies the text
        // during the insertion, so the string may end with this pass of the loop.
        std::string name = file.substr(file.find_last_of('\\') + 1);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index++;
        item.pszText = name.data();
        item.iImage = image;
        ok = ok && ListView_InsertItem(view, &item) >= 0;
    }
    pump();
    UpdateWindow(view);
    ok = ok && ListView_GetItemCount(view) == (int)files.size();
    DestroyWindow(view);  // the list view frees its image list
    return ok;
}

// MTR_SETPOS paints before it returns, so the loop needs no UpdateWindow. It starts at 1 because a
// new meter already stands at 0.
bool meterPositions(HWND host)
{
    HWND meter = CreateWindowExA(0, ZTMETER_CLASS, "", WS_CHILD | WS_VISIBLE | MTRS_3D, 10, 10, 300, 20, host,
                                 (HMENU)3, GetModuleHandleA(nullptr), nullptr);
    if (!meter)
        return false;
    SendMessageA(meter, MTR_SETRANGE, kPositions, 0);
    for (int i = 1; i <= kPositions; ++i)
        SendMessageA(meter, MTR_SETPOS, i, 0);
    bool ok = SendMessageA(meter, MTR_GETPOS, 0, 0) == kPositions;
    DestroyWindow(meter);
    return ok;
}

bool progressPositions(HWND host)
{
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 20, host,
                               (HMENU)4, GetModuleHandleA(nullptr), nullptr);
    if (!bar)
        return false;
    SendMessageA(bar, PBM_SETRANGE32, 0, kPositions);
    for (int i = 1; i <= kPositions; ++i) {
        SendMessageA(bar, PBM_SETPOS, i, 0);
        // Paints this position now. Otherwise several positions could merge into one paint and the
        // comparison with the meter would not be fair.
        UpdateWindow(bar);
    }
    bool ok = SendMessageA(bar, PBM_GETPOS, 0, 0) == kPositions;
    DestroyWindow(bar);
    return ok;
}

} // namespace

// Loads both libraries before any control is created, since ZTMETER registers its window class
// while loading. The four measurements then run in turn under one host window, and the results are
// printed only if all of them succeeded.
int main()
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    std::string dist = exeDir() + "..\\dist\\";
    HMODULE attach = LoadLibraryA((dist + "ENCLOSWN.DLL").c_str());
    HMODULE meter = LoadLibraryA((dist + "ZTMETER.DLL").c_str());
    if (!attach || !meter) {
        std::fprintf(stderr, "controls: cannot load ENCLOSWN.DLL or ZTMETER.DLL from %s\n", dist.c_str());
        return 1;
    }
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!host) {
        std::fprintf(stderr, "controls: no host window\n");
        return 1;
    }
    std::vector<std::string> files = makeFiles();

    double attachSeconds = bench::bestSeconds([&] { return addToAttachWin(host, files); });
    double listSeconds = bench::bestSeconds([&] { return addToListView(host, files); });
    double meterSeconds = bench::bestSeconds([&] { return meterPositions(host); });
    double progressSeconds = bench::bestSeconds([&] { return progressPositions(host); });

    // The files must last until both the attachment and the list view runs are over.
    for (const std::string& file : files)
        DeleteFileA(file.c_str());
    // The host goes before the libraries, so that no window is left whose procedure lies in
    // unloaded code.
    DestroyWindow(host);
    FreeLibrary(meter);
    FreeLibrary(attach);
    // A time of zero or less counts as a failed run. The check also keeps the two ratios below
    // from dividing by zero.
    if (attachSeconds <= 0 || listSeconds <= 0 || meterSeconds <= 0 || progressSeconds <= 0) {
        std::fprintf(stderr, "controls: a run failed\n");
        return 1;
    }
    std::printf("attach_add_200_ms: %.1f ms\n", attachSeconds * 1e3);
    std::printf("listview_add_200_ms: %.1f ms\n", listSeconds * 1e3);
    // A value below 1 means that the AttachWin was faster than the list view.
    std::printf("attach_vs_listview: %.2f\n", attachSeconds / listSeconds);
    // The time of the whole loop spread over its positions: 0.05 s for 10 000 of them prints 5.0
    // us.
    std::printf("meter_setpos_us: %.1f us\n", meterSeconds * 1e6 / kPositions);
    std::printf("progress_setpos_us: %.1f us\n", progressSeconds * 1e6 / kPositions);
    std::printf("meter_vs_progress: %.2f\n", meterSeconds / progressSeconds);
    return 0;
}
