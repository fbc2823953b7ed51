// The HTTP client: the load routine of "http", the request it writes, and
// the HTTPStreamer that reads the status line of the reply.
#pragma once
#include "format.h"
#include "loadmgr.h"

#include <string>

// What the client needs of the user's settings and the view; an empty slot
// means none.
struct HttpHooks {
    LPCSTR (*emailAddress)();      // the user's e-mail address
    LPCSTR (*referringAddress)();  // the page the link came from
};
void Http_setHooks(const HttpHooks* hooks);  // null: every slot empty

// The content type of the next POST body.
extern std::string postContentType;

enum : int16_t {
    HTTP_EMPTY_ADDRESS = -15,
    HTTP_NO_CONVERSION = -17,
    HTTP_NOT_FOUND = -23,
    HTTP_BAD_ADDRESS = -10,  // an address with a line break in it
};

int16_t Http_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                  LPCSTR forcedName);
// 0 with the whole request in `request`; -14 after a cancelled prompt or
// dialog, HTTP_BAD_ADDRESS when the address carries a CR, LF or control byte.
int Http_composeRequest(std::string& request, LPCSTR address, std::string& charge, int sinkFlag);
// The address the next load will most likely ask for (the next inline
// picture), or null. While the next request to the same server waits for
// its reply, a connection for that one is opened ahead; it is used by the
// next load to that server, or closed. Null also closes it.
void Http_expectNext(LPCSTR address);
Stream* HTTPStreamer_new(Presentation* presentation, Anchor* anchor, Stream* sink);
