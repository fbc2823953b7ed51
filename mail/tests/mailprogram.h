// What the tests of the installed QORMAIL.EXE share: its settings, starting
// and ending it as its user does, its MDI children and the text of a list
// row read from its memory.
#pragma once

#include "qortest.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mailprogram {

inline void SetIni(const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, "QORWIN.INI");
}

inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 15000)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

// Starts the installed program with `args`, its funnel logging to `log`
// and, when given, answering every box with `answer`.
inline bool Start(const std::string& args, const std::string& log, PROCESS_INFORMATION& pi,
                  const char* answer = nullptr)
{
    std::string dist = qortest::WinPath(qortest::Env("QOR_DIST_DIR"));
    std::string line = "\"" + dist + "\\QORMAIL.EXE\" " + args;
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", log.c_str());
    if (answer)
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", answer);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    pi = PROCESS_INFORMATION{};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    bool ok = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, dist.c_str(), &si, &pi);
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", nullptr);
    if (answer)
        SetEnvironmentVariableA("QOR_FUNNEL_ANSWER", nullptr);
    return ok;
}

// Ends a started program: a close as its user gives it, then by force.
inline void End(PROCESS_INFORMATION& pi, DWORD closeMs = 10000)
{
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        if (HWND f = FindWindowA("mail frame", nullptr))
            PostMessageA(f, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, closeMs) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = PROCESS_INFORMATION{};
}

// The frame's MDI child of that class.
inline HWND Child(const char* cls)
{
    HWND frame = FindWindowA("mail frame", nullptr);
    HWND client = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
    return client ? FindWindowExA(client, nullptr, cls, nullptr) : nullptr;
}

// A message list row as the program keeps it.
struct Item {
    uint16_t number, deleted;
    uint32_t offset, size;
    void* icon;
    const char* text;
};

// The display text of a row of the program's list, read from its memory.
inline bool RowText(HANDLE process, HWND list, int row, std::string& text)
{
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
    Item item{};
    char buffer[256] = "";
    SIZE_T n = 0;
    if (data == LB_ERR || !ReadProcessMemory(process, (void*)data, &item, sizeof item, &n)
        || !ReadProcessMemory(process, item.text, buffer, sizeof buffer - 1, &n))
        return false;
    text = buffer;
    return true;
}

} // namespace mailprogram
