// Splitting an address into its parts and resolving it against a base.
#pragma once
#include <windows.h>

enum : int {
    URL_ACCESS = 16,
    URL_HOST = 8,
    URL_PATH = 4,
    URL_ANCHOR = 2,
    URL_PUNCTUATION = 1,
    URL_ALL = 31,                // the whole absolute address
    URL_DOCUMENT = 29,           // the address without its anchor
};

// The wanted parts of `address` resolved against `related` (either may be
// empty or null), as a new winmem block the caller frees; null when no memory.
char* Url_parse(LPCSTR address, LPCSTR related, int wanted);
