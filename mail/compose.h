// The door from the frame's commands to the compose window: new message,
// reply and forward all open one through it.
#pragma once

#include <windows.h>

#include "mailapi.h"

// Opens a compose window titled with string titleId and sets it up with the
// reply method (0 new message, 1 to 5 the reply and forward methods) on the
// message record (null for a new message). Null when no window opened.
HWND MailOpenCompose(HWND frame, int titleId, int method, MAILMSG* msg);
