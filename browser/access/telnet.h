// The "telnet", "rlogin" and "tn3270" protocols: the viewer program set up
// for the protocol is started with the host (and port) on its command line.
#pragma once
#include "loadmgr.h"


enum {
    TELNET_VIEWER_LENGTH = 1023,  // a full path fits
    TELNET_NO_VIEWER = -1,
};

int16_t Telnet_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName);
