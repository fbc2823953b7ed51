// State shared by the load manager, the copy loops and the view during one
// load. The copy loops read and fill it; the load manager resets it.
#pragma once
#include <cstdint>

struct FormatAtom;

extern int16_t cancelRequested;  // the user's Cancel, tested before every read
extern int16_t loadActive;       // 1 while a protocol's load routine runs
extern int16_t usingProxy;       // 1 when the last resolution put a proxy in front
extern int16_t inlineImageMark;  // 1 while the view fetches inline images
extern int32_t contentLength;    // of the current reply, 0 when unknown
// The Location of the current reply (a winmem string the MIME parser sets,
// relative or absolute); the load manager empties it before every request.
extern char* redirectAddress;
// Set by a stream that cannot take the data (a write to a full disk) to the
// status the load fails with; the copy loop then ends. Cleared when a
// protocol load and when a copy starts.
extern int16_t transferFailure;
// Set by the MIME parser once the body its Content-Length declares has all
// passed: the copy loop then ends without waiting for the server to close
// (a server may keep the connection open after it). Cleared when a copy starts.
extern int16_t bodyComplete;

// Settings for the next request.
extern FormatAtom* wantedFormat;  // null: "www/present"
extern int16_t requestMethod;     // REQUEST_GET, REQUEST_POST, REQUEST_HEAD
extern char* postData;            // the body of a POST (a winmem string), or null
extern int16_t http10Requests;    // 1 full HTTP/1.0 requests, 0 simple requests
enum { REQUEST_GET = 0, REQUEST_POST = 1, REQUEST_HEAD = 2 };

// The view's transfer state.
struct TransferState {
    int32_t byteCount;
    int16_t imageTransfer;
    char name[256];        // the current file name; the copy loop cuts it to 240
    char statusText[256];  // the last progress text
};
extern TransferState transferState;

void Transfer_setName(const char* name);  // bounded copy into transferState.name
