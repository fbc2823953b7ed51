// The browser started as a user starts it, until the page it was given is
// laid out (the time the program writes to its timing log): a local 1 MB
// page beside an empty Win32 program and beside w3m -dump of the same page;
// then a 10 MB text/plain page from Python's http.server on loopback with
// the logo's animation on and off.
#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_dir;   // Linux path of the bench's own folder
std::string g_dist;  // Windows path of the installed suite

std::string ReadText(const std::string& windowsPath)
{
    return bench::readFile(bench::unixPath(windowsPath));
}

void WriteText(const std::string& windowsPath, const std::string& text)
{
    FILE* f = std::fopen(windowsPath.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The program's times of its "shown" line (the frame is up and the page's
// load begins) and of the first layout of the page whose address holds
// `marker` (the empty window is laid out too, before any page), in
// milliseconds of the performance counter, the bench's clock too; -1 for a
// line the log has not (yet: a line still being written does not count).
struct LogTimes {
    double shown = -1, laidOut = -1;
};

LogTimes TimesOf(const std::string& log, const std::string& marker)
{
    LogTimes times;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            break;
        std::string line = log.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 6, "shown ") == 0)
            times.shown = std::atof(line.c_str() + 6);
        else if (times.laidOut < 0 && line.compare(0, 7, "layout ") == 0 && line.find(marker) != std::string::npos)
            times.laidOut = std::atof(line.c_str() + 7);
    }
    return times;
}

// Seconds from the start of `exe` until its timing log shows the page laid
// out, or until it ends when no log is named; 0 when it failed or took more than a minute. The browser
// is closed afterwards. `load` gets the page's load time from the log.
double Run(const std::string& exe, const std::string& arguments, const std::string& settings,
           const std::string& timingLog, const std::string& marker = "", double* load = nullptr)
{
    if (!timingLog.empty())
        DeleteFileA(timingLog.c_str());
    std::string line = "\"" + exe + "\" " + arguments;
    SetEnvironmentVariableA("VINDEL.INI", settings.empty() ? nullptr : settings.c_str());
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    double start = bench::now();
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, g_dist.c_str(), &si, &pi))
        return 0;
    double seconds = 0;
    if (timingLog.empty()) {
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
            seconds = bench::now() - start;
    } else {
        // The figure is the layout's time in the program's own log, so the
        // log is read seldom: each look is a few requests to the server the
        // browser waits on too.
        while (bench::now() - start < 60) {
            const LogTimes times = TimesOf(ReadText(timingLog), marker);
            if (times.laidOut >= 0) {
                const double laidOut = times.laidOut / 1000;
                seconds = laidOut > start ? laidOut - start : bench::now() - start;
                // The load itself: from the frame shown to the page laid out.
                if (load)
                    *load = times.shown >= 0 && times.laidOut >= times.shown ? (times.laidOut - times.shown) / 1000 : 0;
                break;
            }
            if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0)
                break;
        }
        // Closed as a person closes it: the frame by its class.
        HWND frame = FindWindowA("QORVindel", nullptr);
        if (frame)
            PostMessageA(frame, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return seconds;
}

double Median(std::vector<double> runs)
{
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    const size_t half = runs.size() / 2;
    return runs.size() % 2 ? runs[half] : (runs[half - 1] + runs[half]) / 2;
}

std::string Page(size_t bytes)
{
    std::string page = "<HTML><HEAD><TITLE>A page of one megabyte</TITLE></HEAD><BODY><H1>One megabyte</H1>\n";
    for (int n = 0; page.size() < bytes; ++n) {
        page += "<P>Paragraph " + std::to_string(n) +
                ": the browser breaks these words into lines as w3m does, word after word, until the line is full "
                "and the next one begins; <B>some words</B> are bold and <A HREF=\"#p\">some</A> are links.\n";
    }
    return page + "</BODY></HTML>\n";
}

} // namespace

int main()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin = self;
    bin.erase(bin.find_last_of('\\'));
    g_dist = bin + "\\..\\dist";
    std::string dir = bin + "\\startup";
    CreateDirectoryA(dir.c_str(), nullptr);
    g_dir = bench::unixPath(dir);
    const std::string browser = g_dist + "\\QORVDL.EXE";
    const std::string log = dir + "\\timing.log";
    const std::string settings = dir + "\\qorvdl.ini";
    const std::string fonts = ReadText(g_dist + "\\QORVDL.INI");
    if (fonts.empty() || GetFileAttributesA(browser.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("error: the installed browser is missing in %s\n", g_dist.c_str());
        return 1;
    }
    auto settingsWith = [&](const std::string& animation) {
        WriteText(settings, fonts);
        WritePrivateProfileStringA("Main", "Timing Log", log.c_str(), settings.c_str());
        WritePrivateProfileStringA("Main", "Logo Animation", animation.c_str(), settings.c_str());
    };

    // A local page of 1 MB.
    const std::string page = dir + "\\page1mb.htm";
    WriteText(page, Page(1 << 20));
    settingsWith("yes");
    // The three take turns, five rounds, and each figure is the best of its
    // runs: a change in the machine's load falls on all three alike.
    double startup = 0, empty = 0, w3m = 0;
    std::string why;
    for (int round = 0; round < 5; ++round) {
        double runs[3] = {Run(browser, page, settings, log, "page1mb.htm"), Run(dir + "\\emptyprog.exe", "", "", ""),
                          bench::toolSeconds("w3m -T text/html -dump page1mb.htm > /dev/null", g_dir, &why)};
        double* best[3] = {&startup, &empty, &w3m};
        for (int i = 0; i < 3; ++i)
            if (runs[i] <= 0)
                *best[i] = -1;
            else if (*best[i] == 0 || (*best[i] > 0 && runs[i] < *best[i]))
                *best[i] = runs[i];
    }
    if (startup <= 0 || empty <= 0 || w3m <= 0) {
        std::printf("error: startup %.3f empty %.3f w3m %.3f %s\n", startup, empty, w3m, why.c_str());
        return 1;
    }
    std::printf("startup_page_s: %.3f s\n", startup);
    std::printf("empty_program_s: %.3f s\n", empty);
    std::printf("w3m_dump_1mb_s: %.3f s\n", w3m);
    std::printf("startup_vs_w3m: %.2f\n", (startup - empty) / w3m);

    // 10 MB of text/plain from Python's http.server, through the harness's starter.
    const std::string servers = g_dir + "/servers";
    const std::string ctl = "/usr/bin/python3 '" QOR_SOURCE_DIR "/tools/servers/serverctl.py'";
    std::string text;
    text.reserve(10 << 20);
    for (int n = 0; text.size() < (10u << 20); ++n)
        text += "Line " + std::to_string(n) + " of ten megabytes of plain text, read a block at a time.\n";
    CreateDirectoryA((dir + "\\www").c_str(), nullptr);
    WriteText(dir + "\\www\\page10mb.txt", text);
    std::string start = ctl + " start bench_http --dir '" + servers + "' -- timeout 600 /usr/bin/python3 -m http.server --bind {host} {port} --directory '" +
                        g_dir + "/www'";
    int port = 0;
    if (bench::shell(start + " > server.log 2>&1", g_dir, 30000, &why))
        port = std::atoi(bench::readFile(servers + "/bench_http/port").c_str());
    if (port <= 0) {
        std::printf("error: http.server did not start: %s\n", why.c_str());
        return 1;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/page10mb.txt";
    // The two kinds of run take turns, each first in every other round, so a
    // change in the machine's load falls on both alike.
    // A run counts the load alone (the program's own log, from the frame shown
    // to the page laid out): the start of the process, which the logo has no
    // part in, would add its own swings to both.
    // Each figure is the median of its ten runs: the logo's share is about
    // a percent, and the best of a few runs follows whichever side had the
    // one quiet moment of the machine.
    std::vector<double> animatedRuns, stillRuns;
    bool failed = false;
    for (int i = 0; i < 10 && !failed; ++i) {
        std::vector<double>* first = i % 2 ? &stillRuns : &animatedRuns;
        std::vector<double>* second = i % 2 ? &animatedRuns : &stillRuns;
        for (std::vector<double>* runs : {first, second}) {
            settingsWith(runs == &animatedRuns ? "yes" : "no");
            double t = 0;
            if (Run(browser, address, settings, log, "page10mb.txt", &t) <= 0 || t <= 0) {
                failed = true;
                break;
            }
            runs->push_back(t);
        }
    }
    bench::shell(ctl + " stop bench_http --dir '" + servers + "'", g_dir, 15000);
    const double animated = failed ? 0 : Median(animatedRuns), still = failed ? 0 : Median(stillRuns);
    if (animated <= 0 || still <= 0) {
        std::printf("error: the 10 MB page did not load (animated %.3f, still %.3f)\n", animated, still);
        return 1;
    }
    std::printf("page_10mb_anim_s: %.3f s\n", animated);
    std::printf("page_10mb_still_s: %.3f s\n", still);
    std::printf("logo_overhead: %.2f\n", animated / still);
    return 0;
}
