// Index files: one 170-byte record per stored message after a header.
#include "mailstate.h"
#include "storeimpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Enough records that a block stays one read.
const int kBlockRecords = 100;
// Numbers are 16-bit: no more records can be told apart.
const int64_t kMostRecords = 32768;

std::string Path(const char* directory, const char* name)
{
    return StorePath(directory, name ? name : "");
}

// Reads records from position "first" (0 is the header) and adds them to the end of "out". 250
// records are read as 100, 100 and 50. After a failure "out" still holds the blocks read before
// it, so callers must go by the return code.
int ReadRecords(StoreFile& f, int64_t first, int64_t count, std::vector<IndexRecord>& out)
{
    std::vector<uint8_t> bytes((size_t)kBlockRecords * INDEX_RECORD_SIZE);
    if (!f.Seek(first * INDEX_RECORD_SIZE))
        return STORE_SEEK;
    for (int64_t done = 0; done < count;) {
        int64_t n = std::min<int64_t>(count - done, kBlockRecords);
        if (!f.ReadExact(bytes.data(), (DWORD)(n * INDEX_RECORD_SIZE)))
            return STORE_READ;
        for (int64_t i = 0; i < n; ++i) {
            IndexRecord r;
            IndexRecordFromBytes(&bytes[(size_t)i * INDEX_RECORD_SIZE], &r);
            out.push_back(r);
        }
        done += n;
        // Once per block, so that a long index does not hold up the program's messages.
        MailPumpMessages(1);
    }
    return STORE_OK;
}

// Copies at most size - 1 characters and ends the text. The source needs no terminator at
// "length", which suits fields cut out of a line. The size must be at least 1, or size - 1 would
// wrap round.
void CopyField(char* to, size_t size, const char* from, size_t length)
{
    size_t n = std::min(length, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

namespace store {

// Fields 1, 2, 3 and 5 give status, sender, date and subject; field 4 is passed over. Flags and
// number stay 0, and IndexWriter::Append gives the number later. Text too long for its field is
// cut.
IndexRecord RecordFromListing(int64_t offset, int64_t length, const char* line)
{
    IndexRecord r{};
    r.offset = (uint32_t)offset;
    wsprintfA(r.length, "%ld", (long)length);
    // Fields apart at tabs; a run of tabs is one separator.
    const char* p = line ? line : "";
    for (int field = 1; *p && field <= 5; ++field) {
        // Because a run of tabs is skipped whole, an empty field cannot be written: "A", two tabs,
        // "B" makes "B" field 2, not field 3.
        while (*p == '\t')
            ++p;
        const char* end = p;
        while (*end && *end != '\t')
            ++end;
        size_t n = (size_t)(end - p);
        switch (field) {
        case 1: CopyField(r.status, sizeof r.status, p, std::min<size_t>(n, 2)); break;
        case 2: CopyField(r.sender, sizeof r.sender, p, n); break;
        case 3: CopyField(r.date, sizeof r.date, p, n); break;
        case 5: CopyField(r.subject, sizeof r.subject, p, n); break;
        default: break;
        }
        p = end;
    }
    return r;
}

int AppendFromListing(const char* indexFile, const char* directory, int64_t offset, int64_t length,
                      const char* line)
{
    // Checked before the offset is narrowed to 32 bits, where a larger value would wrap to a wrong
    // place.
    if (offset < 0 || length < 0 || offset > kStoreFileLimit || length > kStoreFileLimit)
        return STORE_WRITE;
    IndexRecord r = RecordFromListing(offset, length, line);
    return IndexAppendRecord(indexFile, directory, &r);
}

// Leaves the file open and size_ set for Append. On any failure after opening, the file is closed
// again, so a later Append returns STORE_CANTOPEN.
int IndexWriter::Open(const char* indexFile, const char* directory)
{
    std::string path = Path(directory, indexFile);
    // Made only when it is missing: an index that cannot be opened is kept.
    if (!file_.Open(path, StoreOpenWrite)) {
        // Only a missing file leads to a new one; a locked or forbidden index must not be replaced
        // by an empty one.
        if (file_.error() != ERROR_FILE_NOT_FOUND)
            return STORE_CANTOPEN;
        if (!file_.Open(path, StoreCreateNew))
            return STORE_CANTCREATE;
    }
    // size_ is set here. Append divides it by the record size to number the next record, so it has
    // to match the file's real end.
    int code = RepairTail(file_, SidePath(directory, indexFile), INDEX_RECORD_SIZE, &size_);
    // A file just created also comes here with size 0 and gets its header.
    if (code == STORE_OK && size_ == 0) {
        // A header torn off: the first record is the header again.
        IndexRecord header{};
        code = IndexWriteRecord(file_, header, WRITE_APPEND);
        if (code == STORE_OK)
            size_ = INDEX_RECORD_SIZE;
    }
    if (code != STORE_OK)
        file_.Close();
    return code;
}

// The number is the record's position in the file. With only the header (170 bytes) the next
// record is 1; at 510 bytes it is 3. Any number in the caller's record is ignored.
int IndexWriter::Append(const IndexRecord& record)
{
    if (!file_.IsOpen())
        return STORE_CANTOPEN;
    // Refused before the cast below could wrap a number that does not fit the 16-bit field.
    if (size_ / INDEX_RECORD_SIZE > kIndexNumberLimit)
        return STORE_FULL;
    IndexRecord r;
    IndexCopyRecord(&r, &record);
    r.number = (int16_t)(size_ / INDEX_RECORD_SIZE);
    int code = IndexWriteRecord(file_, r, WRITE_APPEND);
    // Counted only after a successful write, so a failed append does not use up a number.
    if (code == STORE_OK)
        size_ += INDEX_RECORD_SIZE;
    return code;
}

} // namespace store

void IndexCopyRecord(IndexRecord* to, const IndexRecord* from)
{
    to->flags = from->flags;
    to->number = from->number;
    to->offset = from->offset;
    StoreCopy(to->sender, sizeof to->sender, from->sender);
    StoreCopy(to->date, sizeof to->date, from->date);
    StoreCopy(to->status, sizeof to->status, from->status);
    StoreCopy(to->subject, sizeof to->subject, from->subject);
    StoreCopy(to->length, sizeof to->length, from->length);
}

// With WRITE_AT_NUMBER the record's own number picks the place that is overwritten, so it must be
// right before the call.
int IndexWriteRecord(StoreFile& file, const IndexRecord& record, int mode)
{
    uint8_t bytes[INDEX_RECORD_SIZE];
    IndexRecordToBytes(record, bytes);
    return store::WriteRecord(file, bytes, INDEX_RECORD_SIZE, record.number, mode);
}

// Makes an index that holds only its header, a zeroed record with number 0 and flags 0. An
// existing file of that name is replaced.
int IndexCreate(const char* indexFile, const char* directory)
{
    std::string path = Path(directory, indexFile);
    StoreFile f;
    if (!f.Open(path, StoreCreateAlways))
        return STORE_CANTCREATE;
    IndexRecord header{};
    int code = IndexWriteRecord(f, header, WRITE_APPEND);
    // Closed first, since Windows normally refuses to delete a file that is still open.
    f.Close();
    if (code != STORE_OK)
        StoreRemove(path);
    return code;
}

// Opens and checks the index anew for each record; for many records, one IndexWriter kept open
// does that work once.
int IndexAppendRecord(const char* indexFile, const char* directory, const IndexRecord* record)
{
    if (!record)
        return STORE_WRITE;
    store::IndexWriter writer;
    int code = writer.Open(indexFile, directory);
    return code == STORE_OK ? writer.Append(*record) : code;
}

// Overwrites one record in place and never lengthens the file. A file of 510 bytes has three
// places, so numbers 1 and 2 are accepted, while 0 (the header) and 3 give STORE_BADRECORD.
int IndexRewriteRecord(const char* indexFile, const char* directory, const IndexRecord* record)
{
    std::string path = Path(directory, indexFile);
    if (!StoreExists(path))
        return STORE_MISSING;
    StoreFile f;
    int64_t size = 0;
    if (!record || !f.Open(path, StoreOpenWrite) || !f.Size(&size))
        return STORE_CANTOPEN;
    // Only a record the file holds: never the header, never past the end.
    if (record->number < 1 || record->number >= size / INDEX_RECORD_SIZE)
        return STORE_BADRECORD;
    IndexRecord r;
    IndexCopyRecord(&r, record);
    return IndexWriteRecord(f, r, WRITE_AT_NUMBER);
}

// Sets or clears the deleted flag of one record; nothing moves until IndexCompact runs. Number 0
// with "remove" marks only the header.
int IndexMarkRecord(int number, int remove, const char* indexFile, const char* directory)
{
    std::string path = Path(directory, indexFile);
    if (!StoreExists(path))
        return STORE_MISSING;
    StoreFile f;
    if (!f.Open(path, StoreOpenWrite))
        return STORE_CANTOPEN;
    uint8_t bytes[INDEX_RECORD_SIZE];
    // The header goes first because IndexCompact stops at once when its flag is 0. If the second
    // write fails, the worst result is a compaction with nothing to drop; in the other order a
    // marked record could stay unnoticed.
    if (remove) {
        // The header says first that the file needs compaction.
        if (!f.Seek(0) || !f.ReadExact(bytes, sizeof bytes))
            return STORE_READ;
        IndexRecord header;
        IndexRecordFromBytes(bytes, &header);
        if (header.flags == 0 && header.number == 0) {
            header.flags = 1;
            int code = IndexWriteRecord(f, header, WRITE_AT_NUMBER);
            if (code != STORE_OK)
                return code;
        }
    }
    if (number == 0)
        return STORE_OK;
    if (number < 0 || !f.Seek((int64_t)number * INDEX_RECORD_SIZE))
        return STORE_SEEK;
    if (!f.ReadExact(bytes, sizeof bytes))
        return STORE_READ;
    IndexRecord r;
    IndexRecordFromBytes(bytes, &r);
    // A record whose stored number differs from its position means a damaged index, and it is left
    // untouched.
    if (r.number != number)
        return STORE_BADRECORD;
    // A record already in the wanted state is a success without a write.
    if (remove && r.flags == 0)
        r.flags = 1;
    else if (!remove && r.flags != 0)
        r.flags = 0;
    else
        return STORE_OK;
    return IndexWriteRecord(f, r, WRITE_AT_NUMBER);
}

// Reads "count" records from the file's current position, so successive calls take successive
// blocks. The block needs room for one record more than "count", because a record numbered -1
// marks the end. After a failed read that mark stands at the very start.
int IndexReadBlock(IndexBlock* block, StoreFile& file, int count)
{
    if (!block || count < 0 || count > kBlockRecords)
        return 0;
    std::vector<uint8_t> bytes((size_t)count * INDEX_RECORD_SIZE);
    bool ok = count == 0 || file.ReadExact(bytes.data(), (DWORD)bytes.size());
    int read = ok ? count : 0;
    for (int i = 0; i < read; ++i) {
        uint8_t one[INDEX_RECORD_SIZE];
        std::memcpy(one, &bytes[(size_t)i * INDEX_RECORD_SIZE], sizeof one);
        IndexRecordFromBytes(one, &block->records[i]);
    }
    block->records[read].number = -1;
    return ok ? 1 : 0;
}

// Loads all records but the header into blocks of up to 100. Null means a failure but also an
// index with no records, so a caller that must tell them apart asks IndexFileCount first. The
// result is freed with IndexFreeBlocks.
LoadedIndex* IndexLoad(const char* indexFile, const char* directory)
{
    StoreFile f;
    int64_t size = 0;
    if (!f.Open(Path(directory, indexFile), StoreOpenRead) || !f.Size(&size))
        return nullptr;
    int64_t count = std::min<int64_t>(size / INDEX_RECORD_SIZE, kMostRecords);
    if (count <= 1 || !f.Seek(INDEX_RECORD_SIZE))
        return nullptr;
    int64_t remaining = count - 1;
    // Rounded up: 250 records need (250 + 99) / 100 = 3 blocks.
    size_t blocks = (size_t)((remaining + kBlockRecords - 1) / kBlockRecords);
    LoadedIndex* index = new (std::nothrow) LoadedIndex{};
    if (!index)
        return nullptr;
    // One pointer more than needed, all set to null: IndexFreeBlocks stops at the first null, in a
    // partly filled list as well.
    index->blocks = new (std::nothrow) IndexBlock*[blocks + 1]();
    if (!index->blocks) {
        delete index;
        return nullptr;
    }
    for (size_t b = 0; remaining > 0; ++b) {
        int n = (int)std::min<int64_t>(remaining, kBlockRecords);
        IndexBlock* block = new (std::nothrow) IndexBlock();
        // Stored before the test below, so that IndexFreeBlocks also frees a block whose reading
        // failed.
        index->blocks[b] = block;
        if (!block || !IndexReadBlock(block, f, n)) {
            IndexFreeBlocks(index);
            return nullptr;
        }
        index->count += n;
        remaining -= n;
    }
    return index;
}

int IndexGetRecord(const LoadedIndex* index, int number, IndexRecord* out)
{
    if (!index || !out || number < 1 || number > index->count)
        return 0;
    // Record 1 is in block 0, place 0; record 101 in block 1, place 0; record 250 in block 2,
    // place 49.
    const IndexBlock* block = index->blocks[(number - 1) / kBlockRecords];
    if (!block)
        return 0;
    IndexCopyRecord(out, &block->records[(number - 1) % kBlockRecords]);
    return 1;
}

void IndexFreeBlocks(LoadedIndex* index)
{
    if (!index)
        return;
    if (index->blocks)
        for (IndexBlock** b = index->blocks; *b; ++b)
            delete *b;
    delete[] index->blocks;
    delete index;
}

int IndexAddFromListing(const char* indexFile, const char* directory, int64_t offset, int64_t length,
                        const char* line)
{
    return store::AppendFromListing(indexFile, directory, offset, length, line) == STORE_OK ? 1 : 0;
}

int IndexSetStatus(int number, const char* status)
{
    // No status to set counts as done.
    if (!status)
        return 1;
    if (!g_mail.current.index || !g_mail.current.indexFile[0])
        return 0;
    IndexRecord r;
    if (!IndexGetRecord(g_mail.current.index, number, &r))
        return 0;
    std::memset(r.status, 0, sizeof r.status);
    // Only the first two characters of the status are kept.
    CopyField(r.status, sizeof r.status, status, strnlen(status, 2));
    return IndexRewriteRecord(g_mail.current.indexFile, g_mail.directory, &r) == STORE_OK ? 1 : 0;
}

// Counts records without the header, deleted ones included: 510 bytes give 2. A file that cannot
// be opened, is empty or holds only the header gives 0.
int IndexFileCount(const char* indexFile, const char* directory)
{
    StoreFile f;
    int64_t size = 0;
    if (!f.Open(Path(directory, indexFile), StoreOpenRead) || !f.Size(&size))
        return 0;
    return (int)std::max<int64_t>(std::min<int64_t>(size / INDEX_RECORD_SIZE, kMostRecords) - 1, 0);
}

// Drops the deleted records and their messages. The live ones are copied to .MSN and .NHD while
// the old pair stays as it is; then a marker file is written and RecoverFolder finishes the
// exchange. Live records are renumbered from 1, so numbers held from before no longer fit.
int IndexCompact(const char* indexFile, const char* directory)
{
    std::string base = StoreSwapExtension(indexFile ? indexFile : "", "");
    auto path = [&](const char* ext) { return StorePath(directory, base + ext); };
    std::vector<IndexRecord> records;
    {
        StoreFile f;
        int64_t size = 0;
        // Without an index that opens there is nothing to compact, which counts as success.
        if (!f.Open(path(".HDR"), StoreOpenRead))
            return STORE_OK;
        if (!f.Size(&size))
            return STORE_BADRECORD;
        int64_t count = std::min<int64_t>(size / INDEX_RECORD_SIZE, kMostRecords);
        if (count >= 1) {
            if (ReadRecords(f, 0, 1, records) != STORE_OK)
                return STORE_BADRECORD;
            if (records[0].number != 0)
                return STORE_BADRECORD;
            // No record was marked since the last compaction, so the files need no rewriting.
            if (records[0].flags == 0)
                return STORE_OK;
            if (ReadRecords(f, 1, count - 1, records) != STORE_OK)
                return STORE_BADRECORD;
        }
    }
    std::vector<IndexRecord> live;
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].flags == 0)
            live.push_back(records[i]);

    if (live.empty()) {
        // Nothing is left: once the marker is there, the pair goes.
        StoreFile marker;
        // The marker is committed before RecoverFolder acts on it, so that an interruption can
        // still be finished later.
        if (!marker.Open(path(".CMD"), StoreCreateAlways) || !marker.Commit())
            return STORE_BADRECORD;
        marker.Close();
        return store::RecoverFolder(directory, base) == STORE_OK ? STORE_OK : STORE_BADRECORD;
    }

    StoreFile source, messages, index;
    int64_t sourceSize = 0;
    if (!source.Open(path(".MSG"), StoreOpenRead) || !source.Size(&sourceSize))
        return STORE_CANTOPEN;
    // Every live record is checked before any new file is made, so one bad offset or length stops
    // the work with nothing to undo.
    for (const IndexRecord& r : live) {
        long length = IndexRecordLength(r);
        if (length < 0 || (int64_t)r.offset + length > sourceSize)
            return STORE_BADRECORD;  // a record outside its file: keep everything
    }
    if (!messages.Open(path(".MSN"), StoreCreateAlways) || !index.Open(path(".NHD"), StoreCreateAlways)) {
        messages.Close();
        StoreRemove(path(".MSN"));
        return STORE_CANTOPEN;
    }
    // Before the marker exists, removing the new files is enough to undo everything. They are
    // closed first so that they can be deleted.
    auto fail = [&]() {
        messages.Close();
        index.Close();
        StoreRemove(path(".MSN"));
        StoreRemove(path(".NHD"));
        return STORE_BADRECORD;
    };
    store::RangeCopier copier(source, messages, 1 << 20);
    // One place more than the live records: the first stays zero and becomes the new header, whose
    // clear flag says that no compaction is needed.
    std::string bytes((live.size() + 1) * INDEX_RECORD_SIZE, '\0');
    for (size_t i = 0; i < live.size(); ++i) {
        IndexRecord r = live[i];
        long length = IndexRecordLength(r);
        // Taken before the copy, since it is where this message will start. With messages of 500,
        // 300 and 200 bytes and the second deleted, the third moves from offset 800 to 500.
        int64_t at = copier.written();
        if (!copier.Copy(r.offset, length))
            return fail();
        r.offset = (uint32_t)at;
        r.flags = 0;
        r.number = (int16_t)(i + 1);
        IndexRecordToBytes(r, (uint8_t*)&bytes[(i + 1) * INDEX_RECORD_SIZE]);
        if (i % kBlockRecords == kBlockRecords - 1)
            MailPumpMessages(1);
    }
    // Both files must be complete on disk before the marker is written, because the marker
    // declares them fit to replace the old pair.
    if (!copier.Flush() || !messages.Commit() || !index.Write(bytes) || !index.Commit())
        return fail();
    // All three are closed before RecoverFolder, since open files could block its renames.
    messages.Close();
    index.Close();
    source.Close();
    // The new pair is whole: the marker says so, then the renames follow.
    StoreFile marker;
    if (!marker.Open(path(".CMR"), StoreCreateAlways) || !marker.Commit()) {
        marker.Close();
        StoreRemove(path(".CMR"));
        return fail();
    }
    marker.Close();
    // The second call is a retry and runs only when the first one failed.
    if (store::RecoverFolder(directory, base) != STORE_OK && store::RecoverFolder(directory, base) != STORE_OK)
        return STORE_BADRECORD;  // the marker finishes it at the next opening
    return STORE_OK;
}
