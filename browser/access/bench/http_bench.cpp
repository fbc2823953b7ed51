// Download speed of the HTTP client through the load path into a file,
// beside curl on the same loopback server (Python's http.server), and MD5
// beside md5sum. Linux programs run through Z:\bin\sh; Wine cannot wait on
// them, so each command leaves a marker file when it is done.
#include "ws11.h"
#include "file.h"
#include "format.h"
#include "http.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "md5.h"
#include "mime.h"
#include "proxy.h"
#include "services.h"

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double NowSeconds() { return bench::now(); }
std::string UnixPath(const std::string& path) { return bench::unixPath(path); }
std::string WinPath(const std::string& path) { return bench::winPath(path); }
bool Shell(const std::string& command, const std::string& marker, DWORD waitMs)
{
    return bench::shellMarked(command, marker, waitMs);
}
std::string ReadText(const std::string& path) { return bench::readFile(path); }

const long long kFetchSize = 100LL * 1024 * 1024;
const long long kDigestSize = 200LL * 1024 * 1024;
const int kRuns = 3;






std::string Hex(const unsigned char digest[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return std::string(text, 32);
}

// The MD5 of a file, read in 1 MB blocks; empty when it cannot be read.
std::string FileDigest(const std::string& unixPath, long long* size)
{
    FILE* f = std::fopen(WinPath(unixPath).c_str(), "rb");
    if (!f)
        return "";
    std::vector<char> buf(1 << 20);
    Md5Context context;
    Md5_init(&context);
    long long total = 0;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        Md5_update(&context, buf.data(), n);
        total += (long long)n;
    }
    std::fclose(f);
    unsigned char digest[16];
    Md5_final(&context, digest);
    *size = total;
    return Hex(digest);
}

bool Answers(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    bool up = connect(s, (sockaddr*)&a, sizeof a) == 0;
    closesocket(s);
    return up;
}

HWND desktop() { return GetDesktopWindow(); }
void ignoreStatus(LPCSTR) {}
Stream* passToSink(Presentation*, Anchor*, Stream* sink) { return sink; }
Stream* dropInlineImage(Presentation*, Anchor*, Stream*) { return nullptr; }

void SetUpLoadPath()
{
    static FormatHooks formats = {};
    formats.MIMEParser_new = MIMEParser_new;
    formats.HTTPStreamer_new = HTTPStreamer_new;
    formats.InlineImageWriter = dropInlineImage;
    formats.FileAccess_saveToFile = passToSink;
    Format_setHooks(&formats);
    static AccessHooks access = {};
    access.ProxyTable_lookup = ProxyTable_lookupCopy;
    Access_setHooks(&access);
    Http_register();
    static const ShellFrameHooks frame = {desktop, ignoreStatus};
    Shell_setFrameHooks(&frame);
    requestMethod = REQUEST_GET;
    http10Requests = 1;
}

// MB/s of one fetch into the file through the load path; 0 on failure.
double HttpRun(const std::string& address, const std::string& out, const std::string& want)
{
    DeleteFileA(WinPath(out).c_str());
    double start = NowSeconds();
    Stream* writer = FileWriter_new(_lcreat(WinPath(out).c_str(), 0));
    if (!writer || Access_loadToStream(address.c_str(), 0, writer) != 1)
        return 0;
    double took = NowSeconds() - start;
    long long size = 0;
    bool exact = FileDigest(out, &size) == want && size == kFetchSize;
    return exact ? kFetchSize / 1048576.0 / took : 0;
}

double CurlRun(const std::string& dir, const std::string& address)
{
    std::string speed = dir + "/curl.txt";
    std::string command = "curl -s -o '" + dir + "/curl.bin' -w '%{speed_download}' " + address + " > '" + speed + "'";
    if (!Shell(command, dir + "/curl.done", 120000))
        return 0;
    return std::atof(ReadText(speed).c_str()) / 1048576.0;
}

double Md5Run(const std::vector<char>& bytes, const std::string& want)
{
    double start = NowSeconds();
    Md5Context context;
    Md5_init(&context);
    const size_t block = 1 << 20;
    for (size_t at = 0; at < bytes.size(); at += block)
        Md5_update(&context, bytes.data() + at, std::min(block, bytes.size() - at));
    unsigned char digest[16];
    Md5_final(&context, digest);
    double took = NowSeconds() - start;
    return Hex(digest) == want ? bytes.size() / 1048576.0 / took : 0;
}

// md5sum on the (cached) file, timed inside the shell.
double Md5sumRun(const std::string& dir, const std::string& file)
{
    std::string out = dir + "/md5sum.txt";
    std::string command = "a=$(date +%s%N); md5sum '" + file + "' >/dev/null; b=$(date +%s%N); echo $((b - a)) > '"
                          + out + "'";
    if (!Shell(command, dir + "/md5sum.done", 60000))
        return 0;
    double ns = std::atof(ReadText(out).c_str());
    return ns > 0 ? kDigestSize / 1048576.0 / (ns / 1e9) : 0;
}

template <class F>
double Best(F run)
{
    double best = 0;
    for (int i = 0; i < kRuns; ++i) {
        double r = run();
        if (r > best)
            best = r;
    }
    return best;
}

std::string FirstWord(const std::string& text)
{
    return text.substr(0, text.find_first_of(" \t\r\n"));
}

int Fetch(const std::string& dir)
{
    std::string www = dir + "/http-www";
    std::string big = www + "/big.bin";
    std::string made = "mkdir -p '" + www + "' && head -c " + std::to_string(kFetchSize) + " /dev/urandom > '" + big
                       + "' && md5sum '" + big + "' > '" + dir + "/big.md5'";
    if (!Shell(made, dir + "/big.made", 60000)) {
        std::printf("error: cannot write the file to fetch\n");
        return 1;
    }
    std::string want = FirstWord(ReadText(dir + "/big.md5"));
    int port = bench::freeLoopbackPort();
    std::string pidFile = dir + "/http-server.pid";
    // Under timeout, so that a bench that dies cannot leave it running.
    std::string start = "timeout 900 /usr/bin/python3 -m http.server --bind 127.0.0.1 " + std::to_string(port)
                        + " --directory '" + www + "' >/dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (!Shell(start, dir + "/http-server.started", 10000)) {
        std::printf("error: cannot start http.server\n");
        return 1;
    }
    bool up = false;
    for (int i = 0; i < 100 && !(up = Answers(port)); ++i)
        Sleep(50);
    int result = 0;
    if (!up) {
        std::printf("error: http.server does not answer on port %d\n", port);
        result = 1;
    } else {
        std::string address = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
        std::string out = dir + "/http-fetched.bin";
        double http = Best([&] { return HttpRun(address, out, want); });
        double curl = Best([&] { return CurlRun(dir, address); });
        std::printf("http_fetch_mb_s: %.1f MB/s\n", http);
        std::printf("curl_fetch_mb_s: %.1f MB/s\n", curl);
        if (curl > 0)
            std::printf("http_fetch_vs_curl: %.2f\n", http / curl);
        if (http <= 0 || curl <= 0) {
            std::printf("error: a fetch failed or did not arrive byte-exact\n");
            result = 1;
        }
        DeleteFileA(WinPath(out).c_str());
    }
    Shell("kill $(cat '" + pidFile + "'); rm -rf '" + www + "' '" + dir + "/curl.bin'", dir + "/http-server.stopped",
          5000);
    return result;
}

int Digest(const std::string& dir)
{
    std::string file = dir + "/md5-input.bin";
    std::string made = "head -c " + std::to_string(kDigestSize) + " /dev/urandom > '" + file + "' && md5sum '" + file
                       + "' > '" + dir + "/md5-input.md5'";
    if (!Shell(made, dir + "/md5-input.made", 60000)) {
        std::printf("error: cannot write the digest input\n");
        return 1;
    }
    std::string want = FirstWord(ReadText(dir + "/md5-input.md5"));
    std::vector<char> bytes((size_t)kDigestSize);
    FILE* f = std::fopen(WinPath(file).c_str(), "rb");
    size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f)
        std::fclose(f);
    int result = 0;
    if (got != bytes.size()) {
        std::printf("error: cannot read the digest input\n");
        result = 1;
    } else {
        double ours = Best([&] { return Md5Run(bytes, want); });
        double peer = Best([&] { return Md5sumRun(dir, file); });
        std::printf("md5_mb_s: %.1f MB/s\n", ours);
        std::printf("md5sum_mb_s: %.1f MB/s\n", peer);
        if (peer > 0)
            std::printf("md5_vs_md5sum: %.2f\n", ours / peer);
        if (ours <= 0 || peer <= 0) {
            std::printf("error: a digest failed or differs from md5sum's\n");
            result = 1;
        }
    }
    DeleteFileA(WinPath(file).c_str());
    return result;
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
    SetUpLoadPath();
    int result = Fetch(dir);
    result |= Digest(dir);
    ws11_WSACleanup();
    return result;
}
