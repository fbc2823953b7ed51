/*
 * Talks to a DDE server in another process in two ways: through DDEML, with one instance and at
 * most one conversation kept in the object, and through bare WM_DDE_ messages exchanged by
 * short-lived windows of its own. Request, Poke and Execute need an earlier successful Connect;
 * they block for up to timeoutMs and leave their outcome in error_. Wild and RawPoke touch neither
 * the instance nor the conversation: each creates a window, lets its window procedure fill a local
 * struct through the window's user data, pumps messages, and destroys the window before returning.
 */
#include "ddeclient.h"

#include <cstring>

namespace {

// DDEML demands a callback even from a client. The synchronous transactions used here hand back
// their results directly, so nothing has to be handled.
HDDEDATA CALLBACK callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return 0;
}

} // namespace

DdeClient::DdeClient()
{
    if (DdeInitializeA(&instance_, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        instance_ = 0;
}

DdeClient::~DdeClient()
{
    // The conversation belongs to the instance, so it is closed while the instance still exists.
    Disconnect();
    if (instance_)
        DdeUninitialize(instance_);
}

bool DdeClient::Connect(const char* service, const char* topic)
{
    Disconnect();
    // A null name stays a null string handle, which DdeConnect takes as a wildcard.
    HSZ s = service ? DdeCreateStringHandleA(instance_, service, CP_WINANSI) : nullptr;
    HSZ t = topic ? DdeCreateStringHandleA(instance_, topic, CP_WINANSI) : nullptr;
    conversation_ = DdeConnect(instance_, s, t, nullptr);
    // Read before the string handles are freed, so that no later DDEML call can change the error.
    error_ = conversation_ ? 0 : DdeGetLastError(instance_);
    if (s)
        DdeFreeStringHandle(instance_, s);
    if (t)
        DdeFreeStringHandle(instance_, t);
    return conversation_ != nullptr;
}

void DdeClient::Disconnect()
{
    if (conversation_)
        DdeDisconnect(conversation_);
    conversation_ = nullptr;
}

// Wine acknowledges a request's data once more after the transaction has
// ended; the next synchronous transaction must not meet it. Messages are
// dispatched until it has come, for a bounded time.
void DdeClient::PumpAck()
{
    // Unsigned subtraction keeps the bound right when the tick count wraps: a start of 0xFFFFFFF0
    // and a current count of 0x10 give 32 ms.
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        bool acked = false;
        // No window filter: the acknowledgement goes to a window that DDEML owns on this thread.
        // The queue is emptied even after it was seen.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_DDE_ACK)
                acked = true;
            DispatchMessageA(&msg);
        }
        if (acked || GetTickCount() - start > 100)
            return;
        // Sleeps until new input or 5 ms, so the loop neither spins nor oversleeps its bound by
        // much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool DdeClient::Request(const char* item, UINT format, std::string& data)
{
    data.clear();
    HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
    DWORD result = 0;
    HDDEDATA h = DdeClientTransaction(nullptr, 0, conversation_, i, format, XTYP_REQUEST, timeoutMs, &result);
    DdeFreeStringHandle(instance_, i);
    if (!h) {
        error_ = DdeGetLastError(instance_);
        return false;
    }
    // Asked without a buffer, DdeGetData returns the size; the second call copies the bytes. An
    // empty answer skips the copy and still counts as success.
    DWORD size = DdeGetData(h, nullptr, 0, 0);
    data.resize(size);
    if (size)
        DdeGetData(h, (LPBYTE)&data[0], size, 0);
    // The handle a synchronous request returns is the client's to free, and only after the copy.
    DdeFreeDataHandle(h);
    error_ = 0;
    PumpAck();
    return true;
}

bool DdeClient::Poke(const char* item, const void* bytes, DWORD size, UINT format)
{
    HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
    DWORD result = 0;
    // The result of a poke is a success flag and not a data handle, so it is not freed. Exactly
    // size bytes go out; a NUL is sent only if the caller counted it.
    HDDEDATA h = DdeClientTransaction((LPBYTE)bytes, size, conversation_, i, format, XTYP_POKE, timeoutMs, &result);
    DdeFreeStringHandle(instance_, i);
    // Wine ends a poke that the server refused with a handle too: the
    // acknowledgement's status tells.
    bool acked = h && (result & DDE_FACK);
    // Three outcomes: no handle gives DDEML's own error, a handle without the acknowledge bit
    // gives DMLERR_NOTPROCESSED, and both together give 0.
    error_ = h ? (acked ? 0 : DMLERR_NOTPROCESSED) : DdeGetLastError(instance_);
    return acked;
}

bool DdeClient::Execute(const std::string& command)
{
    DWORD result = 0;
    // The extra byte is the closing NUL, so a command of 6 characters is sent as 7 bytes. An
    // execute has neither item nor format.
    HDDEDATA h = DdeClientTransaction((LPBYTE)command.c_str(), (DWORD)command.size() + 1, conversation_, nullptr, 0,
                                      XTYP_EXECUTE, timeoutMs, &result);
    bool acked = h && (result & DDE_FACK);
    error_ = h ? (acked ? 0 : DMLERR_NOTPROCESSED) : DdeGetLastError(instance_);
    return acked;
}

std::string DdeClient::Name(HSZ hsz)
{
    char text[256] = "";
    DdeQueryStringA(instance_, hsz, text, sizeof text, CP_WINANSI);
    return text;
}

namespace {

// The servers' answers to one WM_DDE_INITIATE broadcast.
struct Initiate {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Grows in step with pairs; Wild ends the conversation with each of these windows.
    std::vector<HWND> servers;
};

std::string atomName(ATOM atom)
{
    // Global atom names have at most 255 characters, so the buffer holds any of them. A failed
    // lookup leaves it empty.
    char text[256] = "";
    GlobalGetAtomNameA(atom, text, sizeof text);
    return text;
}

LRESULT CALLBACK initiateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DDE_ACK) {
        auto* answers = (Initiate*)GetWindowLongPtrA(window, GWLP_USERDATA);
        if (answers) {
            answers->pairs.push_back({atomName(LOWORD(lParam)), atomName(HIWORD(lParam))});
            answers->servers.push_back((HWND)wParam);
        }
        // The receiver of an initiate's acknowledgement deletes both atoms, so the names are
        // copied out first.
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// DDEML under Wine does not make conversation lists, so the wildcard
// connect is made the way the protocol defines it: an initiate broadcast
// with empty names where any is wanted, one acknowledgement per pair.
std::vector<std::pair<std::string, std::string>> DdeClient::Wild(const char* service, const char* topic)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = initiateProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DdeClientInitiate";
    // From the second call on this fails because the class is still registered, and CreateWindowA
    // uses that one.
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    Initiate answers;
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)&answers);
    ATOM s = service ? GlobalAddAtomA(service) : 0, t = topic ? GlobalAddAtomA(topic) : 0;
    DWORD_PTR ignored = 0;
    // Servers answer with a sent message, which initiateProc receives while this call waits;
    // answers is therefore filled when it returns. The time limit applies to each window, not to
    // the whole broadcast.
    SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)window, MAKELPARAM(s, t), SMTO_ABORTIFHUNG,
                        timeoutMs, &ignored);
    if (s)
        GlobalDeleteAtom(s);
    if (t)
        GlobalDeleteAtom(t);
    for (HWND server : answers.servers)
        PostMessageA(server, WM_DDE_TERMINATE, (WPARAM)window, 0);
    // The servers' terminates come back before the window goes.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 100) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    // answers is a local, so the window must lose its pointer before the function returns.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    return answers.pairs;
}

namespace {

struct RawConversation {
    HWND client = nullptr;
    // Null until a server answers the initiate; rawProc uses it to tell that answer from the
    // acknowledgement of the poke.
    HWND server = nullptr;
    int acks = 0;
    WORD status = 0;
};

LRESULT CALLBACK rawProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* c = (RawConversation*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message == WM_DDE_ACK && c) {
        if (!c->server) {
            // The answer to the initiate, sent.
            c->server = (HWND)wParam;
            GlobalDeleteAtom(LOWORD(lParam));
            GlobalDeleteAtom(HIWORD(lParam));
        } else {
            // A posted acknowledgement carries a packed lParam, unlike the initiate's two bare
            // atoms. It is unpacked before it is freed: the low part is the status, the high part
            // the item atom.
            UINT_PTR low = 0, high = 0;
            UnpackDDElParam(WM_DDE_ACK, lParam, &low, &high);
            FreeDDElParam(WM_DDE_ACK, lParam);
            c->status = (WORD)low;
            GlobalDeleteAtom((ATOM)high);
            ++c->acks;
        }
        return 0;
    }
    if (message == WM_DDE_TERMINATE)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

bool DdeClient::RawPoke(const char* service, const char* topic, const char* item, const std::string& text)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = rawProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DdeClientRaw";
    RegisterClassA(&wc);
    RawConversation c;
    c.client = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(c.client, GWLP_USERDATA, (LONG_PTR)&c);
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            ((std::vector<HWND>*)data)->push_back(w);
            return TRUE;
        },
        (LPARAM)&windows);
    for (HWND w : windows) {
        // The first server to answer is kept, and the remaining windows are passed over.
        if (w == c.client || c.server)
            continue;
        ATOM s = GlobalAddAtomA(service), t = GlobalAddAtomA(topic);
        DWORD_PTR ignored = 0;
        // An answer sets c.server through rawProc before this returns. Ten windows that never
        // answer cost about 3 seconds at most.
        SendMessageTimeoutA(w, WM_DDE_INITIATE, (WPARAM)c.client, MAKELPARAM(s, t), SMTO_ABORTIFHUNG, 300, &ignored);
        GlobalDeleteAtom(s);
        GlobalDeleteAtom(t);
    }
    bool acked = false;
    if (c.server) {
        // DDEPOKE already contains the first byte of Value, so text and NUL fit with a little to
        // spare.
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEPOKE) + text.size() + 1);
        auto* poke = (DDEPOKE*)GlobalLock(data);
        // Tells the server to free the block once it has taken the data, which is why it is not
        // freed here.
        poke->fRelease = 1;
        poke->cfFormat = CF_TEXT;
        std::memcpy(poke->Value, text.c_str(), text.size() + 1);
        GlobalUnlock(data);
        ATOM a = GlobalAddAtomA(item);
        PostMessageA(c.server, WM_DDE_POKE, (WPARAM)c.client, PackDDElParam(WM_DDE_POKE, (UINT_PTR)data, a));
        DWORD start = GetTickCount();
        while (c.acks == 0 && GetTickCount() - start < timeoutMs) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        acked = c.acks > 0 && (c.status & 0x8000);
        PostMessageA(c.server, WM_DDE_TERMINATE, (WPARAM)c.client, 0);
    }
    // No server, no answer in time and a refusal all end in this one code.
    error_ = acked ? 0 : DMLERR_NOTPROCESSED;
    SetWindowLongPtrA(c.client, GWLP_USERDATA, 0);
    DestroyWindow(c.client);
    return acked;
}
