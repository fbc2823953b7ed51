// ./qor bench hostbook: a book of 1024 entries opened in EDIT_HOSTS (the
// count, the enumeration and the rows of its list), beside Python's
// configparser reading the same file and building the same rows.
#include "hostbook.h"
#include "support.h"
#include "trellis.h"

#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kEntries = 1024;
const int kRuns = 20;

int g_rows = -1;
double g_init = 0;

// The dialog's own procedure, with its WM_INITDIALOG timed: the title, the
// header, the enumeration and the rows. Closed as soon as it is up.
INT_PTR CALLBACK timedHosts(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return EDITHOSTSDLGPROC(dialog, message, wParam, lParam);
    double start = bench::now();
    INT_PTR result = EDITHOSTSDLGPROC(dialog, message, wParam, lParam);
    g_init = bench::now() - start;
    g_rows = (int)SendDlgItemMessageA(dialog, 139, LB_GETCOUNT, 0, 0);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return result;
}

std::string linuxPath(const std::string& windowsPath)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = (ToUnix)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unix = toUnix ? toUnix(wide) : nullptr;
    std::string out = unix ? unix : bench::unixPath(windowsPath);
    if (unix)
        HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

void writeBook()
{
    std::string block = "NoOfEntrys=" + std::to_string(kEntries) + '\0';
    for (int i = 1; i <= kEntries; ++i) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "Host%d=host%04d, ftp%04d.example.com, The mirror of department %d on the third floor, "
                      "user%d, %s, acct%d, Unix",
                      i, i, i, i, i, HostBookScramble("anonymous@example.com"), i % 7);
        block += line;
        block += '\0';
    }
    block += '\0';
    WritePrivateProfileStringA("KXWHosts", nullptr, nullptr, QORWIN_INI);
    WritePrivateProfileSectionA("KXWHosts", block.c_str(), QORWIN_INI);
}

} // namespace

int main()
{
    HINSTANCE module = (HINSTANCE)LoadLibraryExA("HBFTPRES.NLS", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::printf("error: HBFTPRES.NLS not found beside the benchmark\n");
        return 1;
    }
    writeBook();
    if (!HostBookInit(HOSTBOOK_APPLICATION_FTP, GetModuleHandleA(nullptr), module)) {
        std::printf("error: the host book does not start (COLHEAD.DLL)\n");
        return 1;
    }
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string ini = linuxPath(std::string(windows) + "\\" + QORWIN_INI);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = linuxPath(cwd);
    std::string out = dir + "/configparser.txt";
    std::string command = "/usr/bin/python3 '" QOR_SOURCE_DIR "/common/hostbook/bench/configparser_read.py' '" + ini +
                          "' KXWHosts 1 > '" + out + "' 2>&1";

    // The two readers take turns, so that a change in the machine's load
    // meets both alike; the best run of each counts. The host book's part of
    // opening EDIT_HOSTS is the count and the dialog's set-up.
    bool rowsRight = true;
    double whole = 1e9, open = 1e9, peerMs = 1e9;
    int peerCount = -1;
    for (int i = 0; i < kRuns; ++i) {
        g_rows = -1;
        double start = bench::now();
        int count = HostBookCount();
        double counted = bench::now() - start;
        INT_PTR result = TLDIALOGBOXPARAM(module, "EDIT_HOSTS", nullptr, timedHosts, (LPARAM)HOSTBOOK_APPLICATION_FTP);
        whole = std::min(whole, bench::now() - start);
        open = std::min(open, counted + g_init);
        rowsRight = rowsRight && result == 1 && count == kEntries && g_rows == kEntries;

        int n = -1;
        double ms = 0;
        if (!bench::shell(command, dir, 120000) || std::sscanf(bench::readFile(out).c_str(), "%d %lf", &n, &ms) != 2) {
            peerCount = -1;
            break;
        }
        peerCount = n;
        peerMs = std::min(peerMs, ms);
    }
    HostBookTerm();
    WritePrivateProfileStringA("KXWHosts", nullptr, nullptr, QORWIN_INI);

    int result = 0;
    if (!rowsRight) {
        std::printf("error: EDIT_HOSTS did not list the %d entries\n", kEntries);
        result = 1;
    } else {
        std::printf("hostbook_open_ms: %.2f ms\n", open * 1000.0);
        std::printf("hostbook_dialog_ms: %.2f ms\n", whole * 1000.0);
    }
    if (peerCount != kEntries || peerMs <= 0 || peerMs >= 1e9) {
        std::printf("error: configparser gave %d entries: %s\n", peerCount, bench::readFile(out).c_str());
        result = 1;
    } else {
        std::printf("configparser_ms: %.2f ms\n", peerMs);
    }
    if (result == 0)
        std::printf("hostbook_vs_configparser: %.2f\n", open * 1000.0 / peerMs);
    return result;
}
