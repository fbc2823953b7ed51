// Download speed from a loopback server: the blocking layer's recv and a
// plain ws2_32 recv loop, both in 2048-byte reads, a plain loop in 16 MB
// reads (the most Wine's recv gives), NETHINGE.DLL's
// COMMREAD/COMMWAITFORDATA in 4096-byte reads, and curl on the same server
// (curl times itself). Starts bulk.py itself (Wine runs Linux programs by
// their Z: path) and ends it by its process id.
#include "ws11.h"
#include "nethinge.h"

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double NowSeconds() { return bench::now(); }
std::string UnixPath(const std::string& path) { return bench::unixPath(path); }
bool Shell(const std::string& command, const std::string& marker, DWORD waitMs, std::string* why = nullptr)
{
    return bench::shellMarked(command, marker, waitMs, why);
}
std::string ReadText(const std::string& path) { return bench::readFile(path); }

const long long kSize = 200LL * 1024 * 1024;
const int kRuns = 5;
const int kBlock = 2048;

sockaddr_in Server(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

// MB/s of one download through the layer; 0 on failure.
double LayerRun(int port)
{
    sockaddr_in a = Server(port);
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || ws11_connect(s, (sockaddr*)&a, sizeof a) != 0)
        return 0;
    std::string request = "STREAM " + std::to_string(kSize) + "\r\n";
    ws11_send(s, request.data(), (int)request.size(), 0);
    char buf[kBlock];
    long long got = 0;
    double start = NowSeconds();
    int n;
    while ((n = ws11_recv(s, buf, kBlock, 0)) > 0)
        got += n;
    double took = NowSeconds() - start;
    ws11_closesocket(s);
    return got == kSize ? got / 1048576.0 / took : 0;
}

// A plain ws2_32 recv loop in `block`-byte reads, no pump.
double PlainRun(int port, int block)
{
    bench::Received got = bench::plainRecv(port, "STREAM " + std::to_string(kSize) + "\r\n", block);
    return got.bytes == kSize ? got.mbPerSecond() : 0;
}

// The installed NETHINGE.DLL, bound by name as its callers bind it.
double NethingeRun(HMODULE library, int port)
{
    auto open = (decltype(&COMMOPEN))(void*)GetProcAddress(library, "COMMOPEN");
    auto wait = (decltype(&COMMWAITFORDATA))(void*)GetProcAddress(library, "COMMWAITFORDATA");
    auto read = (decltype(&COMMREAD))(void*)GetProcAddress(library, "COMMREAD");
    auto write = (decltype(&COMMWRITEBLOCK))(void*)GetProcAddress(library, "COMMWRITEBLOCK");
    auto close = (decltype(&COMMCLOSE))(void*)GetProcAddress(library, "COMMCLOSE");
    auto initial = (decltype(&COMMINITIAL))(void*)GetProcAddress(library, "COMMINITIAL");
    if (!open || !wait || !read || !write || !close || !initial || !initial())
        return 0;
    WORD a, b;
    int h = open("127.0.0.1", 1, port, 0, &a, &b);
    if (h < 0)
        return 0;
    std::string request = "STREAM " + std::to_string(kSize) + "\r\n";
    write(h, request.data(), (int)request.size());
    char buf[4096];
    long long got = 0;
    double start = NowSeconds();
    for (;;) {
        int n = read(h, buf, sizeof buf);
        if (n > 0)
            got += n;
        else if (n < 0 || !wait(h, 30))
            break;
    }
    double took = NowSeconds() - start;
    close(h);
    return got == kSize ? got / 1048576.0 / took : 0;
}

std::string g_curlError;

double CurlRun(const std::string& dir, int port)
{
    std::string out = dir + "/curl.txt";
    std::string command = "curl -s -o /dev/null -w '%{speed_download}' http://127.0.0.1:" + std::to_string(port) + "/"
                          + std::to_string(kSize) + " > '" + out + "'";
    if (!Shell(command, dir + "/curl.done", 120000, &g_curlError))
        return 0;
    double speed = std::atof(ReadText(out).c_str()) / 1048576.0;
    if (speed <= 0)
        g_curlError = "curl measured no speed";
    return speed;
}

void KeepBest(double& best, double run)
{
    if (run > best)
        best = run;
}

} // namespace

int main()
{
    WSADATA data;
    if (ws11_WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        std::printf("error: WSAStartup failed\n");
        return 1;
    }
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = UnixPath(cwd);
    int port = bench::freeLoopbackPort();
    std::string pidFile = dir + "/bulk.pid";
    // Under timeout, so that a bench that dies cannot leave it running.
    std::string start = "timeout 900 /usr/bin/python3 '" QOR_SOURCE_DIR "/tools/servers/bulk.py' --host 127.0.0.1 --port "
                        + std::to_string(port) + " >/dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (!Shell(start, dir + "/bulk.started", 10000)) {
        std::printf("error: cannot start bulk.py\n");
        return 1;
    }
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        sockaddr_in a = Server(port);
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        up = connect(s, (sockaddr*)&a, sizeof a) == 0;
        closesocket(s);
        if (!up)
            Sleep(50);
    }
    int result = 0;
    if (!up) {
        std::printf("error: bulk.py does not answer on port %d\n", port);
        result = 1;
    } else {
        HMODULE nethinge = LoadLibraryA("..\\dist\\NETHINGE.DLL");
        bool haveCurl = GetFileAttributesA("Z:\\usr\\bin\\curl") != INVALID_FILE_ATTRIBUTES;
        // The runs take turns, so that a change in the machine's load meets
        // every reader alike; the best run of each counts.
        // What Wine's recv gives at best: one call per 16 MB, no pump.
        double layer = 0, viaNethinge = 0, curl = 0, ceiling = 0;
        for (int i = 0; i < kRuns; ++i) {
            KeepBest(layer, LayerRun(port));
            KeepBest(ceiling, PlainRun(port, bench::kBigRecvBlock));
            if (nethinge)
                KeepBest(viaNethinge, NethingeRun(nethinge, port));
            if (haveCurl)
                KeepBest(curl, CurlRun(dir, port));
        }
        double plain = PlainRun(port, kBlock); // slow: one run is enough
        std::printf("wsock_recv_mb_s: %.1f MB/s\n", layer);
        if (nethinge) {
            std::printf("nethinge_read_mb_s: %.1f MB/s\n", viaNethinge);
            FreeLibrary(nethinge);
        } else {
            std::printf("error: ..\\dist\\NETHINGE.DLL not found\n");
            result = 1;
        }
        std::printf("plain_recv_mb_s: %.1f MB/s\n", plain);
        std::printf("plain_big_recv_mb_s: %.1f MB/s\n", ceiling);
        if (haveCurl && curl > 0) {
            std::printf("curl_mb_s: %.1f MB/s\n", curl);
            std::printf("wsock_vs_curl: %.2f\n", layer / curl);
        } else {
            // The peer fails the benchmark: a missing figure is no comparison.
            std::printf("error: curl: %s\n", haveCurl ? g_curlError.c_str() : "not installed (run ./qor setup)");
            result = 1;
        }
        if (layer <= 0 || plain <= 0)
            result = 1;
    }
    Shell("kill $(cat '" + pidFile + "')", dir + "/bulk.stopped", 5000);
    ws11_WSACleanup();
    return result;
}
