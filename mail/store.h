// The mail store: a directory of folder files (.FLD), index files (.HDR)
// and message files (.MSG). Records are read and written field by field;
// every record written is committed; a deleted record keeps its place,
// flagged, until compaction.
//
// File names are given without a directory (8.3 names), the mail directory
// apart. A name read from a store file that is not a plain 8.3 name is
// never used as a file name.
#pragma once
#include "mailapi.h"
#include "storeio.h"

#include <cstdint>
#include <string>

// Results of the folder and index file operations: 0 or one of these.
enum StoreCode {
    STORE_OK = 0,
    STORE_MISSING = -10001,     // the file does not exist
    STORE_EXISTS = -10002,      // the folder file to be created already exists
    STORE_CANTCREATE = -10003,
    STORE_CANTOPEN = -10004,
    STORE_SEEK = -10006,
    STORE_WRITE = -10007,       // a record could not be written whole
    STORE_READ = -10008,        // a record could not be read whole
    STORE_COMMIT = -10009,
    STORE_BADNAME = -10010,     // a new folder file name without ".FLD"
    STORE_BADRECORD = -10011,   // a record number off its place, a bad header, a failed compaction
    STORE_FULL = -10012,        // the file holds as many records as its numbers can count
};

// ---- Records ------------------------------------------------------------------

enum { FOLDER_ENTRY_SIZE = 64, INDEX_RECORD_SIZE = 170 };
enum { WRITE_APPEND = 101, WRITE_AT_NUMBER = 102 };

#define FOLDER_DELETED 0x0001
// A folder file: at most this many records, entry 0 and deleted ones included.
constexpr int kFolderRecordLimit = 1022;
// Record numbers are 16-bit: the highest one an index may hold.
constexpr int kIndexNumberLimit = 32767;

struct FolderEntry {
    uint16_t flags;          // FOLDER_DELETED
    int16_t number;          // its place in the file; -1 ends a loaded folder
    char name[33];           // display name
    char folderFile[13];
    char indexFile[14];
};

struct IndexRecord {
    uint16_t flags;          // 0 live, else deleted
    int16_t number;          // its place in the file; -1 ends a block
    uint32_t offset;         // of the message in the message file
    char sender[65];
    char date[21];
    char status[3];
    char subject[61];
    char length[12];         // "%ld"
};

void FolderEntryToBytes(const FolderEntry& e, uint8_t out[FOLDER_ENTRY_SIZE]);
void FolderEntryFromBytes(const uint8_t in[FOLDER_ENTRY_SIZE], FolderEntry* e);
void IndexRecordToBytes(const IndexRecord& r, uint8_t out[INDEX_RECORD_SIZE]);
void IndexRecordFromBytes(const uint8_t in[INDEX_RECORD_SIZE], IndexRecord* r);
// The record's length text as a number; -1 when it is not a length.
long IndexRecordLength(const IndexRecord& r);

// A plain 8.3 file name: one to eight name characters, '.', one to three.
bool StorePlainName(const char* name);
// `name` with the text from its last '.' on replaced by `extension` (".HDR").
std::string StoreSwapExtension(const std::string& name, const char* extension);
std::string StorePath(const char* directory, const std::string& name);
// Copies at most size - 1 characters and ends with a NUL.
void StoreCopy(char* to, size_t size, const char* from);

// The default folders.
extern const char kRootFolder[];     // "MAILROOT.FLD"
extern const char kInboxFolder[];    // "QM_INBOX.FLD"
extern const char kOutboxFolder[];   // "QMOUTBOX.FLD"
extern const char kWasteFolder[];    // "TRASHBKT.FLD"
extern const char kSentFolder[];     // "SENTMAIL.FLD"
extern const char kServerFolder[];   // "------------": the server mailbox's node data

// ---- Folder files ---------------------------------------------------------------

void FolderCopyEntry(FolderEntry* to, const FolderEntry* from);
int FolderWriteEntry(StoreFile& file, const FolderEntry& entry, int mode);
// Every whole record of the file and a terminator whose number is -1;
// null when the file is missing or cannot be read. Free with FolderFree.
FolderEntry* FolderLoad(const char* folderFile, const char* directory);
void FolderFree(FolderEntry* loaded);
int FolderCreate(const char* parent, const char* directory, const char* newFile, const char* displayName,
                 const char* newDirectory);
int FolderAppendEntry(const FolderEntry* entry, const char* folderFile, const char* directory);
int FolderMarkEntry(int remove, int number, const char* folderFile, const char* directory);
// A copy of the first live entry naming `wanted` (FolderFree frees it), or null.
FolderEntry* FolderFindEntry(const char* folderFile, const char* directory, const char* wanted);
int FolderDeleteFiles(const char* folderFile, const char* directory);
int FolderCompact(const char* folderFile, const char* directory);
int FolderHasSubfolders(const char* folderFile, const char* directory);
int FolderBlockHasEntries(const FolderEntry* loaded);

// Both run when the store is opened; each finishes first what a
// compaction ended in the middle of (StoreRecover).
int StoreCreateDefault(const char* directory);
int StoreEnsureSentMail(const char* directory);
int StoreMakeUniqueName(const char* directory, const char* prefix, const char* extension, char* out /* 13 */);
// Finishes or discards what a compaction ended in the middle of left behind.
int StoreRecover(const char* directory);
// The clock of new folder names (seconds since 1970); null: the system's.
void StoreSetClock(int64_t (*now)());

// Appends `length` bytes of `source` at `offset` to the end of `target` and
// commits it; an early end of the source is an error; on failure the target
// is cut back.
int FileAppendRange(StoreFile& source, int64_t offset, int64_t length, StoreFile& target);
int FileCopyByName(const char* sourcePath, const char* targetPath);

// ---- Index files -------------------------------------------------------------------

struct IndexBlock {
    IndexRecord records[101];  // up to 100, then a slot whose number is -1
};
struct LoadedIndex {
    IndexBlock** blocks;  // ends with a null pointer
    int count;            // records besides the header
};

void IndexCopyRecord(IndexRecord* to, const IndexRecord* from);
int IndexWriteRecord(StoreFile& file, const IndexRecord& record, int mode);
int IndexCreate(const char* indexFile, const char* directory);
int IndexAppendRecord(const char* indexFile, const char* directory, const IndexRecord* record);
int IndexRewriteRecord(const char* indexFile, const char* directory, const IndexRecord* record);
int IndexMarkRecord(int number, int remove, const char* indexFile, const char* directory);
LoadedIndex* IndexLoad(const char* indexFile, const char* directory);
int IndexReadBlock(IndexBlock* block, StoreFile& file, int count);
int IndexGetRecord(const LoadedIndex* index, int number, IndexRecord* out);
void IndexFreeBlocks(LoadedIndex* index);
int IndexAddFromListing(const char* indexFile, const char* directory, int64_t offset, int64_t length,
                        const char* line);
int IndexSetStatus(int number, const char* status);
int IndexCompact(const char* indexFile, const char* directory);
// Records in the file besides the header (0 when it is missing).
int IndexFileCount(const char* indexFile, const char* directory);

// ---- Message files -----------------------------------------------------------------

int MessageWrite(const char* directory, const char* messageFile, MAILMSG* msg);
int MessageStoreOutgoing(const char* directory, const char* messageFile, MAILMSG* msg);
int MessageRead(const char* directory, const char* messageFile, int64_t offset, int64_t length, MAILMSG* msg);
// One line of at most `size` characters through the shared 255-byte buffer:
// 1 a whole line (with its CR LF), 2 cut at size, 0 at the end, -1 an error.
int MessageReadLine(StoreFile& file, int refill, char* buffer, int size);
int MessageWriteDownloaded(const MAILMSG* msg, StoreFile& file);

// The header functions read from the file's position, never more than
// `limit` bytes (the message's length). Texts are MailStrDup copies.
char* HeaderGetField(StoreFile& file, int64_t limit, const char* name, int n);
const char* HeaderFindField(const char* block, const char* name, int n);
int64_t HeaderBlockLength(StoreFile& file, int64_t limit);
int HeaderLoadViewList();
char* HeaderFilterBlock(StoreFile& file, int64_t limit);
char* MessageReadHeaderBlock(const char* directory, const char* messageFile, int64_t offset, int64_t length);
