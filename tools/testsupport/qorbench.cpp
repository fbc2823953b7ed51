#include <winsock2.h>

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

double now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / f.QuadPart;
}

std::string unixPath(std::string path)
{
    if (path.size() > 2 && path[1] == ':')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string winPath(const std::string& path)
{
    std::string w = "Z:" + path;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

bool shellMarked(const std::string& command, const std::string& marker, DWORD waitMs)
{
    DeleteFileA(winPath(marker).c_str());
    std::string line = "Z:\\bin\\sh -c \"" + command + "; touch '" + marker + "'\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (DWORD waited = 0; waited < waitMs; waited += 10) {
        if (GetFileAttributesA(winPath(marker).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(10);
    }
    return false;
}

bool shell(const std::string& command, const std::string& dir, DWORD waitMs)
{
    return shellMarked("cd '" + dir + "' && " + command, dir + "/done.marker", waitMs);
}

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

int freeLoopbackPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    int len = sizeof a;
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
        double start = now();
        int n;
        while ((n = recv(s, buf.data(), block, 0)) > 0)
            got.bytes += n;
        got.seconds = now() - start;
    }
    closesocket(s);
    return got;
}

double toolSeconds(const std::string& command, const std::string& dir)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        std::string timed = "s=$(date +%s%N); " + command + " >/dev/null 2>&1; e=$(date +%s%N); echo $((e-s)) > took.txt";
        if (!shell(timed, dir, 120000))
            return 0;
        double t = std::atof(readFile(dir + "/took.txt").c_str()) / 1e9;
        if (t > 0 && t < best)
            best = t;
    }
    return best < 1e9 ? best : 0;
}

} // namespace bench
