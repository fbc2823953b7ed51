// A viewer for the tests: appends its command line and the bytes of the
// file it names (quoted, as the browser passes it) to the file beside it
// named as itself with ".log" for ".exe".
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n < 4 || n >= sizeof self)
        return 1;
    std::string log(self, n - 4);
    log += ".log";
    std::string line = commandLine ? commandLine : "";
    std::string name = line;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    std::string bytes;
    if (FILE* in = std::fopen(name.c_str(), "rb")) {
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0)
            bytes.append(block, got);
        std::fclose(in);
    }
    FILE* out = std::fopen(log.c_str(), "ab");
    if (!out)
        return 1;
    std::fprintf(out, "%s\n%s\n", line.c_str(), bytes.c_str());
    std::fclose(out);
    return 0;
}
