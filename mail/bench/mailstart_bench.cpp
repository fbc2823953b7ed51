// QORMAIL started with -H -U -P until its frame shows the logged-on
// caption, against a dovecot of its own (on the fixed POP3 port of an
// address of its own: run it under the test lock), beside Wine's notepad
// started until its window shows and Python's poplib logging on to the same
// server, in one run. Best of five each.
#include "qorbench.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kPopHost[] = "127.0.0.216";
const int kRuns = 5;

std::string g_dir;

bool Shell(const std::string& command, const char* marker, DWORD waitMs = 60000)
{
    return bench::shellMarked(command, g_dir + "/" + marker, waitMs);
}

// Returns the process handle, which the caller must close, or null when the start failed. An empty
// folder means the program inherits the current directory.
HANDLE Launch(const std::string& line, const std::string& folder)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcess takes a writable command line, so the text is copied with its terminator.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Milliseconds until `ready` holds (0 when it did not within 30 s); the
// program is then closed and waited for.
template <class F>
double TimeStart(const std::string& line, const std::string& folder, const char* windowClass, F ready)
{
    // Taken before the launch, so creating the process counts as part of the start.
    double start = bench::now();
    HANDLE process = Launch(line, folder);
    if (!process)
        return 0;
    double took = 0;
    while (bench::now() - start < 30) {
        if (ready()) {
            took = (bench::now() - start) * 1000;
            break;
        }
        // The poll's pause limits the precision to about a millisecond or the system's timer step,
        // whichever is longer.
        Sleep(1);
    }
    if (HWND window = FindWindowA(windowClass, nullptr))
        PostMessageA(window, WM_CLOSE, 0, 0);
    // The program gets 10 seconds to close and is then ended by force. A window left over would
    // satisfy `ready` at once in the next run and spoil its figure.
    if (WaitForSingleObject(process, 10000) == WAIT_TIMEOUT)
        TerminateProcess(process, 1);
    CloseHandle(process);
    return took;
}

// The shortest run, or 0 when a single one failed or there were none: 120, 110, 115 gives 110, but
// 120, 0, 115 gives 0.
double Best(const std::vector<double>& runs)
{
    double best = 0;
    for (double r : runs)
        if (r <= 0)
            return 0;
        else if (best == 0 || r < best)
            best = r;
    return best;
}

} // namespace

int main()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(1, 1), &wsa);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string benchDir = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
    // The program is looked for in a sibling of the benchmark's folder: from C:\\q\\bench\\b.exe
    // this gives C:\\q\\dist.
    std::string dist = benchDir.substr(0, benchDir.find_last_of('\\')) + "\\dist";
    g_dir = bench::unixPath(benchDir) + "/mailstart";
    if (!Shell("rm -rf '" + g_dir + "' && mkdir -p '" + g_dir + "/mail'", "../mailstart.made")) {
        std::printf("error: cannot make %s\n", g_dir.c_str());
        return 1;
    }
    bool started = Shell("timeout 600 setsid /usr/bin/python3 '" MAILSTART_TOOLS "/maildovecot.py' --dir '" + g_dir
                             + "/dovecot' --host " + kPopHost + " --port 110 --user alice:wonderland > '" + g_dir
                             + "/dovecot.out' 2>&1 & echo $! > '" + g_dir + "/dovecot.pid'",
                         "dovecot.started");
    // The shell returns while the server is still starting, so nothing is timed before the port
    // answers.
    if (!started || !bench::waitFor(kPopHost, 110)) {
        std::printf("error: dovecot does not answer (see %s)\n", g_dir.c_str());
        return 1;
    }
    // The program's settings: the store ready, no toolbar change, no timer.
    WritePrivateProfileStringA("MAIL", "folder_path", bench::winPath(g_dir + "/mail").c_str(), "QORWIN.INI");
    WritePrivateProfileStringA("MAIL", "user", "alice", "QORWIN.INI");
    WritePrivateProfileStringA("MAIL", "check_minute", "0", "QORWIN.INI");
    // Must match the frame's whole title, since the comparison below is exact.
    std::string caption = std::string("QOR Mail - ") + kPopHost;
    std::string mailLine = "\"" + dist + "\\QORMAIL.EXE\" -H" + kPopHost + " -Ualice -Pwonderland";
    std::vector<double> mail, notepad, poplib;
    // Each round runs all three in turn, so a change in the machine's load touches them alike
    // instead of favouring one.
    for (int i = 0; i < kRuns; ++i) {
        // The frame can be visible before the log-on is done, so visibility alone does not stop
        // the clock: the caption must match too.
        mail.push_back(TimeStart(mailLine, dist, "mail frame", [&] {
            HWND frame = FindWindowA("mail frame", nullptr);
            char text[128] = "";
            if (frame)
                GetWindowTextA(frame, text, sizeof text);
            return frame && IsWindowVisible(frame) && caption == text;
        }));
        // Found through the system's search path, and ready as soon as its window is visible.
        notepad.push_back(TimeStart("notepad.exe", "", "Notepad", [] {
            HWND window = FindWindowA("Notepad", nullptr);
            return window && IsWindowVisible(window);
        }));
        std::string result = g_dir + "/poplib.ms";
        bool ok = Shell("/usr/bin/python3 '" MAILSTART_PEER "' " + std::string(kPopHost) + " alice wonderland > '"
                            + result + "'",
                        "poplib.done");
        // The figure is the number the script printed, not the time the shell command took. Output
        // that is no number reads as 0 and so voids the result in Best.
        poplib.push_back(ok ? std::atof(bench::readFile(result).c_str()) : 0);
    }
    double ours = Best(mail), pad = Best(notepad), pop = Best(poplib);
    std::printf("mail_start_ms: %.1f ms\n", ours);
    std::printf("notepad_start_ms: %.1f ms\n", pad);
    std::printf("poplib_logon_ms: %.1f ms\n", pop);
    int result = 0;
    if (ours <= 0 || pad <= 0 || pop <= 0) {
        std::printf("error: a start or a log-on failed\n");
        result = 1;
    } else {
        // The mail program both shows a window and logs on, so it is set against the sum of the
        // two peers: 300 ms against 100 and 50 prints 2.00.
        std::printf("mail_start_vs_peers: %.2f\n", ours / (pad + pop));
    }
    // The server is stopped before its mail folder is removed, so that it is not still working
    // there. Its output file stays for reading.
    Shell("kill -TERM -$(cat '" + g_dir + "/dovecot.pid') 2>/dev/null; true", "stopped", 10000);
    Shell("rm -rf '" + g_dir + "/dovecot/mail/' '" + g_dir + "/dovecot/mail'", "cleaned");
    WSACleanup();
    return result;
}
