/*
 * Each call tries its routes in a fixed order: a procedure installed in this process, then the
 * log, then the real Windows call. A box or a help call ends at the log when one is configured,
 * while a program start is logged and still goes on to WinExec. The setters and the calls share
 * one procedure and one context pointer per kind.
 */
#include "funnel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

FunnelBoxProc g_boxProc;
void* g_boxContext;
FunnelExecProc g_execProc;
void* g_execContext;
FunnelHelpProc g_helpProc;
void* g_helpContext;

// One log line per event: fields joined by '|', line ends inside texts escaped.
std::string escape(LPCSTR text)
{
    std::string out;
    // A null text logs as an empty field.
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Doubling the backslash keeps a typed backslash and n apart from an escaped line end.
        case '\\': out += "\\\\"; break;
        default: out += *p;
        }
    }
    return out;
}

// Returns whether a log is configured, not whether the line was written: with a path that cannot
// be opened, boxes and help still stay hidden.
bool logLine(const std::string& line)
{
    char path[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableA("QOR_FUNNEL_LOG", path, sizeof path);
    // Zero means unset or empty; a result of the buffer size or more means the path did not fit.
    // Both count as no log.
    if (n == 0 || n >= sizeof path)
        return false;
    FILE* f = std::fopen(path, "ab");
    if (f) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
    return true;
}

int answerFromEnvironment(UINT type)
{
    char value[32];
    DWORD n = GetEnvironmentVariableA("QOR_FUNNEL_ANSWER", value, sizeof value);
    if (n > 0 && n < sizeof value) {
        int answer = std::atoi(value);
        // atoi gives 0 for text that is no number, which falls through to the default button.
        if (answer > 0)
            return answer;
    }
    return Funnel_DefaultAnswer(type);
}

} // namespace

int Funnel_DefaultAnswer(UINT type)
{
    // Indexed by the box type, then by the default button; short rows repeat their last button so
    // every column holds a valid answer.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},           // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    UINT kind = type & MB_TYPEMASK;
    if (kind >= sizeof buttons / sizeof buttons[0])
        kind = 0;
    // MB_YESNO with MB_DEFBUTTON2 (0x100) gives row 4, column 1: IDNO. A fourth default button
    // gives 3 and falls back to the first.
    UINT def = (type & MB_DEFMASK) >> 8;
    if (def > 2)
        def = 0;
    return buttons[kind][def];
}

int Funnel_MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (g_boxProc)
        return g_boxProc(g_boxContext, owner, text, caption, type);
    char head[32];
    std::snprintf(head, sizeof head, "box|%#x|", type);
    if (logLine(head + escape(caption) + "|" + escape(text)))
        return answerFromEnvironment(type);
    return MessageBoxA(owner, text, caption, type);
}

UINT Funnel_WinExec(LPCSTR commandLine, UINT show)
{
    if (g_execProc)
        return g_execProc(g_execContext, commandLine, show);
    logLine("exec|" + std::to_string(show) + "|" + escape(commandLine));
    return WinExec(commandLine, show);
}

BOOL Funnel_WinHelp(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data)
{
    if (g_helpProc)
        return g_helpProc(g_helpContext, owner, helpFile, command, data);
    if (logLine("help|" + std::to_string(command) + "|" + std::to_string(data) + "|" + escape(helpFile)))
        return TRUE;
    return WinHelpA(owner, helpFile, command, data);
}

void Funnel_SetBoxProc(FunnelBoxProc proc, void* context)
{
    g_boxProc = proc;
    g_boxContext = context;
}

void Funnel_SetExecProc(FunnelExecProc proc, void* context)
{
    g_execProc = proc;
    g_execContext = context;
}

void Funnel_SetHelpProc(FunnelHelpProc proc, void* context)
{
    g_helpProc = proc;
    g_helpContext = context;
}
