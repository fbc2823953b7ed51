/*
 * Gives the store its file access: a table of Win32 procedures, a pointer to the table in use, and
 * StoreFile and the path functions, which call through that pointer. The procedures answer 1 or 0
 * and StoreFile turns that into true or false; the system's error code is kept by Open alone. The
 * pointer is read again at each call, so a table set while a file is open is handed the handle
 * that the earlier table opened. Written data is on the disk for certain only after Commit.
 */
#include "storeio.h"

namespace {

HANDLE OpenFile(void*, const char* path, int mode, DWORD* error)
{
    // Writers share reading but not writing, so a second open for writing fails while one is held.
    DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ, how = OPEN_EXISTING;
    switch (mode) {
    // A reader has to share writing, or it could not open a file that a writer already holds.
    // Sharing deletion lets the file be removed while it is being read.
    case StoreOpenRead:
        access = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        break;
    case StoreOpenWrite: break;
    case StoreCreateNew: how = CREATE_NEW; break;
    default: how = CREATE_ALWAYS; break;
    }
    HANDLE h = CreateFileA(path, access, share, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return h;
}

int ReadFileProc(void*, HANDLE f, void* buffer, DWORD size, DWORD* got)
{
    *got = 0;
    return ReadFile(f, buffer, size, got, nullptr) ? 1 : 0;
}

int WriteFileProc(void*, HANDLE f, const void* data, DWORD size, DWORD* wrote)
{
    *wrote = 0;
    return WriteFile(f, data, size, wrote, nullptr) ? 1 : 0;
}

int SeekProc(void*, HANDLE f, int64_t to, DWORD origin, int64_t* at)
{
    LARGE_INTEGER d, r;
    d.QuadPart = to;
    if (!SetFilePointerEx(f, d, &r, origin))
        return 0;
    if (at)
        *at = r.QuadPart;
    return 1;
}

int SizeProc(void*, HANDLE f, int64_t* size)
{
    LARGE_INTEGER s;
    if (!GetFileSizeEx(f, &s))
        return 0;
    *size = s.QuadPart;
    return 1;
}

int TruncateProc(void*, HANDLE f) { return SetEndOfFile(f) ? 1 : 0; }
int CommitProc(void*, HANDLE f) { return FlushFileBuffers(f) ? 1 : 0; }
void CloseProc(void*, HANDLE f) { CloseHandle(f); }
int RemoveProc(void*, const char* path) { return DeleteFileA(path) ? 1 : 0; }

int RenameProc(void*, const char* from, const char* to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    // Write-through holds the return until the move is on the disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

int ExistsProc(void*, const char* path)
{
    DWORD a = GetFileAttributesA(path);
    // Just these two errors prove that the file is missing. Another one, such as access denied,
    // gives -1, so that callers do not take an unreadable file for an absent one.
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : -1;
    }
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

int FindProc(void*, const char* pattern, std::vector<std::string>* names)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    // A pattern that matches nothing is a success with no names added.
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names->push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return 1;
}

// Filled by position, so the order must be that of the fields of StoreIo. TruncateProc and
// CommitProc have the same signature and could be swapped without a compile error.
const StoreIo kDefault = {nullptr,  OpenFile,  ReadFileProc, WriteFileProc, SeekProc,   SizeProc, TruncateProc,
                          CommitProc, CloseProc, RemoveProc,   RenameProc,    ExistsProc, FindProc};
const StoreIo* g_io = &kDefault;

const StoreIo& Io() { return *g_io; }

} // namespace

const StoreIo* StoreIo_get() { return g_io; }
const StoreIo* StoreIo_default() { return &kDefault; }
void StoreIo_set(const StoreIo* io) { g_io = io ? io : &kDefault; }

// Closes the file held before, so one object can be opened again and again. The path is kept even
// when the open fails.
bool StoreFile::Open(const std::string& path, StoreOpenMode mode)
{
    Close();
    path_ = path;
    h_ = Io().open(Io().context, path.c_str(), mode, &error_);
    return IsOpen();
}

bool StoreFile::OpenOrCreate(const std::string& path)
{
    if (Open(path, StoreOpenWrite))
        return true;
    // A missing directory or a sharing violation ends here with its code in error().
    // StoreCreateNew below does not empty a file that appeared between the two opens.
    if (error_ != ERROR_FILE_NOT_FOUND)
        return false;
    return Open(path, StoreCreateNew);
}

long long StoreFile::Read(void* buffer, DWORD size)
{
    DWORD got = 0;
    if (!IsOpen() || !Io().read(Io().context, h_, buffer, size, &got))
        return -1;
    return got;
}

// Goes on after short reads. The end of the file before `size` bytes is a failure, with the buffer
// partly filled and the position moved.
bool StoreFile::ReadExact(void* buffer, DWORD size)
{
    char* p = (char*)buffer;
    while (size > 0) {
        long long got = Read(p, size);
        if (got <= 0)
            return false;
        p += got;
        size -= (DWORD)got;
    }
    return true;
}

bool StoreFile::Write(const void* data, size_t size)
{
    const char* p = (const char*)data;
    while (size > 0) {
        // The procedure takes a DWORD count, so large data goes in pieces of 1 GiB: 2.5 GiB makes
        // 1, 1 and 0.5. Pieces written before a failure stay in the file.
        DWORD piece = size > (1u << 30) ? (1u << 30) : (DWORD)size, wrote = 0;
        // A short write is a failure: nothing says the rest would fit.
        if (!IsOpen() || !Io().write(Io().context, h_, p, piece, &wrote) || wrote != piece)
            return false;
        p += piece;
        size -= piece;
    }
    return true;
}

bool StoreFile::Seek(int64_t to)
{
    return IsOpen() && to >= 0 && Io().seek(Io().context, h_, to, FILE_BEGIN, nullptr);
}

bool StoreFile::SeekEnd(int64_t* at)
{
    return IsOpen() && Io().seek(Io().context, h_, 0, FILE_END, at);
}

bool StoreFile::Tell(int64_t* at)
{
    return IsOpen() && Io().seek(Io().context, h_, 0, FILE_CURRENT, at);
}

bool StoreFile::Size(int64_t* size)
{
    return IsOpen() && Io().size(Io().context, h_, size);
}

// The seek comes first because truncate cuts at the file position. Afterwards the position is the
// new end, so a following Write appends.
bool StoreFile::CutBack(int64_t size)
{
    return Seek(size) && Io().truncate(Io().context, h_) && Commit();
}

bool StoreFile::Commit()
{
    return IsOpen() && Io().commit(Io().context, h_);
}

void StoreFile::Close()
{
    if (IsOpen())
        Io().close(Io().context, h_);
    h_ = INVALID_HANDLE_VALUE;
}

bool StoreExists(const std::string& path)
{
    return Io().exists(Io().context, path.c_str()) == 1;
}

int StorePresence(const std::string& path)
{
    return Io().exists(Io().context, path.c_str());
}

// Deletes first and asks afterwards, so a file that vanished in the meantime still counts as
// removed. A presence of -1 is a failure.
bool StoreRemove(const std::string& path)
{
    if (Io().remove(Io().context, path.c_str()))
        return true;
    return StorePresence(path) == 0;
}

bool StoreRename(const std::string& from, const std::string& to)
{
    return Io().rename(Io().context, from.c_str(), to.c_str()) != 0;
}

std::vector<std::string> StoreFind(const std::string& pattern)
{
    std::vector<std::string> names;
    Io().find(Io().context, pattern.c_str(), &names);
    return names;
}
