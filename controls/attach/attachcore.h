// What the attachment window decides without a window: titles, extensions,
// associated programs, command lines and the icon grid's arithmetic.
#pragma once
#include <windows.h>
#include <string>

namespace attach {

// What follows the last '\\', '/' or ':'.
std::string FileName(const std::string& path);
// The file name lower-cased and cut to 12 characters: the text under the icon.
std::string Title(const std::string& path);
// The part of the file name after its last dot; empty when there is no dot.
std::string Extension(const std::string& fileName);
bool HasDot(const std::string& fileName);
// Extensions whose files run as programs: a received one asks first.
bool IsProgramExtension(const std::string& extension);

// The program of an open command: a quoted program whole, else up to the
// first blank; environment strings expanded. "%1" (the file itself) and an
// empty command give no program.
std::string ProgramFromCommand(const std::string& command);
// The program of a WIN.INI [Extensions] value: up to the first blank or '^'.
std::string ProgramFromExtensionsValue(const std::string& value);
// The associated program of an extension (without its dot): the registration
// database, then WIN.INI [Extensions]; empty when there is none.
std::string AssociatedProgram(const std::string& extension);
// The default value of a key under HKEY_CLASSES_ROOT, any length, as stored
// (REG_SZ or REG_EXPAND_SZ, with or without its NUL); false when it is
// missing or not text. Environment strings are expanded once the program
// is cut out of the command, so that a blank they bring stays in it.
bool ReadClassValue(const std::string& key, std::string& value);

// The command line that opens `path`: with a program "program" "path",
// without one the quoted path itself.
std::string OpenCommandLine(const std::string& program, const std::string& path);

// "%s" of a language module text filled with `argument`, or "%d" with `number`.
std::string FormatText(const char* format, const std::string& argument);
std::string FormatNumber(const char* format, int number);

// The icon grid. Icons go left to right from (x0, y0); after one of width w
// at x the next goes to x + w + 6, unless x + 2w + 6 exceeds the client
// width: then to x0 one row lower.
struct Grid {
    int x0;
    int y0;
    int rowHeight;  // SM_CYICONSPACING
};
POINT NextPosition(const Grid& grid, POINT at, int width, int clientWidth);
// Rows that hold icons, the last one placed at `lastY`; 0 without icons.
int RowsHolding(const Grid& grid, bool any, int lastY);

// The 0 to 1000 scroll model over content `rows` x rowHeight high.
enum class Scroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };
// The new position (0 to 1000) for a scroll action; `thumb` for Thumb.
int ScrollPosition(const Grid& grid, int rows, int position, Scroll action, int thumb);
// The content offset in pixels of a position.
int ScrollOffset(const Grid& grid, int rows, int position);

} // namespace attach
