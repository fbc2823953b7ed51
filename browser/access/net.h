// TCP services of the protocol modules: host addresses with a one-entry
// host cache, the failure status of a socket call, the local host name and
// the shared input reader.
#pragma once
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"

#include <cstdint>

enum {
    NET_HOST_NOT_FOUND = -16,
    // One read of the shared reader and one block of the copy loop. Under
    // Wine every socket call costs a round trip to its server, and small
    // reads keep the peer's window small: 2 KB blocks held an HTTP fetch to
    // half of what a plain recv gets, 256 KB ones to a quarter, 1 MB ones
    // reach three quarters and more.
    NET_READ_SIZE = 1 << 20,
    NET_HOST_LENGTH = 255,  // longest text Net_parseInetAddress takes
};

// What the services need outside this module; an empty slot uses the
// socket layer (lookups) or does nothing (the view is not loading).
struct NetHooks {
    struct hostent* (*gethostbyname)(const char* name);
    int (*viewLoading)();  // 1 while the view loads: progress texts are shown
};
void Net_setHooks(const NetHooks* hooks);

// "host" or "host:port" into `address`, whose family and default port the
// caller set. 0, or NET_HOST_NOT_FOUND.
int16_t Net_parseInetAddress(struct sockaddr_in* address, LPCSTR text);
// The static entry of the host (one address), null when it cannot be found.
struct hostent* Net_lookupHost(LPCSTR name);
LPCSTR Net_localHostName();
int Net_reportFailure(LPCSTR call);

// The shared reader. Binding another handle keeps the bytes read ahead from
// the one before, and binding that one again gives them back; a handle that
// is closed must be forgotten. A handle below FORMAT_HANDLE_SOCKET (or any,
// with `isFile`) is a file, else a socket number + 10.
void Net_bindInput(int handle);
void Net_bindInputAs(int handle, int isFile);
void Net_forgetInput(int handle);
// The next byte 0..255 (carriage returns skipped), -1 at the end or after a
// failed read. With `progress` a status text is made every 256 bytes.
int Net_getCharacter(int progress);
// The bytes read ahead, else one read of at most NET_READ_SIZE: the count
// (with *data at them), 0 at the end, or a negated socket error.
int Net_readBlock(const char** data);
// Frees the buffer and every kept byte (exit clean-up).
void Net_freeInput();
