// BINTXT.DLL: one file to one UU-encoded file in the temporary directory,
// and an encoded file (as the mail store keeps it, end marker included) back
// to the file it names, in a fresh folder of its own.
#include "mailapi.h"
#include "uucode.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// 45 * 5825 = 262125 bytes. EncodeLines closes a short line at the end of each call's input, so a
// chunk that is not a multiple of 45 would leave a short line in the middle of the file.
constexpr DWORD kReadChunk = (DWORD)uu::kLineBytes * 5825; // about 256 KB, whole lines
constexpr size_t kWriteChunk = 256 * 1024;

// Owns one file handle and closes it on every way out of a function. Failure is tested against
// INVALID_HANDLE_VALUE, which is what CreateFileA returns, not against null. Close may be called
// early: the destructor then finds nothing left to close.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() { Close(); }
    void Close()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Empty data succeeds without a call to WriteFile, and a write that takes fewer bytes than asked
// counts as a failure.
bool WriteAll(HANDLE file, const std::string& data)
{
    DWORD wrote = 0;
    return data.empty() || (WriteFile(file, data.data(), (DWORD)data.size(), &wrote, nullptr) && wrote == data.size());
}

std::string TempDir()
{
    char dir[MAX_PATH];
    // On success the result is the length without the NUL; when the buffer is too small it is the
    // size needed. A value of sizeof dir or more therefore means that dir holds no path.
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n >= sizeof dir)
        return "";
    std::string path(dir, n);
    if (path.back() != '\\')
        path += '\\';
    return path;
}

// A new empty folder in the temporary directory.
std::string FreshDir()
{
    std::string base = TempDir();
    if (base.empty())
        return "";
    // Time and process id spread the starting points of different callers. The step 7919 is odd,
    // so the 4096 tries give 4096 different values within 20 bits: a seed of 0 tries BTX00000,
    // then BTX01EEF.
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (DWORD i = 0; i < 4096; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BTX%05lX", (unsigned long)((seed + i * 7919) & 0xFFFFF));
        std::string dir = base + name;
        // Creating the folder is also the test that it is new, so two processes cannot both take
        // the same name.
        if (CreateDirectoryA(dir.c_str(), nullptr))
            return dir + "\\";
        // Only a name already in use is worth another try; a missing or read-only directory would
        // fail every time.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
    }
    return "";
}

// The part after the last separator or drive colon: both "C:\mail\a.txt" and "C:a.txt" give
// "a.txt".
std::string BaseName(const char* path)
{
    std::string p = path;
    size_t cut = p.find_last_of("\\/:");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// The text of a movable (or fixed) block, bounded by its size.
bool BlockText(HGLOBAL block, std::string& text)
{
    SIZE_T size = GlobalSize(block);
    const char* p = size ? (const char*)GlobalLock(block) : nullptr;
    if (!p)
        return false;
    size_t n = 0;
    // Stops at the NUL or at the block's end, so a block without a NUL is read whole and no
    // further.
    while (n < size && p[n])
        ++n;
    text.assign(p, n);
    GlobalUnlock(block);
    return true;
}

} // namespace

extern "C" {

// Returns 0 with the path of the encoded file in `name`; that file is then the caller's to delete.
// On failure it returns a BINTXT code, leaves the block unwritten and deletes the temporary file
// if it was already made.
int WINAPI uuencode(HWND window, LPCSTR source, HGLOBAL name, int size, int single, int a, int b)
{
    (void)window;
    (void)single;
    (void)a;
    (void)b;
    if (!source || !*source || !name || size <= 0)
        return BINTXT_BADARG;
    // The caller may believe the block bigger than it is: its own size counts.
    SIZE_T blockSize = GlobalSize(name);
    if (!blockSize)
        return BINTXT_BADARG;
    size_t room = (size_t)size < blockSize ? (size_t)size : blockSize;
    Handle in;
    in.h = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
    if (!in.ok())
        return BINTXT_CANTOPEN;
    std::string dir = TempDir();
    char path[MAX_PATH];
    // With 0 as its number GetTempFileNameA creates the file as well as naming it, so every
    // failure from here on has to delete it.
    if (dir.empty() || !GetTempFileNameA(dir.c_str(), "UUE", 0, path))
        return BINTXT_CANTCREATE;
    // Tested before the encoding, so that a large source is not encoded for a path that cannot be
    // handed back. The 1 is for the NUL.
    if (std::strlen(path) + 1 > room) {
        DeleteFileA(path);
        return BINTXT_TOOLONG;
    }
    Handle out;
    out.h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!out.ok()) {
        DeleteFileA(path);
        return BINTXT_CANTCREATE;
    }
    std::string chunk(kReadChunk, '\0');
    // The "begin" line waits in `text` for the first write. With an empty source the loop ends at
    // once, and the line goes out together with the tail.
    std::string text = uu::BeginLine(BaseName(source));
    int result = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.h, &chunk[0], kReadChunk, &got, nullptr)) {
            result = BINTXT_READFAILED;
            break;
        }
        // A successful read of no bytes is the end of the file.
        if (got == 0)
            break;
        uu::EncodeLines((const unsigned char*)chunk.data(), got, text);
        if (!WriteAll(out.h, text)) {
            result = BINTXT_WRITEFAILED;
            break;
        }
        text.clear();
    }
    if (result == 0) {
        text += uu::kTail;
        if (!WriteAll(out.h, text))
            result = BINTXT_WRITEFAILED;
    }
    // The file was opened without sharing, so DeleteFileA would fail while this handle is open.
    out.Close();
    if (result != 0) {
        DeleteFileA(path);
        return result;
    }
    char* block = (char*)GlobalLock(name);
    if (!block) {
        DeleteFileA(path);
        return BINTXT_NOMEMORY;
    }
    std::memcpy(block, path, std::strlen(path) + 1);
    GlobalUnlock(name);
    return 0;
}

// Returns 0 with the decoded file's path in `decoded`, or a BINTXT code with `decoded` untouched
// and the partial file and its folder removed. The source is read in chunks, cut into lines and
// fed to the decoder; the output file is made only when a "begin" line has given its name.
int WINAPI uudecode(HWND window, HGLOBAL source, LPSTR decoded, int size, int flag)
{
    (void)window;
    (void)flag;
    std::string sourcePath;
    if (!source || !decoded || size <= 0 || !BlockText(source, sourcePath) || sourcePath.empty())
        return BINTXT_BADARG;
    Handle in;
    in.h = CreateFileA(sourcePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!in.ok())
        return BINTXT_CANTOPEN;
    uu::Decoder decoder;
    Handle out;
    std::string dir, path, bytes, pending, line;
    std::string chunk(kReadChunk, '\0');
    int result = 0;
    bool ended = false;
    // Gives the decoder one line and acts on the answer. Failures are left in `result` and the end
    // in `ended`; the read loops watch these two, not the return value.
    auto takeLine = [&](const std::string& text) -> bool {
        bool wasBegun = decoder.begun();
        uu::Decoder::Result r = decoder.Line(text, bytes);
        if (r == uu::Decoder::BadData || r == uu::Decoder::NoEnd) {
            result = r == uu::Decoder::BadData ? BINTXT_BADDATA : BINTXT_NOEND;
            return false;
        }
        // This line was the "begin" line, so the name is now known and the file can be made before
        // any data arrives.
        if (!wasBegun && decoder.begun()) {
            dir = FreshDir();
            if (dir.empty()) {
                result = BINTXT_CANTCREATE;
                return false;
            }
            size_t limit = (size_t)size < MAX_PATH ? (size_t)size : MAX_PATH;
            // The first test keeps the unsigned subtraction from wrapping. With a size of 150 and
            // a folder path of 40 characters the name may take 109, which leaves one byte for the
            // NUL.
            std::string name = limit > dir.size() + 1 ? uu::SafeName(decoder.name(), limit - dir.size() - 1) : "";
            if (name.empty()) {
                result = BINTXT_TOOLONG;
                return false;
            }
            path = dir + name;
            out.h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (!out.ok()) {
                result = BINTXT_CANTCREATE;
                // An empty path tells the cleanup below that there is no file of this call's to
                // delete.
                path.clear();
                return false;
            }
        }
        // Decoded bytes gather to about 256 KB before a write; the rest goes out when the "end"
        // line comes.
        if (bytes.size() >= kWriteChunk || (r == uu::Decoder::Done && out.ok())) {
            if (!WriteAll(out.h, bytes)) {
                result = BINTXT_WRITEFAILED;
                return false;
            }
            bytes.clear();
        }
        if (r == uu::Decoder::Done)
            ended = true;
        return true;
    };
    while (!ended && result == 0) {
        DWORD got = 0;
        if (!ReadFile(in.h, &chunk[0], kReadChunk, &got, nullptr)) {
            result = BINTXT_READFAILED;
            break;
        }
        if (got == 0) {
            // The last line may lack a line feed; it still counts, so a file that stops right
            // after "end" decodes.
            if (!pending.empty()) {
                line.swap(pending);
                pending.clear();
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                takeLine(line);
            }
            break;
        }
        size_t at = 0;
        while (at < got && !ended && result == 0) {
            const void* lf = std::memchr(chunk.data() + at, '\n', got - at);
            if (!lf) {
                // The chunk ends inside a line: the piece waits in `pending` and the next read
                // completes it.
                pending.append(chunk, at, got - at);
                break;
            }
            size_t end = (size_t)((const char*)lf - chunk.data());
            pending.append(chunk, at, end - at);
            at = end + 1;
            while (!pending.empty() && pending.back() == '\r')
                pending.pop_back();
            line.swap(pending);
            pending.clear();
            takeLine(line);
        }
    }
    out.Close();
    // The order tells the two cases apart: no "begin" line at all is NODATA, a "begin" without its
    // "end" is NOEND.
    if (result == 0 && !decoder.begun())
        result = BINTXT_NODATA;
    if (result == 0 && !decoder.done())
        result = BINTXT_NOEND;
    if (result == 0 && path.size() + 1 > (size_t)size)
        result = BINTXT_TOOLONG;
    if (result != 0) {
        // The file goes first, since RemoveDirectoryA takes only an empty folder.
        if (!path.empty())
            DeleteFileA(path.c_str());
        if (!dir.empty())
            RemoveDirectoryA(dir.c_str());
        return result;
    }
    std::memcpy(decoded, path.c_str(), path.size() + 1);
    return 0;
}

// Returns 1 when a text was copied, cut to size - 1 characters and a NUL if need be, and 0 for an
// unknown code or a missing buffer.
int WINAPI uugeterrormsg(int code, LPSTR buffer, int size)
{
    const char* text = nullptr;
    switch (code) {
    case BINTXT_CANTOPEN: text = "The file cannot be opened."; break;
    case BINTXT_CANTCREATE: text = "The encoded or decoded file cannot be made."; break;
    case BINTXT_NODATA: text = "The file holds no UU-encoded data."; break;
    case BINTXT_TOOLONG: text = "The file's path does not fit the space given for it."; break;
    case BINTXT_WRITEFAILED: text = "The file could not be written (is the disk full?)."; break;
    case BINTXT_BADARG: text = "The request to the coding library was incomplete."; break;
    case BINTXT_NOMEMORY: text = "There is not enough memory."; break;
    case BINTXT_READFAILED: text = "The file could not be read."; break;
    case BINTXT_BADDATA: text = "The UU-encoded data is damaged."; break;
    case BINTXT_NOEND: text = "The UU-encoded data ends before its \"end\" line."; break;
    default: return 0;
    }
    if (!buffer || size <= 0)
        return 0;
    std::snprintf(buffer, (size_t)size, "%s", text);
    return 1;
}

} // extern "C"
