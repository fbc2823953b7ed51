// Download speed of the HTTP client through the load path, into memory and
// into a file, from lighttpd on loopback, beside the most a plain recv gets
// under Wine from the same server and beside curl; and MD5 beside md5sum.
// Linux programs run through Z:\bin\sh; Wine cannot wait on them, so each
// command leaves a marker file when it is done.
//
// MD5 and md5sum do the same work: each reads the same 200 MB file from the
// warm cache and digests it, md5sum as a process the shell starts and times;
// md5sum's start-up alone (on an empty file) is printed beside it.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double NowSeconds() { return bench::now(); }
std::string UnixPath(const std::string& path) { return bench::unixPath(path); }
std::string WinPath(const std::string& path) { return bench::winPath(path); }
bool Shell(const std::string& command, const std::string& marker, DWORD waitMs, std::string* why = nullptr)
{
    return bench::shellMarked(command, marker, waitMs, why);
}
std::string ReadText(const std::string& path) { return bench::readFile(path); }

const long long kFetchSize = 100LL * 1024 * 1024;
const long long kDigestSize = 200LL * 1024 * 1024;
const int kRuns = 5;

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

HWND desktop() { return GetDesktopWindow(); }
void ignoreStatus(LPCSTR) {}

// The engine as it ships, with a frame whose status bar shows nothing: the
// progress texts cost what they cost in the browser.
void SetUpLoadPath()
{
    EngineHooks hooks = Engine_wiring();
    hooks.shellFrame = {desktop, ignoreStatus};
    Engine_install(hooks);
    requestMethod = REQUEST_GET;
    http10Requests = 1;
}

// The end of the load path for a fetch into memory: it checks each byte
// against the pattern lighttpd serves (byte i is i % 251) and keeps nothing.
struct PatternSink {
    const StreamClass* isa;
    long long at;
    bool good;
};

const std::vector<char>& Period()
{
    static std::vector<char> period = [] {
        std::vector<char> bytes(251 * 4096);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (char)(i % 251);
        return bytes;
    }();
    return period;
}

void patternBlock(Stream* stream, const char* bytes, int length)
{
    PatternSink* sink = (PatternSink*)stream;
    const std::vector<char>& period = Period();
    while (length > 0) {
        size_t offset = (size_t)(sink->at % 251);
        int n = (int)std::min<size_t>((size_t)length, period.size() - offset);
        sink->good = sink->good && std::memcmp(bytes, period.data() + offset, (size_t)n) == 0;
        sink->at += n;
        bytes += n;
        length -= n;
    }
}
void patternCharacter(Stream* stream, int c)
{
    char byte = (char)c;
    patternBlock(stream, &byte, 1);
}
void patternString(Stream* stream, LPCSTR text) { patternBlock(stream, text, (int)std::strlen(text)); }
int patternAbort(Stream*) { return 0; }
void patternFree(Stream*) {}
const StreamClass kPatternClass = {"PatternSink", patternFree, patternAbort, patternCharacter, patternString,
                                   patternBlock};

// MB/s of one fetch through the load path into memory; 0 on failure.
double FetchRun(const std::string& address)
{
    PatternSink sink = {&kPatternClass, 0, true};
    double start = NowSeconds();
    if (Access_loadToStream(address.c_str(), 0, (Stream*)&sink) != 1)
        return 0;
    double took = NowSeconds() - start;
    return sink.good && sink.at == kFetchSize ? kFetchSize / 1048576.0 / took : 0;
}

// MB/s of one fetch into the file through the load path; 0 on failure.
double DiskRun(const std::string& address, const std::string& out, const std::string& want)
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

// The same file in 16 MB reads of a plain recv: Wine's ceiling.
double CeilingRun(int port)
{
    bench::Received got = bench::plainRecv(port, "GET /big.bin HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", bench::kBigRecvBlock);
    return got.bytes > kFetchSize ? got.mbPerSecond() : 0;
}

std::string g_peerError;

double CurlRun(const std::string& dir, const std::string& address)
{
    std::string speed = dir + "/curl.txt";
    std::string command = "curl -s -S -o /dev/null -w '%{speed_download}' " + address + " > '" + speed + "'";
    if (!Shell(command, dir + "/curl.done", 120000, &g_peerError)) {
        g_peerError = "curl: " + g_peerError;
        return 0;
    }
    return std::atof(ReadText(speed).c_str()) / 1048576.0;
}

// MB/s of reading and digesting the file; 0 when the digest differs.
double Md5Run(const std::string& file, const std::string& want)
{
    double start = NowSeconds();
    long long size = 0;
    bool same = FileDigest(file, &size) == want;
    double took = NowSeconds() - start;
    return same && size == kDigestSize ? size / 1048576.0 / took : 0;
}

// Seconds of md5sum on a file, timed inside the shell; 0 when it fails.
double Md5sumSeconds(const std::string& dir, const std::string& file)
{
    std::string out = dir + "/md5sum.txt";
    std::string command = "a=$(date +%s%N); md5sum '" + file + "' >/dev/null; s=$?; b=$(date +%s%N); echo $((b - a)) > '"
                          + out + "'; exit $s";
    if (!Shell(command, dir + "/md5sum.done", 60000, &g_peerError)) {
        g_peerError = "md5sum: " + g_peerError;
        return 0;
    }
    return std::atof(ReadText(out).c_str()) / 1e9;
}

double Md5sumRun(const std::string& dir, const std::string& file)
{
    double seconds = Md5sumSeconds(dir, file);
    return seconds > 0 ? kDigestSize / 1048576.0 / seconds : 0;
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
    // lighttpd through the harness's own starter, under timeout, so that a
    // bench that dies cannot leave it running.
    const std::string servers = dir + "/servers";
    const std::string tools = QOR_SOURCE_DIR "/tools/servers";
    const std::string ctl = "/usr/bin/python3 '" + tools + "/serverctl.py'";
    std::string start = ctl + " start bench_lighttpd --dir '" + servers + "' --timeout 60 --template '" + tools +
                        "/http-lighttpd.conf:lighttpd.conf' -- timeout 900 sh '" + tools + "/httplighttpd.sh' {dir} '" +
                        tools + "' " + std::to_string(kFetchSize) + " > '" + dir + "/lighttpd-start.log' 2>&1";
    std::string folder = servers + "/bench_lighttpd";
    int port = 0;
    if (Shell(start, dir + "/lighttpd.started", 90000))
        port = std::atoi(ReadText(folder + "/port").c_str());
    if (port <= 0) {
        std::printf("error: lighttpd did not start: %s\n", ReadText(dir + "/lighttpd-start.log").c_str());
        return 1;
    }
    std::string big = folder + "/www/default/big.bin";
    Shell("md5sum '" + big + "' > '" + dir + "/big.md5'", dir + "/big.summed", 60000);
    std::string want = FirstWord(ReadText(dir + "/big.md5"));

    std::string address = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    std::string out = dir + "/http-fetched.bin";
    // The runs take turns, so that a change in the machine's load meets
    // every reader alike; the best run of each counts.
    double fetch = 0, disk = 0, ceiling = 0, curl = 0;
    for (int i = 0; i < kRuns; ++i) {
        fetch = std::max(fetch, FetchRun(address));
        disk = std::max(disk, DiskRun(address, out, want));
        ceiling = std::max(ceiling, CeilingRun(port));
        curl = std::max(curl, CurlRun(dir, address));
    }
    std::printf("http_fetch_mb_s: %.1f MB/s\n", fetch);
    std::printf("http_to_disk_mb_s: %.1f MB/s\n", disk);
    std::printf("plain_big_recv_mb_s: %.1f MB/s\n", ceiling);
    std::printf("curl_fetch_mb_s: %.1f MB/s\n", curl);
    if (ceiling > 0)
        std::printf("http_fetch_vs_ceiling: %.2f\n", fetch / ceiling);
    if (curl > 0)
        std::printf("http_fetch_vs_curl: %.2f\n", fetch / curl);
    int result = 0;
    if (fetch <= 0 || disk <= 0 || ceiling <= 0) {
        std::printf("error: a fetch failed or did not arrive byte-exact\n");
        result = 1;
    }
    // The peer fails the benchmark: a missing figure is no comparison.
    if (curl <= 0) {
        std::printf("error: %s\n", g_peerError.empty() ? "curl measured no speed" : g_peerError.c_str());
        result = 1;
    }
    DeleteFileA(WinPath(out).c_str());
    Shell(ctl + " stop bench_lighttpd --dir '" + servers + "'; rm -f '" + big + "'", dir + "/lighttpd.stopped", 15000);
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
    std::string empty = dir + "/md5-empty.bin";
    if (FILE* made0 = std::fopen(WinPath(empty).c_str(), "wb"))
        std::fclose(made0);
    int result = 0;
    // Both sides read the file just written: the cache is warm for each run.
    double ours = Best([&] { return Md5Run(file, want); });
    double peer = Best([&] { return Md5sumRun(dir, file); });
    double startup = 1e9;
    for (int i = 0; i < kRuns; ++i)
        if (double s = Md5sumSeconds(dir, empty); s > 0 && s < startup)
            startup = s;
    std::printf("md5_mb_s: %.1f MB/s\n", ours);
    if (ours <= 0) {
        std::printf("error: the digest differs from md5sum's\n");
        result = 1;
    }
    if (peer > 0 && startup < 1e9) {
        std::printf("md5sum_mb_s: %.1f MB/s\n", peer);
        std::printf("md5sum_startup_ms: %.1f ms\n", startup * 1000);
        std::printf("md5_vs_md5sum: %.2f\n", ours / peer);
    } else {
        std::printf("error: %s\n", g_peerError.c_str());
        result = 1;
    }
    DeleteFileA(WinPath(file).c_str());
    DeleteFileA(WinPath(empty).c_str());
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
