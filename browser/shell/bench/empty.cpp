// The least a Win32 program does: start and end. The start-up benchmark
// subtracts its time from the browser's.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
