// The frame's commands of no single window (the rest are in the message
// commands and the frame itself).
#pragma once

#include <windows.h>

// False for an id it does not handle.
bool MailFrameCommand(HWND frame, UINT command);
// The free USER resources test before a window opens: false (after string
// 1236) when 1 percent or less is left.
bool MailEnoughResources();
