// The browser's check of the suite's libraries it needs, before any window.
#pragma once
#include <windows.h>

// TRUE when every library of the instance's RequiredLibraryList passed; one
// system-modal box for each that did not.
BOOL CheckHelperDlls(HINSTANCE instance, LPCSTR caption);
