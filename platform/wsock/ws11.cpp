// The Windows Sockets 1.1 blocking model: see ws11.h.
//
// Every socket is non-blocking underneath, tied to an event by WSAEventSelect.
// A blocking call first tries its operation; only when it would block does it
// pump the message queue and wait on the socket's event and the queue. Reads
// go through a large buffer per socket (a Wine socket call is a round trip to
// the Wine server), and small reads are served from it without a call. The
// buffer starts at 256 KB and doubles, up to 16 MB, each time one recv fills it:
// a bulk stream then costs one recv per few megabytes, a short reply little memory.
#include "ws11.h"

#include <ws2tcpip.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFirstBuffer = 256 * 1024;
constexpr int kLargestBuffer = 16 * 1024 * 1024;
// Reads at least this big go straight into the caller's buffer.
constexpr int kDirectRead = 64 * 1024;
constexpr DWORD kDefaultTimeout = 60000;
// Messages dispatched per round before the socket is looked at again.
constexpr int kPumpBatch = 64;
constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

std::atomic<DWORD> g_timeout{kDefaultTimeout};

struct Conn {
    SOCKET s = INVALID_SOCKET;
    HANDLE event = nullptr;
    char* buf = nullptr;
    int size = 0; // of buf
    int pos = 0;
    int end = 0;
    bool filled = false; // the last refill took all of buf: more was waiting
    bool nonblocking = false; // FIONBIO as the caller sees it
    // How the peer ended, from FD_CLOSE: Wine's recv reads a reset as a plain end.
    bool closeSeen = false;
    int closeError = 0;
    bool resetChecked = false;
    // No data is known to be waiting and none was reported since the last
    // read: new data will signal the event, so the next read can wait
    // first instead of asking the socket for nothing. True after a refill
    // that emptied the socket and after a connect (the reply to a request
    // is never there yet).
    bool readArmed = false;

    int Held() const { return end - pos; }
};

SRWLOCK g_lock = SRWLOCK_INIT;
std::unordered_map<SOCKET, Conn*>* g_conns; // made on first use, kept
// Events of closed sockets, for the next ones: making and closing one are
// two Wine server round trips per connection. A signal left in one only
// wakes a wait early, and every wait looks again.
constexpr size_t kSpareEvents = 8;
std::vector<HANDLE>* g_spareEvents; // under g_lock

struct HostStore {
    hostent entry{};
    std::string name;
    std::vector<in_addr> addrs;
    std::vector<char*> addrList;
    char* aliases[1] = {nullptr};
};

struct ThreadState {
    bool blocking = false;
    bool cancelled = false;
    bool quitSeen = false;
    int quitCode = 0;
    DWORD lastPump = 0;
    FARPROC hook = nullptr;
    HostStore* host = nullptr;
    bool noQueue = false; // a thread of the layer's own: no messages to wait for
};

thread_local ThreadState t;

int Fail(int error)
{
    WSASetLastError(error);
    return SOCKET_ERROR;
}

// One blocking call of this thread: refuses a nested one, and on the way
// out clears the flags and posts again a WM_QUIT the pump took.
class Call {
public:
    Call()
    {
        if (t.blocking) {
            ok = false;
            WSASetLastError(WSAEINPROGRESS);
            return;
        }
        t.blocking = true;
        t.cancelled = false;
    }
    ~Call()
    {
        if (!ok)
            return;
        DWORD error = GetLastError();
        t.blocking = false;
        t.cancelled = false;
        if (t.quitSeen) {
            t.quitSeen = false;
            PostQuitMessage(t.quitCode);
        }
        SetLastError(error);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    bool ok = true;
};

// False when the call must end: cancelled, or a WM_QUIT arrived.
bool Pump()
{
    t.lastPump = GetTickCount();
    if (t.hook) {
        for (int i = 0; i < kPumpBatch && !t.cancelled && t.hook(); ++i) {
        }
    } else {
        MSG msg;
        // No yield: under Wine it gives the CPU away on every look at an empty queue.
        for (int i = 0; i < kPumpBatch && !t.cancelled && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD);
             ++i) {
            if (msg.message == WM_QUIT) {
                t.quitSeen = true;
                t.quitCode = (int)msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return !t.cancelled && !t.quitSeen;
}

// During continuous data: pump at most once per tick of GetTickCount.
bool PumpSometimes()
{
    return GetTickCount() == t.lastPump || Pump();
}

ULONGLONG Deadline()
{
    return GetTickCount64() + g_timeout.load(std::memory_order_relaxed);
}

// Waits until `handle` is signalled, dispatching messages meanwhile.
// 0 when it is, else WSAEINTR or WSAETIMEDOUT.
int WaitFor(HANDLE handle, ULONGLONG deadline)
{
    // Without a hook the wait itself wakes on messages already queued
    // (MWMO_INPUTAVAILABLE) and sees a signalled handle first, so it needs no
    // look at the handle or the queue before it: each is a round trip to the
    // Wine server, and a request and its reply pay them on every line.
    if (t.noQueue) {
        ULONGLONG now = GetTickCount64();
        DWORD r = WaitForSingleObject(handle, now >= deadline ? 0 : (DWORD)(deadline - now));
        return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? WSAETIMEDOUT : WSAENETDOWN;
    }
    bool pump = t.hook != nullptr;
    if (pump && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0)
        return 0;
    for (;;) {
        if (t.cancelled || t.quitSeen)
            return WSAEINTR;
        if (pump && !Pump())
            return WSAEINTR;
        pump = true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return WSAETIMEDOUT;
        // A hook may leave messages it does not want: wait only for new ones then.
        DWORD r = MsgWaitForMultipleObjectsEx(1, &handle, (DWORD)(deadline - now), QS_ALLINPUT,
                                              t.hook ? 0 : MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) {
            // The wait looked at the queue too: the data it woke for need not look again this tick.
            t.lastPump = GetTickCount();
            return 0;
        }
        if (r == WAIT_TIMEOUT)
            return WSAETIMEDOUT;
        if (r != WAIT_OBJECT_0 + 1)
            return WSAENETDOWN;
    }
}

// Resets the socket's event and takes its reported events; notes how the
// peer ended.
int TakeEvents(Conn* c, WSANETWORKEVENTS* events)
{
    WSANETWORKEVENTS scratch;
    if (!events)
        events = &scratch;
    if (WSAEnumNetworkEvents(c->s, c->event, events) != 0) {
        c->readArmed = false;
        return WSAGetLastError();
    }
    // Data reported here signalled the event once, and a wait may have taken that.
    if (events->lNetworkEvents & FD_READ)
        c->readArmed = false;
    if (events->lNetworkEvents & FD_CLOSE) {
        c->closeSeen = true;
        c->closeError = events->iErrorCode[FD_CLOSE_BIT];
    }
    return 0;
}

int WaitSocket(Conn* c, ULONGLONG deadline, WSANETWORKEVENTS* events)
{
    int error = WaitFor(c->event, deadline);
    return error ? error : TakeEvents(c, events);
}

// recv said the stream ended. Wine reads a reset as a plain end and gives
// FD_CLOSE no error either; an empty send still tells the two apart, so
// the socket's events are not asked (two more round trips per reply).
int Ended(Conn* c)
{
    if (!c->closeError && !c->resetChecked) {
        c->resetChecked = true;
        if (::send(c->s, "", 0, 0) == SOCKET_ERROR && WSAGetLastError() == WSAECONNRESET)
            c->closeError = WSAECONNRESET;
    }
    return c->closeError ? Fail(c->closeError) : 0;
}

Conn* Find(SOCKET s)
{
    AcquireSRWLockShared(&g_lock);
    Conn* c = nullptr;
    if (g_conns) {
        auto it = g_conns->find(s);
        if (it != g_conns->end())
            c = it->second;
    }
    ReleaseSRWLockShared(&g_lock);
    return c;
}

// An event for a new socket: a spare one, else a new one that resets
// itself when a wait takes it (no reset call, a server round trip, after
// each wait). Called under g_lock.
HANDLE NewEvent()
{
    if (g_spareEvents && !g_spareEvents->empty()) {
        HANDLE event = g_spareEvents->back();
        g_spareEvents->pop_back();
        return event;
    }
    return CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

// Keeps the event of a socket that goes for the next one, or closes it.
void DropEvent(HANDLE event)
{
    if (!event || event == WSA_INVALID_EVENT)
        return;
    AcquireSRWLockExclusive(&g_lock);
    if (!g_spareEvents)
        g_spareEvents = new (std::nothrow) std::vector<HANDLE>;
    bool kept = false;
    if (g_spareEvents && g_spareEvents->size() < kSpareEvents) {
        try {
            g_spareEvents->push_back(event);
            kept = true;
        } catch (...) {
        }
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (!kept)
        WSACloseEvent(event);
}

// The layer's record of s, made (and s made non-blocking) on first use.
Conn* Attach(SOCKET s)
{
    if (Conn* c = Find(s))
        return c;
    AcquireSRWLockExclusive(&g_lock);
    Conn* c = nullptr;
    int error = 0;
    if (!g_conns)
        g_conns = new (std::nothrow) std::unordered_map<SOCKET, Conn*>;
    if (!g_conns) {
        error = WSAENOBUFS;
    } else if (g_conns->count(s)) {
        c = (*g_conns)[s]; // another thread was first
    } else if (!(c = new (std::nothrow) Conn) || !(c->event = NewEvent())) {
        error = WSAENOBUFS;
    } else if (WSAEventSelect(s, c->event, kAllEvents) != 0) {
        error = WSAGetLastError();
    } else {
        c->s = s;
        (*g_conns)[s] = c;
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (!error)
        return c;
    if (c)
        DropEvent(c->event);
    delete c;
    WSASetLastError(error);
    return nullptr;
}

void Forget(SOCKET s)
{
    Conn* c = nullptr;
    AcquireSRWLockExclusive(&g_lock);
    if (g_conns) {
        auto it = g_conns->find(s);
        if (it != g_conns->end()) {
            c = it->second;
            g_conns->erase(it);
        }
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (c) {
        DropEvent(c->event);
        std::free(c->buf);
        delete c;
    }
}

int Serve(Conn* c, char* buf, int len, bool peek)
{
    int n = len < c->Held() ? len : c->Held();
    std::memcpy(buf, c->buf + c->pos, n);
    if (!peek) {
        c->pos += n;
        if (c->pos == c->end)
            c->pos = c->end = 0;
    }
    return n;
}

// An empty buffer for the next refill: the first one, or a bigger one when
// the last refill filled it. A bigger one that cannot be had is not an error.
bool Reserve(Conn* c)
{
    if (c->buf && (!c->filled || c->size >= kLargestBuffer))
        return true;
    int size = c->buf ? c->size * 2 : kFirstBuffer;
    char* bigger = (char*)std::malloc(size);
    if (!bigger)
        return c->buf != nullptr;
    std::free(c->buf);
    c->buf = bigger;
    c->size = size;
    c->filled = false;
    return true;
}

// Urgent data and reads the buffer has no part in.
// Waits for the socket's event when the last read emptied the socket: a
// reply to a request is never there yet, and each ask of the socket that
// finds nothing costs two Wine server round trips.
int WaitArmed(Conn* c, ULONGLONG deadline)
{
    if (!c->readArmed || c->nonblocking)
        return 0;
    c->readArmed = false;
    return WaitFor(c->event, deadline);
}

int RecvDirect(Conn* c, char* buf, int len, int flags)
{
    ULONGLONG deadline = Deadline();
    if (flags & MSG_OOB)
        c->readArmed = false;
    else if (int error = WaitArmed(c, deadline))
        return Fail(error);
    for (;;) {
        int n = ::recv(c->s, buf, len, flags);
        if (n == 0)
            return Ended(c);
        if (n > 0) {
            c->readArmed = n < len && !(flags & (MSG_PEEK | MSG_OOB));
            return PumpSometimes() ? n : Fail(WSAEINTR);
        }
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK || c->nonblocking)
            return Fail(error);
        if ((error = WaitSocket(c, deadline, nullptr)) != 0)
            return Fail(error);
    }
}

// The connection opened ahead. The thread that makes it owns the fields
// below `state` while it is AHEAD_MAKING or AHEAD_DISCARD (closed by the
// thread once made); the caller's thread owns them otherwise. The thread is
// made once and waits for the next request.
enum { AHEAD_NONE, AHEAD_MAKING, AHEAD_DISCARD, AHEAD_MADE };
struct AheadConnection {
    std::atomic<int> state{AHEAD_NONE};
    sockaddr_storage address{};
    int length = 0;
    SOCKET s = INVALID_SOCKET;
    int error = 0;
    ULONGLONG made = 0;
    HANDLE start = nullptr; // the caller's request
    HANDLE done = nullptr;  // the thread's answer
    HANDLE thread = nullptr;
    // The first bytes the thread sends once connected (the next request),
    // and whether it sent them all.
    std::string first;
    bool firstSent = false;
    // Set by ws11_WSACleanup: the thread closes the socket it keeps made
    // for the next request and makes no other until the next request.
    std::atomic<bool> idle{false};
};
AheadConnection g_ahead; // used from the caller's thread only, apart from the maker

// Also from inside a blocking call of the caller's thread (ws11_takeAhead).
void CloseAheadSocket()
{
    if (g_ahead.s != INVALID_SOCKET) {
        Forget(g_ahead.s);
        ::closesocket(g_ahead.s);
    }
    g_ahead.s = INVALID_SOCKET;
}

DWORD WINAPI AheadThread(void*)
{
    t.noQueue = true;
    // The socket for the next request is made while none is asked for.
    SOCKET next = INVALID_SOCKET;
    for (;;) {
        if (next == INVALID_SOCKET && !g_ahead.idle.load())
            next = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (WaitForSingleObject(g_ahead.start, INFINITE) != WAIT_OBJECT_0)
            return 0;
        if (g_ahead.idle.load()) {
            if (next != INVALID_SOCKET)
                ws11_closesocket(next);
            next = INVALID_SOCKET;
            SetEvent(g_ahead.done);
            continue;
        }
        int asked = g_ahead.state.load(std::memory_order_acquire);
        if (asked == AHEAD_DISCARD) {
            // Dropped before it was begun.
            g_ahead.state.store(AHEAD_NONE, std::memory_order_release);
            SetEvent(g_ahead.done);
            continue;
        }
        if (asked != AHEAD_MAKING)
            continue;
        SOCKET s = next;
        next = INVALID_SOCKET;
        if (s == INVALID_SOCKET || g_ahead.address.ss_family != AF_INET) {
            if (s != INVALID_SOCKET)
                ws11_closesocket(s);
            s = ws11_socket(g_ahead.address.ss_family, SOCK_STREAM, IPPROTO_TCP);
        }
        int error = s == INVALID_SOCKET ? WSAGetLastError() : 0;
        if (!error && ws11_connect(s, (const sockaddr*)&g_ahead.address, g_ahead.length) != 0) {
            error = WSAGetLastError();
            ws11_closesocket(s);
            s = INVALID_SOCKET;
        }
        g_ahead.firstSent = false;
        if (!error && !g_ahead.first.empty()) {
            // A socket with part of a request sent serves no other request.
            if (ws11_send(s, g_ahead.first.data(), (int)g_ahead.first.size(), 0) == (int)g_ahead.first.size()) {
                g_ahead.firstSent = true;
            } else {
                error = WSAGetLastError();
                ws11_closesocket(s);
                s = INVALID_SOCKET;
            }
        }
        g_ahead.s = s;
        g_ahead.error = error ? error : (s == INVALID_SOCKET ? WSAENOTSOCK : 0);
        g_ahead.made = GetTickCount64();
        int making = AHEAD_MAKING;
        if (!g_ahead.state.compare_exchange_strong(making, AHEAD_MADE, std::memory_order_acq_rel)) {
            CloseAheadSocket();
            g_ahead.state.store(AHEAD_NONE, std::memory_order_release);
        }
        SetEvent(g_ahead.done);
    }
}

// A name lookup on a worker thread; whoever lets go last frees it.
struct Lookup {
    std::atomic<int> refs{2};
    HANDLE done = nullptr;
    std::string name;
    int error = 0;
    std::string canonical;
    std::vector<in_addr> addrs;

    void Release()
    {
        if (refs.fetch_sub(1) == 1) {
            CloseHandle(done);
            delete this;
        }
    }
};

int Resolve(const std::string& name, int flags, std::string& canonical, std::vector<in_addr>& addrs)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_CANONNAME;
    addrinfo* result = nullptr;
    int error = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (error != 0) {
        if (error == WSAHOST_NOT_FOUND || error == WSATRY_AGAIN || error == WSANO_RECOVERY || error == WSANO_DATA)
            return error;
        return error == EAI_MEMORY ? WSAENOBUFS : WSANO_RECOVERY;
    }
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        if (canonical.empty() && a->ai_canonname)
            canonical = a->ai_canonname;
        in_addr addr = ((const sockaddr_in*)a->ai_addr)->sin_addr;
        bool seen = false;
        for (const in_addr& known : addrs)
            seen = seen || known.s_addr == addr.s_addr;
        if (!seen)
            addrs.push_back(addr);
    }
    freeaddrinfo(result);
    if (addrs.empty())
        return WSANO_DATA;
    if (canonical.empty())
        canonical = name;
    return 0;
}

DWORD WINAPI LookupThread(void* param)
{
    Lookup* l = (Lookup*)param;
    l->error = Resolve(l->name, 0, l->canonical, l->addrs);
    SetEvent(l->done);
    l->Release();
    return 0;
}

hostent* StoreHost(const std::string& name, const std::vector<in_addr>& addrs)
{
    if (!t.host)
        t.host = new HostStore;
    HostStore& h = *t.host;
    h.name = name;
    h.addrs = addrs;
    h.addrList.clear();
    for (in_addr& a : h.addrs)
        h.addrList.push_back((char*)&a);
    h.addrList.push_back(nullptr);
    h.entry.h_name = &h.name[0];
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = AF_INET;
    h.entry.h_length = 4;
    h.entry.h_addr_list = h.addrList.data();
    return &h.entry;
}

// What a caller gets back as the previous hook while none is set: one
// message, as the 1.1 default hook did; setting it again restores the pump.
BOOL WINAPI DefaultHook()
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return FALSE;
    if (msg.message == WM_QUIT) {
        t.quitSeen = true;
        t.quitCode = (int)msg.wParam;
        return FALSE;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return TRUE;
}

} // namespace

extern "C" {

int ws11_WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (!data)
        return WSAEFAULT;
    if (t.blocking)
        return WSAEINPROGRESS;
    std::memset(data, 0, sizeof *data);
    data->wVersion = MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    std::strcpy(data->szDescription, "Windows Sockets 1.1 blocking layer");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    if (LOBYTE(versionRequested) < 1 || (LOBYTE(versionRequested) == 1 && HIBYTE(versionRequested) < 1))
        return WSAVERNOTSUPPORTED;
    WSADATA real;
    return WSAStartup(MAKEWORD(2, 2), &real);
}

int ws11_WSACleanup(void)
{
    if (t.blocking)
        return Fail(WSAEINPROGRESS);
    ws11_dropAhead();
    // A connect still under way ends soon on its own; it is not waited for long.
    for (int i = 0; i < 20 && g_ahead.state.load(std::memory_order_acquire) == AHEAD_DISCARD; ++i)
        WaitForSingleObject(g_ahead.done, 100);
    if (g_ahead.thread && !g_ahead.idle.exchange(true)) {
        ResetEvent(g_ahead.done);
        SetEvent(g_ahead.start);
        WaitForSingleObject(g_ahead.done, 2000);
    }
    return WSACleanup();
}

int ws11_WSAGetLastError(void)
{
    return WSAGetLastError();
}

void ws11_WSASetLastError(int error)
{
    WSASetLastError(error);
}

BOOL ws11_WSAIsBlocking(void)
{
    return t.blocking;
}

int ws11_WSACancelBlockingCall(void)
{
    if (!t.blocking)
        return Fail(WSAEINVAL);
    t.cancelled = true;
    return 0;
}

FARPROC ws11_WSASetBlockingHook(FARPROC hook)
{
    if (t.blocking) {
        WSASetLastError(WSAEINPROGRESS);
        return nullptr;
    }
    if (!hook) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    FARPROC previous = t.hook ? t.hook : (FARPROC)(void (*)())DefaultHook;
    // The default hook stands for the layer's own pump.
    t.hook = hook == (FARPROC)(void (*)())DefaultHook ? nullptr : hook;
    return previous;
}

int ws11_WSAUnhookBlockingHook(void)
{
    if (t.blocking)
        return Fail(WSAEINPROGRESS);
    t.hook = nullptr;
    return 0;
}

DWORD ws11_SetTimeout(DWORD ms)
{
    return g_timeout.exchange(ms ? ms : kDefaultTimeout);
}

DWORD ws11_GetTimeout(void)
{
    return g_timeout.load();
}

SOCKET ws11_socket(int af, int type, int protocol)
{
    if (t.blocking) {
        WSASetLastError(WSAEINPROGRESS);
        return INVALID_SOCKET;
    }
    SOCKET s = ::socket(af, type, protocol);
    if (s == INVALID_SOCKET)
        return s;
    if (!Attach(s)) {
        int error = WSAGetLastError();
        ::closesocket(s);
        WSASetLastError(error);
        return INVALID_SOCKET;
    }
    return s;
}

int ws11_closesocket(SOCKET s)
{
    if (t.blocking)
        return Fail(WSAEINPROGRESS);
    Forget(s);
    return ::closesocket(s);
}

int ws11_connect(SOCKET s, const sockaddr* name, int namelen)
{
    Call call;
    if (!call.ok)
        return SOCKET_ERROR;
    Conn* c = Attach(s);
    if (!c)
        return SOCKET_ERROR;
    if (::connect(s, name, namelen) == 0)
        return 0;
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK || c->nonblocking)
        return Fail(error);
    ULONGLONG deadline = Deadline();
    for (;;) {
        WSANETWORKEVENTS events{};
        if ((error = WaitSocket(c, deadline, &events)) != 0)
            return Fail(error);
        if (events.lNetworkEvents & FD_CONNECT) {
            error = events.iErrorCode[FD_CONNECT_BIT];
            if (error)
                return Fail(error);
            // Nothing was read yet: the peer's first bytes will signal the event.
            c->readArmed = !(events.lNetworkEvents & FD_READ);
            return 0;
        }
    }
}

int ws11_openAhead(const sockaddr* name, int namelen)
{
    return ws11_openAheadSending(name, namelen, nullptr, 0);
}

int ws11_openAheadSending(const sockaddr* name, int namelen, const char* first, int length)
{
    if (!name || namelen <= 0 || namelen > (int)sizeof(sockaddr_storage) || length < 0 || (length && !first))
        return Fail(WSAEFAULT);
    int state = g_ahead.state.load(std::memory_order_acquire);
    if (state == AHEAD_MAKING || state == AHEAD_DISCARD)
        return Fail(WSAEALREADY);
    if (state == AHEAD_MADE) {
        // One made to this address is the one wanted.
        if (g_ahead.length == namelen && std::memcmp(&g_ahead.address, name, (size_t)namelen) == 0 &&
            g_ahead.s != INVALID_SOCKET && !g_ahead.firstSent && length == 0)
            return 0;
        ws11_dropAhead();
    }
    if (!g_ahead.thread) {
        if (!g_ahead.start)
            g_ahead.start = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!g_ahead.done)
            g_ahead.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (g_ahead.start && g_ahead.done)
            g_ahead.thread = CreateThread(nullptr, 64 * 1024, AheadThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                          nullptr);
        if (!g_ahead.thread)
            return Fail(WSAENOBUFS);
    }
    std::memcpy(&g_ahead.address, name, (size_t)namelen);
    g_ahead.length = namelen;
    try {
        g_ahead.first.assign(first ? first : "", (size_t)length);
    } catch (...) {
        return Fail(WSAENOBUFS);
    }
    g_ahead.firstSent = false;
    g_ahead.idle.store(false);
    g_ahead.s = INVALID_SOCKET;
    g_ahead.error = 0;
    g_ahead.state.store(AHEAD_MAKING, std::memory_order_release);
    SetEvent(g_ahead.start);
    return 0;
}

SOCKET ws11_takeAhead(const sockaddr* name, int namelen, DWORD maxAgeMs)
{
    return ws11_takeAheadSent(name, namelen, maxAgeMs, nullptr, 0, nullptr);
}

SOCKET ws11_takeAheadSent(const sockaddr* name, int namelen, DWORD maxAgeMs, const char* first, int length, int* sent)
{
    if (sent)
        *sent = 0;
    Call call;
    if (!call.ok)
        return INVALID_SOCKET;
    WSASetLastError(0);
    int state = g_ahead.state.load(std::memory_order_acquire);
    if (state == AHEAD_NONE || state == AHEAD_DISCARD)
        return INVALID_SOCKET;
    if (!name || g_ahead.length != namelen || std::memcmp(&g_ahead.address, name, (size_t)namelen) != 0) {
        ws11_dropAhead();
        WSASetLastError(0);
        return INVALID_SOCKET;
    }
    ULONGLONG deadline = Deadline();
    while (g_ahead.state.load(std::memory_order_acquire) == AHEAD_MAKING) {
        if (int error = WaitFor(g_ahead.done, deadline)) {
            // Cancelled or too slow: the connection is closed once made.
            ws11_dropAhead();
            WSASetLastError(error);
            return INVALID_SOCKET;
        }
    }
    // A handler run meanwhile may have dropped it.
    if (g_ahead.state.load(std::memory_order_acquire) != AHEAD_MADE) {
        WSASetLastError(0);
        return INVALID_SOCKET;
    }
    SOCKET s = g_ahead.s;
    // One that carries a request serves that request only.
    const bool sameFirst = !g_ahead.firstSent || (sent && length >= 0 && (size_t)length == g_ahead.first.size() &&
                                                  std::memcmp(g_ahead.first.data(), first, (size_t)length) == 0);
    const bool fresh = s != INVALID_SOCKET && sameFirst && GetTickCount64() - g_ahead.made <= maxAgeMs;
    if (fresh && sent)
        *sent = g_ahead.firstSent ? 1 : 0;
    if (!fresh)
        CloseAheadSocket();
    g_ahead.s = INVALID_SOCKET;
    g_ahead.state.store(AHEAD_NONE, std::memory_order_release);
    WSASetLastError(0);
    return fresh ? s : INVALID_SOCKET;
}

void ws11_dropAhead(void)
{
    int state = AHEAD_MAKING;
    // Under way: the thread closes it once made.
    if (g_ahead.state.compare_exchange_strong(state, AHEAD_DISCARD, std::memory_order_acq_rel))
        return;
    if (state == AHEAD_MADE) {
        CloseAheadSocket();
        g_ahead.state.store(AHEAD_NONE, std::memory_order_release);
    }
}

SOCKET ws11_accept(SOCKET s, sockaddr* addr, int* addrlen)
{
    Call call;
    if (!call.ok)
        return INVALID_SOCKET;
    Conn* c = Attach(s);
    if (!c)
        return INVALID_SOCKET;
    ULONGLONG deadline = Deadline();
    for (;;) {
        SOCKET n = ::accept(s, addr, addrlen);
        if (n != INVALID_SOCKET) {
            Conn* nc = Attach(n);
            if (!nc) {
                int error = WSAGetLastError();
                ::closesocket(n);
                Fail(error);
                return INVALID_SOCKET;
            }
            nc->nonblocking = c->nonblocking;
            return n;
        }
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK || c->nonblocking
            || (error = WaitSocket(c, deadline, nullptr)) != 0) {
            Fail(error);
            return INVALID_SOCKET;
        }
    }
}

int ws11_send(SOCKET s, const char* buf, int len, int flags)
{
    Call call;
    if (!call.ok)
        return SOCKET_ERROR;
    Conn* c = Attach(s);
    if (!c)
        return SOCKET_ERROR;
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    int done = 0;
    ULONGLONG deadline = Deadline();
    while (done < len) {
        int n = ::send(s, buf + done, len - done, flags);
        if (n > 0) {
            done += n;
            deadline = Deadline();
            if (done < len && !PumpSometimes())
                return Fail(WSAEINTR);
            continue;
        }
        int error = n == 0 ? WSAEWOULDBLOCK : WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
            return Fail(error);
        if (c->nonblocking)
            return done ? done : Fail(error);
        if ((error = WaitSocket(c, deadline, nullptr)) != 0)
            return Fail(error);
    }
    return len;
}

int ws11_recv(SOCKET s, char* buf, int len, int flags)
{
    Call call;
    if (!call.ok)
        return SOCKET_ERROR;
    Conn* c = Attach(s);
    if (!c)
        return SOCKET_ERROR;
    if (len < 0 || (len > 0 && !buf))
        return Fail(WSAEFAULT);
    bool peek = (flags & MSG_PEEK) != 0;
    if (flags & MSG_OOB)
        return RecvDirect(c, buf, len, flags);
    if (c->Held() > 0)
        return Serve(c, buf, len, peek);
    if (len == 0)
        return 0;
    if (len >= kDirectRead && !peek)
        return RecvDirect(c, buf, len, flags);
    if (!Reserve(c))
        return Fail(WSAENOBUFS);
    ULONGLONG deadline = Deadline();
    if (int error = WaitArmed(c, deadline))
        return Fail(error);
    for (;;) {
        int n = ::recv(s, c->buf, c->size, flags & ~MSG_PEEK);
        if (n > 0) {
            c->pos = 0;
            c->end = n;
            c->filled = n == c->size;
            c->readArmed = !c->filled && !(flags & MSG_PEEK);
            // Data read before a cancel stays held for the next call.
            if (!PumpSometimes())
                return Fail(WSAEINTR);
            return Serve(c, buf, len, peek);
        }
        if (n == 0)
            return Ended(c);
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK || c->nonblocking)
            return Fail(error);
        if ((error = WaitSocket(c, deadline, nullptr)) != 0)
            return Fail(error);
    }
}

int ws11_ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    if (t.blocking)
        return Fail(WSAEINPROGRESS);
    if (!argp)
        return Fail(WSAEFAULT);
    Conn* c = Attach(s);
    if (!c)
        return SOCKET_ERROR;
    if (cmd == (long)FIONBIO) {
        c->nonblocking = *argp != 0;
        return 0;
    }
    if (cmd == (long)FIONREAD) {
        u_long waiting = 0;
        if (::ioctlsocket(s, FIONREAD, &waiting) != 0)
            return SOCKET_ERROR;
        *argp = waiting + (u_long)c->Held();
        return 0;
    }
    return ::ioctlsocket(s, cmd, argp);
}

int ws11_select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    Call call;
    if (!call.ok)
        return SOCKET_ERROR;
    fd_set* sets[3] = {readfds, writefds, exceptfds};
    fd_set wanted[3];
    std::vector<HANDLE> events;
    std::vector<SOCKET> owners;
    for (int i = 0; i < 3; ++i) {
        FD_ZERO(&wanted[i]);
        if (!sets[i])
            continue;
        wanted[i] = *sets[i];
        for (u_int k = 0; k < wanted[i].fd_count; ++k) {
            Conn* c = Attach(wanted[i].fd_array[k]);
            if (!c)
                return SOCKET_ERROR;
            bool known = false;
            for (HANDLE e : events)
                known = known || e == c->event;
            if (!known && events.size() < MAXIMUM_WAIT_OBJECTS - 1) {
                events.push_back(c->event);
                owners.push_back(c->s);
            }
        }
    }
    bool bounded = timeout != nullptr;
    ULONGLONG deadline = bounded ? GetTickCount64() + (ULONGLONG)timeout->tv_sec * 1000 + timeout->tv_usec / 1000
                                 : Deadline();
    for (;;) {
        fd_set found[3];
        fd_set held;
        FD_ZERO(&held);
        for (u_int k = 0; k < wanted[0].fd_count; ++k) {
            Conn* c = Find(wanted[0].fd_array[k]);
            if (c && c->Held() > 0)
                FD_SET(c->s, &held);
        }
        for (int i = 0; i < 3; ++i)
            found[i] = wanted[i];
        timeval zero{0, 0};
        int n = 0;
        if (wanted[0].fd_count + wanted[1].fd_count + wanted[2].fd_count > 0) {
            n = ::select(nfds, sets[0] ? &found[0] : nullptr, sets[1] ? &found[1] : nullptr,
                         sets[2] ? &found[2] : nullptr, &zero);
            if (n == SOCKET_ERROR)
                return SOCKET_ERROR;
        }
        for (u_int k = 0; k < held.fd_count; ++k) {
            if (!FD_ISSET(held.fd_array[k], &found[0])) {
                FD_SET(held.fd_array[k], &found[0]);
                ++n;
            }
        }
        ULONGLONG now = GetTickCount64();
        if (n > 0 || (bounded && now >= deadline)) {
            for (int i = 0; i < 3; ++i)
                if (sets[i])
                    *sets[i] = found[i];
            return n;
        }
        if (now >= deadline)
            return Fail(WSAETIMEDOUT);
        if (!Pump())
            return Fail(WSAEINTR);
        now = GetTickCount64();
        DWORD wait = now >= deadline ? 0 : (DWORD)(deadline - now);
        // More sockets than one wait can watch: look again every few ms.
        bool partial = wanted[0].fd_count + wanted[1].fd_count + wanted[2].fd_count > events.size();
        if (partial && wait > 10)
            wait = 10;
        DWORD r = MsgWaitForMultipleObjectsEx((DWORD)events.size(), events.data(), wait, QS_ALLINPUT,
                                              t.hook ? 0 : MWMO_INPUTAVAILABLE);
        if (r < WAIT_OBJECT_0 + events.size()) {
            // The wait took the signal of the one it names (the events reset themselves).
            for (size_t k = 0; k < events.size(); ++k)
                if (k == r - WAIT_OBJECT_0 || WaitForSingleObject(events[k], 0) == WAIT_OBJECT_0)
                    if (Conn* c = Find(owners[k]))
                        TakeEvents(c, nullptr);
        }
    }
}

hostent* ws11_gethostbyname(const char* name)
{
    Call call;
    if (!call.ok)
        return nullptr;
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    std::string canonical;
    std::vector<in_addr> addrs;
    // A dotted address needs no lookup and no thread.
    if (Resolve(name, AI_NUMERICHOST, canonical, addrs) == 0)
        return StoreHost(name, addrs);
    Lookup* l = new (std::nothrow) Lookup;
    if (!l) {
        WSASetLastError(WSAENOBUFS);
        return nullptr;
    }
    l->name = name;
    l->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = l->done ? CreateThread(nullptr, 0, LookupThread, l, 0, nullptr) : nullptr;
    if (!thread) {
        if (l->done)
            CloseHandle(l->done);
        delete l;
        WSASetLastError(WSAENOBUFS);
        return nullptr;
    }
    CloseHandle(thread);
    int error = WaitFor(l->done, Deadline());
    hostent* result = nullptr;
    if (!error) {
        error = l->error;
        if (!error)
            result = StoreHost(l->canonical, l->addrs);
    }
    l->Release();
    if (!result)
        WSASetLastError(error);
    return result;
}

} // extern "C"
