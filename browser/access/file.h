// Local files: the "file" protocol with its directory pages, addresses and
// DOS names, the suffix table that guesses a content type, and the file
// writer stream with its two converters (save to disk, external viewer).
#pragma once
#include "format.h"
#include "loadmgr.h"

#include <string>

// What this module needs from outside the library; an empty slot does the
// least harmful thing (no page, no FTP, a cancelled save, no record).
struct FileHooks {
    // A new structured HTML stream into `sink` (the directory pages).
    Stream* (*Html_newPresentation)(Anchor* anchor, FormatAtom* wanted, Stream* sink);
    // Files on other hosts.
    AccessLoad FtpAccess_load;
    // The save-file dialog with its help context; 1 and the chosen name after OK.
    int (*saveFileDialog)(LPCSTR defaultName, char* chosen, int size);
    // The application's list of temporary files deleted at exit.
    void (*rememberTempFile)(LPCSTR name);
    // The folder of the viewer files, with a trailing '\' (default: the system's).
    LPCSTR (*tempDirectory)();
};
void FileAccess_setHooks(const FileHooks* hooks);  // null: every slot empty

enum {
    FILE_COMPONENT_LENGTH = 12,  // longest last name component that is opened
    FILE_SUFFIX_LENGTH = 63,     // longest [Viewers] type or [Suffixes] list read
    ACCESS_LOCAL_FILE = -25,
};

// Addresses and DOS names, as new winmem strings (null when no memory).
char* FileAccess_localName(LPCSTR address);
char* FileAccess_fileUrl(LPCSTR name);

int16_t FileAccess_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                        LPCSTR forcedName);

struct SuffixEntry {
    char* suffix;  // with its leading '.'
    FormatAtom* format;
    float quality;
};
FormatAtom* FileAccess_formatFromSuffix(LPCSTR name, FormatAtom* defaultFormat);
void Format_setSuffix(LPCSTR suffix, LPCSTR format, float quality);
void Format_registerSuffixes();
void FileAccess_freeSuffixes();
WList FileAccess_suffixes();  // newest row first; null until registered

// A file writer keeps its file only when the transfer ends whole: the end of
// the data came (abort, then free) and every write was taken. Otherwise the
// file it was made for is removed and its commands are not run. A short
// write also ends the copy that feeds it, with ACCESS_WRITE_FAILED.
struct FileWriter : Stream {
    HFILE handle;
    char* command;        // run when the stream is freed, or null
    char* secondCommand;  // run after it, or null
    char* pending;        // bytes not yet written (a write per block costs a system call)
    uint32_t held;
    char* path;           // the file, removed when the transfer does not end whole; null: not known
    int16_t ended;        // the end-of-data notice came
    int16_t failed;       // a write fell short
    int* freed;           // set to 1 when the stream is freed, for a caller that must know; or null
};
// Bytes a file writer gathers before it writes them.
constexpr uint32_t FILE_WRITER_BUFFER = 64 * 1024;
Stream* FileWriter_new(HFILE handle);
// The same for a file of that name, which it removes when the transfer fails.
Stream* FileWriter_newFile(HFILE handle, LPCSTR path);

// Load To Disk: the document of `address` written into the file `path`,
// made anew. 1 when the whole document is in the file. 0 when the load
// failed: the file is removed and the box "Unable to transfer file" is shown
// (owned by `owner`). -1 when the file cannot be made (no box).
int FileAccess_loadToFile(LPCSTR address, LPCSTR path, HWND owner);

Stream* FileAccess_saveToFile(Presentation* presentation, Anchor* anchor, Stream* sink);
Stream* Viewer_saveAndRun(Presentation* presentation, Anchor* anchor, Stream* sink);
// The system's folder of temporary files, with its trailing '\\'.
LPCSTR Viewer_tempDirectory();

// A short file name made from the address: at most 8 safe characters (letters,
// digits, '_', '-') of its last path part, a '.' and at most 3 of its suffix.
std::string Viewer_localFile(LPCSTR address);
// The viewer command: each "%s" becomes the quoted file name, every other
// character is kept as it is.
std::string Viewer_command(LPCSTR command, LPCSTR fileName);

// Directory entries (read-only and directories included, hidden and system
// left out), in lower case into `name` of `size` bytes: the name's length, 0
// when there is no further entry.
int Dir_findFirst(LPCSTR pattern, char* name, int size);
int Dir_findNext(char* name, int size);
