// What the benchmarks share: a clock, paths between Wine and Linux, and
// Linux programs started from Wine and timed by the shell.
#pragma once
#include <windows.h>

#include <string>

namespace bench {

double now();  // seconds
std::string unixPath(std::string path);         // Z:\a\b -> /a/b
std::string winPath(const std::string& path);   // /a/b -> Z:\a\b
// Runs a shell command in `dir` (a Linux path); Wine cannot wait on a Linux
// process, so the command leaves a marker file with its exit status. True
// when it ended in time with status 0; otherwise `why` (when given) says
// what happened: the status and the end of what the command wrote to its
// error output, or that it did not end.
bool shell(const std::string& command, const std::string& dir, DWORD waitMs, std::string* why = nullptr);
// The same with the marker file named (a Linux path) and no change of folder.
bool shellMarked(const std::string& command, const std::string& marker, DWORD waitMs, std::string* why = nullptr);
std::string readFile(const std::string& unixPath);
// A TCP port of 127.0.0.1 that nothing listens on (Windows Sockets must be started).
int freeLoopbackPort();
// What a plain ws2_32 recv loop in `block`-byte reads, with no message pump,
// gets from 127.0.0.1:`port` after sending `request`, until the server
// closes: the bytes and the seconds they took. In 16 MB reads it is the
// most Wine's recv gives, the ceiling of every reader built on it.
struct Received {
    long long bytes;
    double seconds;
    double mbPerSecond() const { return seconds > 0 ? bytes / 1048576.0 / seconds : 0; }
};
Received plainRecv(int port, const std::string& request, int block);
const int kBigRecvBlock = 16 << 20;
// Seconds a Linux command takes, best of three, as the shell measures it; 0
// when it is missing or fails, with the reason in `why`.
double toolSeconds(const std::string& command, const std::string& dir, std::string* why = nullptr);

// Whether a TCP connection to host:port is taken (Windows Sockets must be started).
bool answers(const char* host, int port);
// Waits up to 10 s for a server to take connections.
bool waitFor(const char* host, int port);
// A peer's figure from its result file ("RATE COUNT"): the rate, 0 when it
// did not do `want` items.
double peerRate(const std::string& resultFile, int want);

// Best of three runs of `run` (which returns false on failure), in seconds; 0 on failure.
template <class F>
double bestSeconds(F run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        double start = now();
        if (!run())
            return 0;
        double t = now() - start;
        if (t < best)
            best = t;
    }
    return best;
}

// The least of `runs` figures of `run` (each 0 or less on failure); 0 when one failed.
template <class F>
double bestOf(int runs, F run)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        double t = run();
        if (t <= 0)
            return 0;
        if (best == 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace bench
