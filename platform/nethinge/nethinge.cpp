// NETHINGE.DLL on the Windows Sockets 1.1 blocking layer: every socket is held
// by the layer (which buffers what arrives), kept non-blocking for reads, and
// made to wait, with the task's messages dispatched, only by COMMOPEN,
// COMMWAITFORDATA and the writes. The layer ends a wait with WSAEINTR when it
// takes WM_QUIT (and posts it again): from then on every call returns
// COMM_QUITTING.
#include "nethinge.h"
#include "ws11.h"

#include <cstring>

namespace {

// Offers connections through small integer handles, which are indexes into g_slots and run from 0
// to 63, so 0 is a valid one. COMMINITIAL must succeed before COMMOPEN or COMMLISTEN hands out a
// handle; COMMWAITFORDATA then waits, COMMREAD takes what has arrived, the write calls send, and
// COMMCLOSE frees the slot. codeOf turns errors of the layer into COMM codes and sets g_quitting
// when a wait was interrupted, which the opening, reading and writing calls test first.
constexpr int kHandles = 64;
// Longest single wait COMMWAITFORDATA accepts, in seconds.
constexpr DWORD kLongestWait = 24 * 60 * 60;

// A listening slot cannot be read or written. COMMALLOWNEWSERVER turns it into a data connection
// under the same handle.
struct Slot {
    bool used = false;
    bool listening = false;
    SOCKET s = INVALID_SOCKET;
};

Slot g_slots[kHandles];
bool g_ready;
// Set in codeOf and not cleared again, so an interrupted wait ends network work for the rest of
// the run.
bool g_quitting;

// The order is fixed by the code numbers: code -1 takes entry 0 and code -16 takes entry 15. A new
// code needs its text at the matching place.
const char* const kTexts[16] = {
    "The network operation failed",
    "The network layer is not ready",
    "No such connection",
    "Unknown host",
    "No sockets available",
    "The connection was refused",
    "The network or the host cannot be reached",
    "The local port is in use",
    "Cannot wait for connections",
    "The network operation timed out",
    "The data could not be sent",
    "No data has arrived yet",
    "The data could not be read",
    "The connection was closed by the other side",
    "The connection was reset by the other side",
    "The application is ending",
};

// The layer's error as one of our codes.
int codeOf(int error)
{
    // Several layer errors share one code, so the caller learns the kind of failure but not its
    // exact cause.
    switch (error) {
    // Besides translating, this case records the end of the program, so some callers use codeOf
    // just for that effect.
    case WSAEINTR: g_quitting = true; return COMM_QUITTING;
    case WSAETIMEDOUT: return COMM_TIMEOUT;
    case WSAECONNREFUSED: return COMM_REFUSED;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN: return COMM_UNREACHABLE;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET: return COMM_RESET;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSANO_RECOVERY:
    case WSATRY_AGAIN: return COMM_UNKNOWNHOST;
    case WSAEMFILE:
    case WSAENOBUFS: return COMM_NOSOCKETS;
    case WSAEADDRINUSE: return COMM_BINDFAILED;
    default: return COMM_FAILURE;
    }
}

// Gives null for a number outside the table and for a slot not in use, so callers need a single
// test for both.
Slot* slotOf(int handle)
{
    if (handle < 0 || handle >= kHandles || !g_slots[handle].used)
        return nullptr;
    return &g_slots[handle];
}

// The lowest free index wins, so the number of a closed handle soon stands for another connection
// and must not be kept by the caller.
int freeSlot()
{
    for (int i = 0; i < kHandles; ++i)
        if (!g_slots[i].used)
            return i;
    return -1;
}

void setNonBlocking(SOCKET s, bool on)
{
    u_long value = on ? 1 : 0;
    ws11_ioctlsocket(s, FIONBIO, &value);
}

// Both new connections and listeners enter the table here, which is what makes the sockets in it
// non-blocking between calls.
int take(int index, SOCKET s, bool listening)
{
    setNonBlocking(s, true);
    g_slots[index] = Slot{true, listening, s};
    return index;
}

// Writes address on success and code on failure, never both. With dotted set, the host is first
// read as a numeric address, and when that fails it is still looked up as a name.
bool resolve(LPCSTR host, int dotted, in_addr& address, int& code)
{
    if (dotted) {
        address.s_addr = inet_addr(host);
        if (address.s_addr != INADDR_NONE)
            return true;
    }
    hostent* entry = ws11_gethostbyname(host);
    // The copy below takes exactly 4 bytes, so an entry of another family or length is treated
    // like an unknown host.
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0]) {
        code = entry ? COMM_UNKNOWNHOST : codeOf(ws11_WSAGetLastError());
        return false;
    }
    std::memcpy(&address, entry->h_addr_list[0], 4);
    return true;
}

// Sends the whole block, waiting (and pumping) as long as the layer allows.
int writeAll(Slot* slot, LPCSTR data, int length, int flags)
{
    // A null pointer is accepted with a length of 0, where there is nothing to read from it.
    if (length < 0 || (length > 0 && !data))
        return COMM_FAILURE;
    // The socket is switched to blocking for this one send, so that the layer waits for room
    // instead of answering WSAEWOULDBLOCK.
    setNonBlocking(slot->s, false);
    int sent = ws11_send(slot->s, data, length, flags);
    // The error is fetched before the socket is switched back, because that call may overwrite the
    // layer's last error.
    int error = sent == SOCKET_ERROR ? ws11_WSAGetLastError() : 0;
    setNonBlocking(slot->s, true);
    // Interruption and timeout keep their own codes. Other errors, a reset among them, are
    // reported as COMM_WRITEFAILED.
    if (sent == SOCKET_ERROR)
        return error == WSAEINTR ? codeOf(error) : error == WSAETIMEDOUT ? COMM_TIMEOUT : COMM_WRITEFAILED;
    return sent;
}

} // namespace

// Repeated calls do not start the layer again. After a failed start g_ready stays false, so a
// later call tries once more.
int WINAPI COMMINITIAL(void)
{
    if (!g_ready) {
        WSADATA data;
        g_ready = ws11_WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    return g_ready ? 1 : 0;
}

int WINAPI COMMOPEN(LPCSTR host, int dotted, int port, int reserved, WORD* out1, WORD* out2)
{
    if (g_quitting)
        return COMM_QUITTING;
    if (!g_ready)
        return COMM_NOTREADY;
    if (!host || !*host || port <= 0 || port > 65535)
        return COMM_FAILURE;
    int code = COMM_FAILURE;
    in_addr address{};
    // The name is resolved before a socket exists, so a failure here leaves nothing to close.
    if (!resolve(host, dotted, address, code))
        return code;
    int index = freeSlot();
    if (index < 0)
        return COMM_NOSOCKETS;
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return COMM_NOSOCKETS;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons((u_short)port);
    peer.sin_addr = address;
    // The socket is still in blocking mode, so the layer waits here until the connection stands or
    // fails; take makes it non-blocking afterwards.
    if (ws11_connect(s, (sockaddr*)&peer, sizeof peer) != 0) {
        // The error must be read before closesocket, which could replace it.
        code = codeOf(ws11_WSAGetLastError());
        ws11_closesocket(s);
        return code;
    }
    if (out1)
        *out1 = 0;
    // The handle is given twice, here and as the return value.
    if (out2)
        *out2 = (WORD)index;
    return take(index, s, false);
}

int WINAPI COMMWAITFORDATA(int handle, DWORD seconds)
{
    // Nonzero sends the caller on to COMMREAD, which tells why.
    if (g_quitting)
        return 1;
    Slot* slot = slotOf(handle);
    // A bad or listening handle answers 0, the same as a wait that ran out.
    if (!slot || slot->listening)
        return 0;
    // Bytes the layer holds, or a closed connection, answer at once.
    char byte;
    // MSG_PEEK leaves the byte in place for COMMREAD. A result of 0 means the other side has
    // closed, and an error other than WSAEWOULDBLOCK will show up in the read as well, so just
    // WSAEWOULDBLOCK is worth waiting for.
    int n = ws11_recv(slot->s, &byte, 1, MSG_PEEK);
    if (n >= 0 || ws11_WSAGetLastError() != WSAEWOULDBLOCK)
        return 1;
    fd_set readable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&failed);
    FD_SET(slot->s, &readable);
    FD_SET(slot->s, &failed);
    // The limit is 86,400 seconds, so a request for 100,000 waits one day. It also keeps a large
    // DWORD from turning negative in the signed field.
    timeval wait{(long)(seconds < kLongestWait ? seconds : kLongestWait), 0};
    int ready = ws11_select(0, &readable, nullptr, &failed, &wait);
    if (ready == SOCKET_ERROR) {
        // The returned code is dropped; the call is there to set g_quitting, so that the following
        // COMMREAD reports COMM_QUITTING.
        codeOf(ws11_WSAGetLastError());
        return 1;
    }
    return ready > 0 ? 1 : 0;
}

// A positive result is the number of bytes read, without a terminating zero added. 0 means nothing
// has arrived yet, so the end of the connection needs its own code, COMM_CLOSED.
int WINAPI COMMREAD(int handle, LPSTR buffer, int maximum)
{
    if (g_quitting)
        return COMM_QUITTING;
    Slot* slot = slotOf(handle);
    if (!slot || slot->listening)
        return COMM_BADHANDLE;
    if (maximum <= 0 || !buffer)
        return 0;
    int n = ws11_recv(slot->s, buffer, maximum, 0);
    if (n > 0)
        return n;
    if (n == 0)
        return COMM_CLOSED;
    int error = ws11_WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return 0;
    int code = codeOf(error);
    // Reset and quitting pass through because a caller can act on them; the remaining errors
    // become COMM_READFAILED.
    return code == COMM_RESET || code == COMM_QUITTING ? code : COMM_READFAILED;
}

// Answers yes or no, not a count: 37 waiting bytes give 1. A failed query also gives 0, so an
// error on the connection has to be learned from COMMREAD.
int WINAPI COMMCHARSPRESENT(int handle)
{
    Slot* slot = slotOf(handle);
    if (!slot || slot->listening || g_quitting)
        return 0;
    u_long waiting = 0;
    return ws11_ioctlsocket(slot->s, FIONREAD, &waiting) == 0 && waiting > 0 ? 1 : 0;
}

int WINAPI COMMWRITEBLOCK(int handle, LPCSTR data, int length)
{
    if (g_quitting)
        return COMM_QUITTING;
    Slot* slot = slotOf(handle);
    if (!slot || slot->listening)
        return COMM_BADHANDLE;
    return writeAll(slot, data, length, 0);
}

int WINAPI COMMWRITEEX(int handle, LPCSTR data, int length, WORD* flags)
{
    if (g_quitting)
        return COMM_QUITTING;
    Slot* slot = slotOf(handle);
    if (!slot || slot->listening)
        return COMM_BADHANDLE;
    // The flags are read and not written back. A null pointer means ordinary data, and the urgent
    // bit sends the block out of band.
    return writeAll(slot, data, length, flags && (*flags & COMM_FLAG_URGENT) ? MSG_OOB : 0);
}

// g_quitting is not tested here, so connections can still be released while the program ends.
int WINAPI COMMCLOSE(int handle)
{
    Slot* slot = slotOf(handle);
    if (!slot)
        return COMM_BADHANDLE;
    ws11_closesocket(slot->s);
    *slot = Slot{};
    return 0;
}

LPCSTR WINAPI COMMGETERRORMESSAGESTRING(int code)
{
    // Codes outside -1 to -16 have no text, so 0 and positive results such as byte counts give
    // null.
    if (code > -1 || code < -16)
        return nullptr;
    return kTexts[-code - 1];
}

int WINAPI COMMGETMYIP(BYTE* address, int handle)
{
    Slot* slot = slotOf(handle);
    if (!slot || !address)
        return COMM_BADHANDLE;
    sockaddr_in own{};
    int size = sizeof own;
    if (getsockname(slot->s, (sockaddr*)&own, &size) != 0 || own.sin_family != AF_INET)
        return COMM_FAILURE;
    std::memcpy(address, &own.sin_addr, 4);
    return 0;
}

int WINAPI COMMLISTEN(int port, WORD* out)
{
    if (g_quitting)
        return COMM_QUITTING;
    if (!g_ready)
        return COMM_NOTREADY;
    // Port 0 is allowed here, unlike in COMMOPEN, and lets the system choose a free port.
    if (port < 0 || port > 65535)
        return COMM_BINDFAILED;
    int index = freeSlot();
    if (index < 0)
        return COMM_NOSOCKETS;
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return COMM_NOSOCKETS;
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_port = htons((u_short)port);
    own.sin_addr.s_addr = htonl(INADDR_ANY);
    int size = sizeof own;
    if (bind(s, (sockaddr*)&own, sizeof own) != 0) {
        ws11_closesocket(s);
        return COMM_BINDFAILED;
    }
    // Asking for the socket's name after the bind puts the real port into own, which matters when
    // port was 0. The queue is 1 long, as a listener serves a single connection.
    if (listen(s, 1) != 0 || getsockname(s, (sockaddr*)&own, &size) != 0) {
        ws11_closesocket(s);
        return COMM_LISTENFAILED;
    }
    if (out)
        *out = ntohs(own.sin_port);
    return take(index, s, true);
}

// Meant to be called repeatedly: 0 means nobody has connected yet, 1 that the handle is now a data
// connection, and other values are error codes.
int WINAPI COMMALLOWNEWSERVER(int handle)
{
    if (g_quitting)
        return COMM_QUITTING;
    Slot* slot = slotOf(handle);
    if (!slot)
        return COMM_BADHANDLE;
    if (!slot->listening)
        return 1;  // accepted before
    // The listener is non-blocking since take, so this returns at once with WSAEWOULDBLOCK when
    // nobody is waiting.
    SOCKET data = ws11_accept(slot->s, nullptr, nullptr);
    if (data == INVALID_SOCKET) {
        int error = ws11_WSAGetLastError();
        return error == WSAEWOULDBLOCK ? 0 : codeOf(error);
    }
    // The listening handle becomes the data connection; nobody else may connect.
    ws11_closesocket(slot->s);
    // The same index is filled again, so the number the caller got from COMMLISTEN stays valid for
    // reading and writing.
    take(handle, data, false);
    return 1;
}

int WINAPI COMMALLOWEVENT(int handle)
{
    return slotOf(handle) ? 0 : COMM_BADHANDLE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Thread notices are not used. The layer is started in COMMINITIAL instead of here, because
    // Winsock must not be started from within DllMain.
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
