/*
 * Starts Linux commands from a Wine process, times them and plain socket transfers, and reads the
 * results back from files. toolSeconds goes through shell to shellMarked, which polls for a marker
 * file since the process itself tells nothing. Paths stay in Linux form until winPath turns them
 * for a Windows file call. The socket functions need Windows Sockets started first. winsock2.h
 * must stand before windows.h, which qorbench.h includes, or the older winsock declarations clash
 * with it.
 */
#include <winsock2.h>

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// The cast comes before the division to keep the fraction: 25000000 ticks at 10000000 a second
// give 2.5. The origin is arbitrary, so use differences of two calls.
double now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / f.QuadPart;
}

// The drive letter is dropped whatever it is, so this fits paths on Z:, the Linux root.
std::string unixPath(std::string path)
{
    if (path.size() > 2 && path[1] == ':')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Takes an absolute Linux path; one that already has a drive would get a second.
std::string winPath(const std::string& path)
{
    std::string w = "Z:" + path;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

bool shellMarked(const std::string& command, const std::string& marker, DWORD waitMs, std::string* why)
{
    std::string errors = marker + ".err";
    // A marker left by an earlier run would be read as this run's status at the first poll.
    DeleteFileA(winPath(marker).c_str());
    DeleteFileA(winPath(errors).c_str());
    // The error output waits in a temporary file (the marker's folder may be
    // the command's to make); the status goes into the marker in one rename,
    // so it is never read half-written.
    std::string line = "Z:\\bin\\sh -c \"e=$(mktemp); ( " + command + " ) 2>$e; s=$?; cat $e > '" + errors +
                       "' 2>/dev/null; rm -f $e; echo $s > '" + marker + ".tmp'; mv '" + marker + ".tmp' '" + marker +
                       "'\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA wants a writable, null-terminated command line.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        if (why)
            *why = "cannot start /bin/sh";
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Counts the sleeps alone, so 1000 ms means 100 polls.
    for (DWORD waited = 0; waited < waitMs; waited += 10) {
        if (GetFileAttributesA(winPath(marker).c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::string status = readFile(marker);
            // atoi also gives 0 for text that is no number, so the first character must be a 0
            // too.
            if (std::atoi(status.c_str()) == 0 && !status.empty() && status[0] == '0')
                return true;
            if (why) {
                std::string text = readFile(errors);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                // Keeps the end of a long text: of 1000 characters, the last 300.
                if (text.size() > 300)
                    text = "..." + text.substr(text.size() - 300);
                *why = "exit status " + std::to_string(std::atoi(status.c_str())) + (text.empty() ? "" : ": " + text);
            }
            return false;
        }
        Sleep(10);
    }
    if (why)
        *why = "did not end within " + std::to_string(waitMs / 1000) + " s";
    return false;
}

// A failed cd skips the command and becomes the status. Calls that overlap need different folders,
// as the marker has a fixed name.
bool shell(const std::string& command, const std::string& dir, DWORD waitMs, std::string* why)
{
    return shellMarked("cd '" + dir + "' && " + command, dir + "/done.marker", waitMs, why);
}

// A file that cannot be opened reads as empty, which shellMarked takes for a failure and peerRate
// for no count.
std::string readFile(const std::string& path)
{
    std::string data;
    if (FILE* f = std::fopen(winPath(path).c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            data.append(buffer, n);
        std::fclose(f);
    }
    return data;
}

bool answers(const char* host, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    // inet_addr takes a dotted address and looks up no names.
    a.sin_addr.s_addr = inet_addr(host);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    bool up = connect(s, (sockaddr*)&a, sizeof a) == 0;
    closesocket(s);
    return up;
}

bool waitFor(const char* host, int port)
{
    for (int i = 0; i < 200; ++i) {
        if (answers(host, port))
            return true;
        Sleep(50);
    }
    return false;
}

// With `want` 100, "812.5 100" gives 812.5 and "812.5 99" gives 0; without a blank the count is
// -1.
double peerRate(const std::string& resultFile, int want)
{
    std::string text = readFile(resultFile);
    double rate = std::atof(text.c_str());
    size_t blank = text.find(' ');
    int done = blank == std::string::npos ? -1 : std::atoi(text.c_str() + blank + 1);
    return done == want ? rate : 0;
}

int freeLoopbackPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    int len = sizeof a;
    // Port 0 lets the system choose; getsockname then reads the choice, and closing frees it for
    // the caller.
    bind(s, (sockaddr*)&a, sizeof a);
    getsockname(s, (sockaddr*)&a, &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

Received plainRecv(int port, const std::string& request, int block)
{
    Received got = {0, 0};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return got;
    if (connect(s, (sockaddr*)&a, sizeof a) == 0 && send(s, request.data(), (int)request.size(), 0) > 0) {
        std::vector<char> buf(block);
        // The clock starts after the request is sent, so connecting is left out but the server's
        // delay before its first byte counts.
        double start = now();
        int n;
        while ((n = recv(s, buf.data(), block, 0)) > 0)
            got.bytes += n;
        got.seconds = now() - start;
    }
    closesocket(s);
    return got;
}

double toolSeconds(const std::string& command, const std::string& dir, std::string* why)
{
    // 1e9 stands for no time yet. One failed run gives 0 for all three, whatever the others took.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        // The command's own status is the run's: a missing or failing tool is no time.
        std::string timed = "s=$(date +%s%N); " + command + " >/dev/null; t=$?; e=$(date +%s%N); echo $((e-s)) > took.txt;"
                            " exit $t";
        std::string reason;
        if (!shell(timed, dir, 120000, &reason)) {
            if (why)
                *why = command + ": " + reason;
            return 0;
        }
        // The stamps are nanoseconds taken inside the shell, so its start is not counted:
        // 250000000 becomes 0.25.
        double t = std::atof(readFile(dir + "/took.txt").c_str()) / 1e9;
        if (t > 0 && t < best)
            best = t;
    }
    if (best >= 1e9 && why)
        *why = command + ": no time was measured";
    return best < 1e9 ? best : 0;
}

} // namespace bench
