// Keeps a test prefix's system processes and desktop running for the whole
// test run, started with no inherited pipes, so that no test program starts
// them (CTest would wait on the pipes they inherit). Ended by wineserver -k.
#include <windows.h>

// "qorhold once" returns as soon as they are up.
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    // A window brings up the desktop process.
    CreateWindowA("STATIC", "qorhold", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (std::strstr(commandLine, "once"))
        return 0;
    for (;;)
        Sleep(INFINITE);
}
