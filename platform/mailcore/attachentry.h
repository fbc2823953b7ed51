// The element of a record's attachment array, as the attachment window's
// ATW_GETLIST makes it (the callers take the type from attachwin.h; the mail
// libraries stand alone and read the same two pointers).
#pragma once

typedef struct tagATTACHENTRY {
    char* path;  // full path
    char* title; // file title
} ATTACHENTRY;
