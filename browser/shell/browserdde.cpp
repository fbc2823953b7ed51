// Before windows.h: the engine brings in winsock2.h.
#include "ws11.h"
#include "browserdde.h"
#include "mainfrm.h"
#include "view.h"

#include <deque>
#include <string>

namespace {

const char kHelpText[] = "DDE Help for QOR Vindel.\r\n\tPoke to 'URL!Load' to load a URL.\r\n\t";
static_assert(sizeof kHelpText == 64, "the help text is 64 bytes with its NUL");

// The tables nest as topic, item and format, and the count beside each pointer gives the length of
// the array it points to, so a new row needs its count raised too. A null first handler leaves
// Help with nothing to take a poke.
DdeFormatRecord loadFormats[] = {{"TEXT", 0, DdeOnLoadUrl, DdeOnRequestLoad}};
DdeFormatRecord helpFormats[] = {{"TEXT", 0, nullptr, DdeOnRequestHelp}};
DdeItemRecord urlItems[] = {{"Load", nullptr, nullptr, 1, loadFormats}};
DdeItemRecord systemItems[] = {{"Help", nullptr, nullptr, 1, helpFormats}};
DdeTopicRecord topics[] = {{"URL", nullptr, 1, urlItems}, {"System", nullptr, 1, systemItems}};

// A poke is answered before its page loads: the client's transaction does
// not wait for the transfer, and the load does not run inside the DDEML
// callback. The addresses wait here for a message of their own window.
const char kWindowClass[] = "QORVindelDdeLoads";
const UINT kLoadMessage = WM_APP + 1;
// One posted message stands for one queued address, taken from the front, so two quick pokes load
// in the order they came.
std::deque<std::string> pending;
HWND loadWindow = nullptr;

LRESULT CALLBACK loadWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kLoadMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    if (pending.empty())
        return 0;
    // The address is copied and removed before the load starts, so a load message handled during
    // LoadDocument would find the next address and not this one again.
    std::string address = pending.front();
    pending.pop_front();
    CMainFrame* frame = CMainFrame::Main();
    CWinvindeView* view = frame ? frame->ActiveView() : nullptr;
    if (view)
        view->LoadDocument(address.c_str(), loadToDiskMode, FALSE, 0, nullptr);
    return 0;
}

HDDEDATA putText(HDDEDATA data, LPCSTR text, DWORD size)
{
    return DdeAddData(data, (LPBYTE)text, size, 0);
}

} // namespace

DdeItemTable browserDdeTable = {"QORVindel", nullptr, 2, topics};

// Cuts at the limit first and at the first NUL second: the 7 bytes "abc\0xyz" give "abc". Without
// a NUL, find returns npos and substr keeps all n bytes.
std::string DdeUrl_fromPoke(const BYTE* bytes, DWORD size)
{
    if (!bytes)
        return "";
    DWORD n = size < DDE_URL_LIMIT ? size : DDE_URL_LIMIT;
    std::string text((const char*)bytes, n);
    return text.substr(0, text.find('\0'));
}

BOOL DdeOnLoadUrl(HDDEDATA data)
{
    char buffer[DDE_URL_LIMIT + 1];
    DWORD got = data ? DdeGetData(data, (LPBYTE)buffer, DDE_URL_LIMIT, 0) : 0;
    std::string address = DdeUrl_fromPoke((const BYTE*)buffer, got > DDE_URL_LIMIT ? DDE_URL_LIMIT : got);
    CMainFrame* frame = CMainFrame::Main();
    if (address.empty() || !frame || !frame->ActiveView() || !loadWindow)
        return TRUE;
    pending.push_back(address);
    PostMessageA(loadWindow, kLoadMessage, 0, 0);
    return TRUE;
}

HDDEDATA DdeOnRequestLoad(HDDEDATA data)
{
    static const char text[] = "Not yet functional";
    return putText(data, text, sizeof text);
}

HDDEDATA DdeOnRequestHelp(HDDEDATA data)
{
    return putText(data, kHelpText, sizeof kHelpText);
}

BOOL BrowserDde_start(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = loadWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    // The window must exist before the server starts, because DdeOnLoadUrl drops an address when
    // there is no window to post to.
    if (!loadWindow)
        loadWindow = CreateWindowA(kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    return DdeServer_init(nullptr, &browserDdeTable, BROWSER_DDE_FLAGS, instance);
}

void BrowserDde_stop()
{
    // The server ends first so that no further poke can refill the queue while it is cleared and
    // its window destroyed.
    DdeServer_uninit();
    pending.clear();
    if (loadWindow)
        DestroyWindow(loadWindow);
    loadWindow = nullptr;
}
