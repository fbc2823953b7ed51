// What the store's files share inside the library.
#pragma once
#include "store.h"

#include <string>
#include <vector>

namespace store {

// Writes one record at its number's place (WRITE_AT_NUMBER) or at the end
// (WRITE_APPEND) and commits it; a failed append is cut back.
int WriteRecord(StoreFile& file, const uint8_t* bytes, int size, int number, int mode);

// A file whose size is not a whole number of records (an append a crash cut
// short) has its torn tail moved to the side file `sidePath` (appended to
// it) and is cut back to its whole records. Its size after that in *size.
int RepairTail(StoreFile& file, const std::string& sidePath, int recordSize, int64_t* size);

// The side file of a folder's torn folder file (".FTL") or index (".HTL").
std::string SidePath(const char* directory, const std::string& name);

// The folders on the way down from the root; recursion stops at a folder
// already on it and below 64 levels.
class FolderPath {
public:
    enum Step { Entered, OnPath, TooDeep };
    Step Enter(const std::string& folderFile);
    void Leave() { path_.pop_back(); }

private:
    std::vector<std::string> path_;
};

// The names of a folder's files and of what a compaction of them makes.
struct FolderFiles {
    std::string base;  // the folder file name without its extension
    std::string Name(const char* extension) const { return base + extension; }
};
FolderFiles FilesOf(const std::string& anyName);

// Finishes (a marker) or discards (no marker) a compaction of one folder's
// index and message files.
int RecoverFolder(const char* directory, const std::string& base);

// Buffered copying of byte ranges of one file to the end of another.
class RangeCopier {
public:
    RangeCopier(StoreFile& source, StoreFile& target, size_t bufferSize);
    bool Copy(int64_t offset, int64_t length);
    bool Flush();
    int64_t written() const { return written_; }

private:
    StoreFile& source_;
    StoreFile& target_;
    std::vector<char> in_, out_;
    int64_t inStart_ = 0;
    size_t inLength_ = 0;
    size_t outLength_ = 0;
    int64_t written_ = 0;
};

// An index kept open for a run of appends (a download): opened, or made
// when missing, with a torn tail moved aside; each append is committed and
// a failed one cut back, as IndexAppendRecord does it.
class IndexWriter {
public:
    int Open(const char* indexFile, const char* directory);
    int Append(const IndexRecord& record);  // the number is the record's place
    int count() const { return (int)(size_ / INDEX_RECORD_SIZE) - 1; }

private:
    StoreFile file_;
    int64_t size_ = 0;
};

// The record of a listing line ("status\tsender\tdate\tsize\tsubject").
IndexRecord RecordFromListing(int64_t offset, int64_t length, const char* line);
// IndexAddFromListing with its code (STORE_FULL for a full index).
int AppendFromListing(const char* indexFile, const char* directory, int64_t offset, int64_t length,
                      const char* line);

int CompactFolder(const char* folderFile, const char* directory, FolderPath& path);
int DeleteFolderFiles(const char* folderFile, const char* directory, FolderPath& path);

} // namespace store
