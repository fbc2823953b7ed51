// The Windows Sockets 1.1 blocking model on top of ws2_32.
//
// Include this in place of winsock.h. It brings in <winsock2.h> for the
// types and the calls that never block (htons, inet_addr, bind, listen,
// getsockname, setsockopt, shutdown ...), which are used as they are. Every
// call that can block, and the 1.1 blocking-hook calls, has a ws11_ twin:
// the plain Winsock names stay the real ws2_32 ones, so nothing is renamed
// behind the compiler's back and both can be linked into one program.
//
// A blocking ws11_ call waits on its (non-blocking) socket and the thread's
// message queue together and dispatches messages meanwhile. A handler may
// call ws11_WSACancelBlockingCall (the call then fails with WSAEINTR); any
// other ws11_ call made while one is pending on the same thread fails at
// once with WSAEINPROGRESS. A WM_QUIT seen while waiting ends the call with
// WSAEINTR and is posted again when the call returns. Every wait ends after
// ws11_GetTimeout() ms without progress with WSAETIMEDOUT. Data already
// waiting is returned without a wait; while data keeps coming, messages are
// still dispatched, at most once per millisecond.
//
// Sockets are made by ws11_socket or ws11_accept (a socket from elsewhere is
// taken over on first use) and must be closed with ws11_closesocket.
#pragma once
#include <winsock2.h>

#ifdef __cplusplus
extern "C" {
#endif

int ws11_WSAStartup(WORD versionRequested, LPWSADATA data); // reports 1.1
int ws11_WSACleanup(void);
int ws11_WSAGetLastError(void);
void ws11_WSASetLastError(int error);

BOOL ws11_WSAIsBlocking(void);
// Ends the calling thread's pending blocking call with WSAEINTR; fails with
// WSAEINVAL when none is pending.
int ws11_WSACancelBlockingCall(void);
// The hook replaces the layer's message pump (PeekMessage, TranslateMessage,
// DispatchMessage); it is called until it returns FALSE before each wait.
// Without one set, the previous hook returned is the default hook; setting
// that again (or unhooking) brings the layer's pump back.
FARPROC ws11_WSASetBlockingHook(FARPROC hook);
int ws11_WSAUnhookBlockingHook(void);

SOCKET ws11_socket(int af, int type, int protocol);
int ws11_connect(SOCKET s, const struct sockaddr* name, int namelen);
SOCKET ws11_accept(SOCKET s, struct sockaddr* addr, int* addrlen);
int ws11_send(SOCKET s, const char* buf, int len, int flags); // all of buf, or an error
int ws11_recv(SOCKET s, char* buf, int len, int flags);
int ws11_closesocket(SOCKET s);
// A NULL timeout waits at most the layer's time-out (then WSAETIMEDOUT).
int ws11_select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout);
// FIONREAD counts bytes the layer holds; FIONBIO makes the ws11_ calls on s
// return WSAEWOULDBLOCK instead of waiting.
int ws11_ioctlsocket(SOCKET s, long cmd, u_long* argp);
// The result lives in storage of the calling thread until its next lookup.
struct hostent* ws11_gethostbyname(const char* name);

// A connection opened ahead, for one wanted next: ws11_openAhead starts a
// TCP connect to `name` on a thread of the layer's own and returns at once
// (0, or an error when none can be started: one is already under way, or
// the thread cannot be had). ws11_takeAhead gives that connection when it
// goes to the same address and was made at most `maxAgeMs` ago, waiting for
// the connect to end (a blocking call: messages are dispatched meanwhile, a
// cancel ends it with WSAEINTR); INVALID_SOCKET otherwise, with error 0 when
// there was none to take, so the caller connects as usual. A connection not
// taken is closed by ws11_dropAhead, by the next ws11_openAhead to another
// address and by ws11_WSACleanup. At most one is open ahead at a time.
int ws11_openAhead(const struct sockaddr* name, int namelen);
SOCKET ws11_takeAhead(const struct sockaddr* name, int namelen, DWORD maxAgeMs);
// The same, with the first `length` bytes (the next request) sent by that
// thread once connected, so that the reply is on its way when the request
// comes: ws11_takeAheadSent gives the connection only to the same bytes
// (*sent 1: they went out) or to one made without any (*sent 0); a
// connection that carries other bytes is closed and not given. A send that
// fails closes the connection ahead: the caller connects as usual.
int ws11_openAheadSending(const struct sockaddr* name, int namelen, const char* first, int length);
SOCKET ws11_takeAheadSent(const struct sockaddr* name, int namelen, DWORD maxAgeMs, const char* first, int length,
                          int* sent);
void ws11_dropAhead(void);

// The layer's upper bound for one wait, in ms (0 restores the default of
// 60 s); returns the previous value.
DWORD ws11_SetTimeout(DWORD ms);
DWORD ws11_GetTimeout(void);

#ifdef __cplusplus
}
#endif
