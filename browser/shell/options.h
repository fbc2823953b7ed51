// The browser's option switches and link colour: one record for the whole
// program, set at start-up from the settings and by the view's commands.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

enum {
    OPT_ANCHOR_CURSOR = 0x0004,
    OPT_SHOW_URLS = 0x0008,
    OPT_INLINE_IMAGES = 0x0010,
    OPT_EXTENDED_NEWS = 0x0020,
    OPT_ANCHOR_UNDERLINE = 0x0040,
    OPT_8BIT_SOUND = 0x0080,
    OPT_LOGO_ANIMATION = 0x0100,
    OPT_SAVE_POSITION = 0x0400,
};

struct BrowserOptions {
    COLORREF anchorColor;  // unvisited links
    uint16_t flags;        // OPT_ bits; all clear until start-up reads them
    std::string emailAddress;  // the user's, as [Main] E-mail or its take-over gives it
};
extern BrowserOptions browserOptions;
