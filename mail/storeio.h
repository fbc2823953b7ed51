// The one way the mail store reaches its files. Every open, read, write,
// seek, commit, rename and delete of the store goes through a table of
// procedures, so that a test can fail any call, write half, report a full
// disk or end the process at a chosen one. The default table is Win32's.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum StoreOpenMode {
    StoreOpenRead,        // an existing file, for reading (others may read and write)
    StoreOpenWrite,       // an existing file, for reading and writing (others may read)
    StoreCreateNew,       // a new file; fails when one exists
    StoreCreateAlways,    // a new or truncated file
};

struct StoreIo {
    void* context;
    // INVALID_HANDLE_VALUE on failure, with the system's error in *error.
    HANDLE (*open)(void* context, const char* path, int mode, DWORD* error);
    // 1 when the call succeeded (a read may give fewer bytes at the end).
    int (*read)(void* context, HANDLE file, void* buffer, DWORD size, DWORD* got);
    int (*write)(void* context, HANDLE file, const void* data, DWORD size, DWORD* wrote);
    int (*seek)(void* context, HANDLE file, int64_t to, DWORD origin, int64_t* at);
    int (*size)(void* context, HANDLE file, int64_t* size);
    int (*truncate)(void* context, HANDLE file);   // the end of the file at its position
    int (*commit)(void* context, HANDLE file);     // written data on the disk
    void (*close)(void* context, HANDLE file);
    int (*remove)(void* context, const char* path);
    int (*rename)(void* context, const char* from, const char* to); // replaces `to` in one step
    // 1 a file of that name, 0 none (not found), -1 not known (an error).
    int (*exists)(void* context, const char* path);
    // Names (no directory) of the files matching a pattern such as "dir\*.CMR".
    int (*find)(void* context, const char* pattern, std::vector<std::string>* names);
};

// The table in use (the default one unless a test set another).
const StoreIo* StoreIo_get();
const StoreIo* StoreIo_default();
void StoreIo_set(const StoreIo* io);  // null: the default again

// One store file; closed when it goes.
class StoreFile {
public:
    StoreFile() = default;
    ~StoreFile() { Close(); }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    bool Open(const std::string& path, StoreOpenMode mode);
    // An existing file for writing, or a new one when (and only when) it is missing.
    bool OpenOrCreate(const std::string& path);
    bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }
    HANDLE handle() const { return h_; }
    const std::string& path() const { return path_; }

    // Up to `size` bytes: what was read (0 at the end), -1 on an error.
    long long Read(void* buffer, DWORD size);
    bool ReadExact(void* buffer, DWORD size);  // all of it, or false
    bool Write(const void* data, size_t size); // all of it, or false
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    bool Seek(int64_t to);
    bool SeekEnd(int64_t* at);
    bool Tell(int64_t* at);
    bool Size(int64_t* size);
    // Cuts the file back to `size` and commits it.
    bool CutBack(int64_t size);
    bool Commit();
    void Close();

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
    std::string path_;
};

bool StoreExists(const std::string& path);  // known to exist
// 1 a file of that name, 0 certainly none, -1 not known.
int StorePresence(const std::string& path);
bool StoreRemove(const std::string& path);      // true also when there was nothing to remove
bool StoreRename(const std::string& from, const std::string& to);
std::vector<std::string> StoreFind(const std::string& pattern);

// The largest message file: offsets and lengths are 32-bit signed on disk.
constexpr int64_t kStoreFileLimit = 0x7FFFFFFF;
