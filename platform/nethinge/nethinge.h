// NETHINGE.DLL: TCP connections as small integer handles for the news reader,
// the FTP command library and the Gopher client, bound by name. Calls that
// wait keep the calling task's messages flowing.
#pragma once
#include <windows.h>

// Results (texts through COMMGETERRORMESSAGESTRING).
#define COMM_FAILURE        -1
#define COMM_NOTREADY       -2   // COMMINITIAL was not called or failed
#define COMM_BADHANDLE      -3
#define COMM_UNKNOWNHOST    -4
#define COMM_NOSOCKETS      -5
#define COMM_REFUSED        -6
#define COMM_UNREACHABLE    -7
#define COMM_BINDFAILED     -8
#define COMM_LISTENFAILED   -9
#define COMM_TIMEOUT        -10
#define COMM_WRITEFAILED    -11
#define COMM_NODATA         -12
#define COMM_READFAILED     -13
#define COMM_CLOSED         -14  // the peer ended the connection
#define COMM_RESET          -15  // the peer reset the connection
#define COMM_QUITTING       -16  // the application is ending: stop

#define COMM_FLAG_URGENT    1

#ifdef __cplusplus
extern "C" {
#endif
int WINAPI COMMINITIAL(void);
int WINAPI COMMOPEN(LPCSTR host, int dotted, int port, int reserved, WORD* out1, WORD* out2);
int WINAPI COMMWAITFORDATA(int handle, DWORD seconds);
int WINAPI COMMREAD(int handle, LPSTR buffer, int maximum);
int WINAPI COMMCHARSPRESENT(int handle);
int WINAPI COMMWRITEBLOCK(int handle, LPCSTR data, int length);
int WINAPI COMMWRITEEX(int handle, LPCSTR data, int length, WORD* flags);
int WINAPI COMMCLOSE(int handle);
LPCSTR WINAPI COMMGETERRORMESSAGESTRING(int code);
int WINAPI COMMGETMYIP(BYTE* address, int handle);
int WINAPI COMMLISTEN(int port, WORD* out);
int WINAPI COMMALLOWNEWSERVER(int handle);
int WINAPI COMMALLOWEVENT(int handle);
#ifdef __cplusplus
}
#endif
