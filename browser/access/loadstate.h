// State shared by the load manager, the copy loops and the view during one
// load. The copy loops read and fill it; the load manager resets it.
#pragma once
#include <cstdint>

extern int16_t cancelRequested;  // the user's Cancel, tested before every read
extern int16_t inlineImageMark;  // 1 while the view fetches inline images
extern int32_t contentLength;    // of the current reply, 0 when unknown

// The view's transfer state.
struct TransferState {
    int32_t byteCount;
    int16_t imageTransfer;
    char name[256];        // the current file name; the copy loop cuts it to 240
    char statusText[256];  // the last progress text
};
extern TransferState transferState;

void Transfer_setName(const char* name);  // bounded copy into transferState.name
