/*
 * Turns file paths into display names, finds the program registered for an extension, builds
 * command lines and message texts, and does the arithmetic for a scrolling grid of items. The
 * lookup runs from AssociatedProgram through ReadClassValue to ProgramFromCommand, with the
 * Extensions profile section as the fallback. The grid functions work as a chain: the last y from
 * NextPosition gives the row count in RowsHolding, which ScrollPosition and ScrollOffset need. No
 * state is kept between calls; results depend on the arguments and, for the lookup, on the
 * registry, profile and environment.
 */
#include "attachcore.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace attach {

std::string FileName(const std::string& path)
{
    // The colon counts as a separator too, so "C:a.txt" gives "a.txt"; a path ending in a
    // separator gives an empty name.
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Title(const std::string& path)
{
    std::string title = FileName(path).substr(0, 12);
    if (!title.empty())
        CharLowerBuffA(title.data(), (DWORD)title.size());
    return title;
}

std::string Extension(const std::string& fileName)
{
    // The last dot decides: "a.tar.gz" gives "gz". "name." and "name" both give an empty string;
    // HasDot tells them apart.
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

bool HasDot(const std::string& fileName)
{
    return fileName.find('.') != std::string::npos;
}

bool IsProgramExtension(const std::string& extension)
{
    static const char* const programs[] = {"exe", "com", "bat", "cmd", "pif", "scr"};
    for (const char* p : programs)
        if (lstrcmpiA(extension.c_str(), p) == 0)
            return true;
    return false;
}

namespace {

std::string expand(const std::string& text)
{
    if (text.find('%') == std::string::npos)
        return text;
    // The first call only asks for the size needed. If the second fails or no longer fits, the
    // text is returned unexpanded.
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (n == 0)
        return text;
    std::vector<char> out(n + 1);
    DWORD m = ExpandEnvironmentStringsA(text.c_str(), out.data(), (DWORD)out.size());
    return m == 0 || m > out.size() ? text : std::string(out.data());
}

// A command such as "%1" %* runs the opened file itself, so it names no separate program.
bool isFileItself(const std::string& program)
{
    return lstrcmpiA(program.c_str(), "%1") == 0 || lstrcmpiA(program.c_str(), "%L") == 0;
}

} // namespace

std::string ProgramFromCommand(const std::string& command)
{
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    std::string program;
    if (command[start] == '"') {
        // Without a closing quote, the rest of the command is taken as the program.
        size_t end = command.find('"', start + 1);
        program = command.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    } else {
        size_t end = command.find_first_of(" \t", start);
        program = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    if (isFileItself(program))
        return {};
    return expand(program);
}

std::string ProgramFromExtensionsValue(const std::string& value)
{
    size_t start = value.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    // The caret stands for the file name in these entries, so "notepad.exe ^.txt" gives
    // "notepad.exe".
    size_t end = value.find_first_of(" \t^", start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ReadClassValue(const std::string& key, std::string& value)
{
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    std::vector<char> data(MAX_PATH + 1);
    DWORD type = 0, size = 0;
    LONG result;
    for (;;) {
        size = (DWORD)data.size();
        result = RegQueryValueExA(handle, nullptr, nullptr, &type, (BYTE*)data.data(), &size);
        if (result != ERROR_MORE_DATA || data.size() > (1u << 20))
            break;
        // At least doubling ensures progress on each retry; the loop gives up once a buffer of
        // more than 1 MiB is still too small.
        data.resize(std::max<size_t>(size + 1, data.size() * 2));
    }
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A value need not end in NUL: take its bytes up to the first one.
    size = std::min<DWORD>(size, (DWORD)data.size());
    value.assign(data.data(), std::find(data.data(), data.data() + size, '\0'));
    return true;
}

std::string AssociatedProgram(const std::string& extension)
{
    if (extension.empty())
        return {};
    std::string type;
    std::string program;
    if (ReadClassValue("." + extension, type)) {
        std::string command;
        // With an empty class name, the open command is looked up under the extension's own key.
        if (ReadClassValue((type.empty() ? "." + extension : type) + "\\shell\\open\\command", command))
            program = ProgramFromCommand(command);
    }
    if (!program.empty())
        return program;
    std::vector<char> value(1024);
    DWORD n = GetProfileStringA("Extensions", extension.c_str(), "", value.data(), (DWORD)value.size());
    return ProgramFromExtensionsValue(std::string(value.data(), n));
}

std::string OpenCommandLine(const std::string& program, const std::string& path)
{
    if (program.empty())
        return "\"" + path + "\"";
    return "\"" + program + "\" \"" + path + "\"";
}

// Only %s and %% are special; other characters are copied, and a null format gives an empty
// string. The argument is never scanned, so percent signs in it stay as they are.
std::string FormatText(const char* format, const std::string& argument)
{
    std::string out;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += argument;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string FormatNumber(const char* format, int number)
{
    std::string out;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(number);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

POINT NextPosition(const Grid& grid, POINT at, int width, int clientWidth)
{
    // Tests the right edge of the next item, not of the one at this position: with width 80 and
    // client width 400, x 234 still leads to 320, ending exactly at 400.
    if (at.x + 2 * width + 6 > clientWidth)
        return {grid.x0, at.y + grid.rowHeight};
    return {at.x + width + 6, at.y};
}

int RowsHolding(const Grid& grid, bool any, int lastY)
{
    if (!any || grid.rowHeight <= 0)
        return 0;
    // With rows 60 high, a last y of 130 gives 130 / 60 + 1 = 3 rows.
    return lastY / grid.rowHeight + 1;
}

// Positions are thousandths of the content height, 0 to 1000, not pixels.
int ScrollPosition(const Grid& grid, int rows, int position, Scroll action, int thumb)
{
    int height = rows * grid.rowHeight;
    if (height <= 0)
        return position;
    int pixels = 0;
    switch (action) {
    case Scroll::LineUp: pixels = -10; break;
    case Scroll::LineDown: pixels = 10; break;
    case Scroll::PageUp: pixels = -grid.rowHeight; break;
    case Scroll::PageDown: pixels = grid.rowHeight; break;
    case Scroll::Top: return 0;
    case Scroll::Bottom: return 1000;
    case Scroll::Thumb: return std::clamp(thumb, 0, 1000);
    }
    // Three rows of 60 make 180 pixels, so a line down adds 10 * 1000 / 180 = 55.
    int change = pixels * 1000 / height;
    // Content taller than 100 rows' worth still moves by a line.
    if (change == 0)
        change = pixels < 0 ? -1 : 1;
    return std::clamp(position + change, 0, 1000);
}

int ScrollOffset(const Grid& grid, int rows, int position)
{
    // MulDiv rounds to nearest and keeps a 64-bit product: position 55 of 180 pixels is 9.9,
    // giving 10.
    return MulDiv(rows * grid.rowHeight, position, 1000);
}

} // namespace attach
