// Folder files, the default folders, new folder names, and what the store's
// files share: torn tails, range copies and finishing a compaction.
#include "mailstate.h"
#include "mailres.h"
#include "storeimpl.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Null means the system time; StoreSetClock can put in another source, which makes the names from
// StoreMakeUniqueName predictable.
int64_t (*g_clock)() = nullptr;

int64_t Now()
{
    return g_clock ? g_clock() : (int64_t)std::time(nullptr);
}

std::string Upper(std::string s)
{
    if (!s.empty())
        CharUpperBuffA(&s[0], (DWORD)s.size());
    return s;
}

bool SameName(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string Extension(const std::string& name)
{
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

FolderEntry MakeEntry(int number, const char* name, const std::string& folderFile, const std::string& indexFile)
{
    FolderEntry e{};
    e.number = (int16_t)number;
    StoreCopy(e.name, sizeof e.name, name);
    StoreCopy(e.folderFile, sizeof e.folderFile, folderFile.c_str());
    StoreCopy(e.indexFile, sizeof e.indexFile, indexFile.c_str());
    return e;
}

// A folder file holding only its back-link to `parent`.
int WriteBackLink(const std::string& path, const char* parent)
{
    StoreFile f;
    if (!f.Open(path, StoreCreateNew))
        return STORE_CANTCREATE;
    std::string up = Upper(parent);
    int code = FolderWriteEntry(f, MakeEntry(0, "", up, StoreSwapExtension(up, ".HDR")), WRITE_APPEND);
    f.Close();
    if (code != STORE_OK)
        StoreRemove(path);
    return code;
}

// Makes sure a default folder both has its folder file and a live entry in
// the root, keeping whatever of it survived.
int EnsureFolder(const char* directory, const char* folderFile, int nameId)
{
    // The file and the root's entry are checked apart, which gives four cases: both missing
    // creates both, a missing file gets a new back-link only, a missing entry is appended, and
    // with both there nothing is written.
    FolderEntry* live = FolderFindEntry(kRootFolder, directory, folderFile);
    bool listed = live != nullptr;
    FolderFree(live);
    bool present = StoreExists(StorePath(directory, folderFile));
    if (!listed && !present)
        return FolderCreate(kRootFolder, directory, folderFile, MailString(nameId), directory);
    // The existing entry keeps its number and its name.
    if (listed && !present)
        return WriteBackLink(StorePath(directory, folderFile), kRootFolder);
    if (!listed) {
        // The number 0 is only a filler; FolderAppendEntry sets the real one.
        FolderEntry e = MakeEntry(0, MailString(nameId), folderFile, StoreSwapExtension(folderFile, ".HDR"));
        return FolderAppendEntry(&e, kRootFolder, directory);
    }
    return STORE_OK;
}

struct DefaultFolder {
    const char* file;
    int nameId;
};
// Drives both the creation of the default folders and IsDefaultFolder, so a new row is also
// protected from deletion as a sub-folder.
const DefaultFolder kDefaults[] = {
    {kInboxFolder, IDS_INBOX},
    {kOutboxFolder, IDS_OUTBOX},
    {kWasteFolder, IDS_WASTEBASKET},
    {kSentFolder, IDS_SENTMAIL},
};

bool HasExtension(const std::string& name, const char* extension)
{
    return SameName(Extension(name), extension);
}

// The root and the default folders are never deleted as someone's sub-folder.
bool IsDefaultFolder(const char* folderFile)
{
    if (SameName(folderFile, kRootFolder))
        return true;
    for (const DefaultFolder& d : kDefaults)
        if (SameName(folderFile, d.file))
            return true;
    return false;
}

} // namespace

// ---- Shared inside the store ----

namespace store {

// "WORK.FLD" gives "WORK.FTL" and "WORK.HDR" gives "WORK.HTL", so the torn tails of a folder file
// and of its index do not mix.
std::string SidePath(const char* directory, const std::string& name)
{
    return StorePath(directory, StoreSwapExtension(name, HasExtension(name, ".FLD") ? ".FTL" : ".HTL"));
}

// Cuts the file back to whole records, so that the next append starts on a record boundary. The
// size after the cut comes back in size. With records of 100 bytes, a file of 250 keeps 200 and
// the last 50 go to the side file.
int RepairTail(StoreFile& file, const std::string& sidePath, int recordSize, int64_t* size)
{
    int64_t s = 0;
    if (!file.Size(&s))
        return STORE_SEEK;
    int64_t whole = s - s % recordSize;
    if (whole == s) {
        *size = s;
        return STORE_OK;
    }
    std::string tail((size_t)(s - whole), '\0');
    if (!file.Seek(whole) || !file.ReadExact(&tail[0], (DWORD)tail.size()))
        return STORE_READ;
    StoreFile side;
    int64_t at = 0;
    if (!side.OpenOrCreate(sidePath) || !side.SeekEnd(&at))
        return STORE_CANTCREATE;
    // The tail must be on disk in the side file before it is cut from the original, or a crash
    // between the two would lose it. On failure the side file returns to its old length, which
    // keeps tails saved earlier.
    if (!side.Write(tail) || !side.Commit()) {
        side.CutBack(at);
        return STORE_WRITE;
    }
    side.Close();
    if (!file.CutBack(whole))
        return STORE_WRITE;
    *size = whole;
    return STORE_OK;
}

int WriteRecord(StoreFile& file, const uint8_t* bytes, int size, int number, int mode)
{
    // Stays -1 when a record is overwritten in place, so the cut further down applies to appends
    // only.
    int64_t end = -1;
    if (mode == WRITE_AT_NUMBER) {
        if (number < 0 || !file.Seek((int64_t)number * size))
            return STORE_SEEK;
    } else if (!file.SeekEnd(&end)) {
        return STORE_SEEK;
    }
    int code = !file.Write(bytes, (size_t)size) ? STORE_WRITE : !file.Commit() ? STORE_COMMIT : STORE_OK;
    // An append that did not get onto the disk whole is taken back.
    if (code != STORE_OK && end >= 0)
        file.CutBack(end);
    return code;
}

// Holds the folders on the way down, not every folder visited, and so stops links that lead back
// in a circle. Each Entered must be matched by one Leave; the other two results add nothing and
// need none.
FolderPath::Step FolderPath::Enter(const std::string& folderFile)
{
    for (const std::string& p : path_)
        if (SameName(p, folderFile))
            return OnPath;
    if (path_.size() >= 64)
        return TooDeep;
    path_.push_back(folderFile);
    return Entered;
}

FolderFiles FilesOf(const std::string& anyName)
{
    return {StoreSwapExtension(anyName, "")};
}

// Finishes or discards a compaction from the marker it left. The marker is removed last, so a step
// that fails leaves it there and the next run repeats the work.
int RecoverFolder(const char* directory, const std::string& base)
{
    auto path = [&](const char* ext) { return StorePath(directory, base + ext); };
    // Nothing is touched while it is not known whether a marker is there.
    int deleteMarker = StorePresence(path(".CMD"));
    // The rename marker is looked for only when there is surely no delete marker, which has
    // precedence.
    int renameMarker = deleteMarker == 0 ? StorePresence(path(".CMR")) : 0;
    if (deleteMarker < 0 || renameMarker < 0)
        return STORE_BADRECORD;
    if (deleteMarker) {
        // Every message was deleted: the pair goes.
        if (!StoreRemove(path(".HDR")) || !StoreRemove(path(".MSG")))
            return STORE_BADRECORD;
        // These results are ignored because the sweep at the end of StoreRecover tries the same
        // files again.
        StoreRemove(path(".NHD"));
        StoreRemove(path(".MSN"));
        return StoreRemove(path(".CMD")) ? STORE_OK : STORE_BADRECORD;
    }
    if (renameMarker) {
        // The new pair is whole: the message file first, then the index.
        for (const char* step : {".MSN", ".NHD"}) {
            int present = StorePresence(path(step));
            // A new file that is absent was already renamed by an earlier run, so it is skipped.
            // The second character tells the two apart: 'M' goes to ".MSG", otherwise ".HDR".
            if (present < 0 || (present && !StoreRename(path(step), path(step[1] == 'M' ? ".MSG" : ".HDR"))))
                return STORE_BADRECORD;
        }
        return StoreRemove(path(".CMR")) ? STORE_OK : STORE_BADRECORD;
    }
    // No marker: the new files were never finished.
    bool ok = StoreRemove(path(".NHD"));
    // The removal stands before ok, so it is tried even when the first one failed.
    return StoreRemove(path(".MSN")) && ok ? STORE_OK : STORE_BADRECORD;
}

RangeCopier::RangeCopier(StoreFile& source, StoreFile& target, size_t bufferSize)
    : source_(source), target_(target), in_(bufferSize), out_(bufferSize)
{
}

// Gathers ranges through two buffers, so neighbouring small ranges share one read and one write.
// Bytes may still wait in the output buffer on return; the caller must end with Flush.
bool RangeCopier::Copy(int64_t offset, int64_t length)
{
    while (length > 0) {
        // Reads only when offset lies outside the bytes held. If they cover 4096 to 8192, offset
        // 5000 needs no read and up to 3192 bytes come from memory.
        if (offset < inStart_ || offset >= inStart_ + (int64_t)inLength_) {
            long long got = source_.Seek(offset) ? source_.Read(in_.data(), (DWORD)in_.size()) : -1;
            if (got <= 0)
                return false;  // an error, or the source ended early
            inStart_ = offset;
            inLength_ = (size_t)got;
        }
        size_t at = (size_t)(offset - inStart_);
        size_t n = (size_t)std::min<int64_t>(length, (int64_t)(inLength_ - at));
        while (n > 0) {
            size_t room = out_.size() - outLength_;
            size_t piece = std::min(n, room);
            std::memcpy(out_.data() + outLength_, in_.data() + at, piece);
            outLength_ += piece;
            at += piece;
            n -= piece;
            offset += (int64_t)piece;
            length -= (int64_t)piece;
            written_ += (int64_t)piece;
            // Flushing as soon as the buffer is full guarantees that the next turn has room, so
            // the inner loop always advances.
            if (outLength_ == out_.size() && !Flush())
                return false;
        }
    }
    return true;
}

bool RangeCopier::Flush()
{
    bool ok = outLength_ == 0 || target_.Write(out_.data(), outLength_);
    // Emptied even when the write failed, so those bytes are gone and a false result must end the
    // copy.
    outLength_ = 0;
    return ok;
}

// Returns 1 when the folder is gone or already was, 0 when something stayed. Index and messages go
// first, then the sub-folders, and the folder file last, since it is the only record here of what
// lies below it.
int DeleteFolderFiles(const char* folderFile, const char* directory, FolderPath& path)
{
    if (!StorePlainName(folderFile))
        return 0;
    FolderPath::Step step = path.Enter(folderFile);
    if (step != FolderPath::Entered)
        return step == FolderPath::OnPath ? 1 : 0;  // one on the way down is deleted there
    std::string self = StorePath(directory, folderFile);
    int result = 1;
    if (StoreExists(self)) {
        bool ok = StoreRemove(StorePath(directory, StoreSwapExtension(folderFile, ".HDR")))
                  && StoreRemove(StorePath(directory, StoreSwapExtension(folderFile, ".MSG")));
        StoreRemove(SidePath(directory, StoreSwapExtension(folderFile, ".HDR")));
        StoreRemove(SidePath(directory, folderFile));
        FolderEntry* loaded = FolderLoad(folderFile, directory);
        if (!loaded)
            ok = false;
        // Record 0 is the link to the parent, so following it would climb up and delete there.
        // After a failure the loop still tries the remaining sub-folders, but the folder file is
        // then kept.
        for (FolderEntry* e = loaded; e && e->number != -1; ++e)
            if (e->number > 0 && !(e->flags & FOLDER_DELETED) && StorePlainName(e->folderFile)
                && !IsDefaultFolder(e->folderFile) && !DeleteFolderFiles(e->folderFile, directory, path))
                ok = false;
        FolderFree(loaded);
        result = ok && StoreRemove(self) ? 1 : 0;
    }
    path.Leave();
    return result;
}

int CompactFolder(const char* folderFile, const char* directory, FolderPath& path)
{
    if (!StorePlainName(folderFile) || path.Enter(folderFile) != FolderPath::Entered)
        return 0;
    // Leaves the path on every return below, including the early ones.
    struct Leave {
        FolderPath& p;
        ~Leave() { p.Leave(); }
    } leave{path};
    // The folder's own index is compacted before its sub-folders, and an error there ends the work
    // before the folder file is read.
    int code = IndexCompact(StoreSwapExtension(folderFile, ".HDR").c_str(), directory);
    if (code != STORE_OK)
        return code;
    std::string self = StorePath(directory, folderFile);
    int64_t size = 0;
    {
        StoreFile f;
        if (!f.Open(self, StoreOpenRead))
            return f.error() == ERROR_FILE_NOT_FOUND ? STORE_MISSING : STORE_CANTOPEN;
        if (!f.Size(&size))
            return -1;
    }
    // One record is just the back-link, so there are no sub-folders to visit or entries to drop.
    if (size / FOLDER_ENTRY_SIZE <= 1)
        return STORE_OK;
    FolderEntry* loaded = FolderLoad(folderFile, directory);
    if (!loaded)
        return -1;
    std::vector<FolderEntry> kept;
    // A rewrite is needed for a torn tail, a deleted entry or a number that does not match its
    // place. Without any of these the file is left alone.
    bool changed = size % FOLDER_ENTRY_SIZE != 0, failed = false;
    // The same bound as in FolderLoad, so the index stays inside the loaded block.
    int64_t count = std::min<int64_t>(size / FOLDER_ENTRY_SIZE, 32768);
    for (int64_t i = 0; i < count; ++i) {
        const FolderEntry* e = &loaded[i];
        MailPumpMessages(1);
        if (e->flags & FOLDER_DELETED) {
            changed = true;
            continue;
        }
        // Record 0 points to the parent and is not followed.
        if (e->number != 0 && StorePlainName(e->folderFile)) {
            int sub = CompactFolder(e->folderFile, directory, path);
            // A sub-folder whose files are gone has nothing to compact.
            if (sub != STORE_OK && sub != STORE_MISSING) {
                failed = true;
                break;
            }
        }
        FolderEntry k = *e;
        // Numbers must equal positions, because FolderMarkEntry seeks by number. With records 0 to
        // 3 and number 1 deleted, the old 2 and 3 become 1 and 2.
        if (k.number != (int16_t)kept.size())
            changed = true;
        k.number = (int16_t)kept.size();
        kept.push_back(k);
    }
    FolderFree(loaded);
    // This folder's file is still untouched here, though sub-folders handled before the failure
    // stay compacted.
    if (failed)
        return -1;
    if (!changed)
        return STORE_OK;
    // The new folder file replaces the old one in a single rename.
    std::string bytes(kept.size() * FOLDER_ENTRY_SIZE, '\0');
    for (size_t i = 0; i < kept.size(); ++i)
        FolderEntryToBytes(kept[i], (uint8_t*)&bytes[i * FOLDER_ENTRY_SIZE]);
    std::string fresh = StorePath(directory, StoreSwapExtension(folderFile, ".NFL"));
    StoreFile f;
    bool ok = f.Open(fresh, StoreCreateAlways) && f.Write(bytes) && f.Commit();
    // Closed before the rename, since Windows may refuse to rename a file that is still open. A
    // leftover ".NFL" from a crash is removed by StoreRecover.
    f.Close();
    if (!ok || !StoreRename(fresh, self)) {
        StoreRemove(fresh);
        return -1;
    }
    return STORE_OK;
}

} // namespace store

// ---- Folder files ----

void FolderCopyEntry(FolderEntry* to, const FolderEntry* from)
{
    to->flags = from->flags;
    to->number = from->number;
    StoreCopy(to->name, sizeof to->name, from->name);
    StoreCopy(to->folderFile, sizeof to->folderFile, from->folderFile);
    StoreCopy(to->indexFile, sizeof to->indexFile, from->indexFile);
}

// In WRITE_AT_NUMBER mode entry.number decides the place. An append goes to the end whatever the
// number says, so the caller must have set it to the record count beforehand.
int FolderWriteEntry(StoreFile& file, const FolderEntry& entry, int mode)
{
    uint8_t bytes[FOLDER_ENTRY_SIZE];
    FolderEntryToBytes(entry, bytes);
    return store::WriteRecord(file, bytes, FOLDER_ENTRY_SIZE, entry.number, mode);
}

// Returns the whole records followed by an extra one numbered -1, where loops stop. An empty file
// gives just that end record; null means the file could not be read or memory ran out. The caller
// releases the block with FolderFree.
FolderEntry* FolderLoad(const char* folderFile, const char* directory)
{
    StoreFile f;
    int64_t size = 0;
    if (!f.Open(StorePath(directory, folderFile), StoreOpenRead) || !f.Size(&size))
        return nullptr;
    // Numbers are 16-bit: no more records can be told apart.
    int64_t count = std::min<int64_t>(size / FOLDER_ENTRY_SIZE, 32768);
    std::vector<uint8_t> bytes((size_t)count * FOLDER_ENTRY_SIZE);
    if (count > 0 && !f.ReadExact(bytes.data(), (DWORD)bytes.size()))
        return nullptr;
    FolderEntry* loaded = new (std::nothrow) FolderEntry[(size_t)count + 1]();
    if (!loaded)
        return nullptr;
    for (int64_t i = 0; i < count; ++i)
        FolderEntryFromBytes(&bytes[(size_t)i * FOLDER_ENTRY_SIZE], &loaded[i]);
    loaded[count].number = -1;
    return loaded;
}

// Takes blocks from FolderLoad and FolderFindEntry, which both allocate arrays; null is allowed.
void FolderFree(FolderEntry* loaded)
{
    delete[] loaded;
}

int FolderCreate(const char* parent, const char* directory, const char* newFile, const char* displayName,
                 const char* newDirectory)
{
    if (!newFile || (!std::strstr(newFile, ".FLD") && !std::strstr(newFile, ".fld")) || !StorePlainName(newFile))
        return STORE_BADNAME;
    std::string parentPath = StorePath(directory, parent);
    if (!StoreExists(parentPath))
        return STORE_MISSING;
    StoreFile p;
    if (!p.Open(parentPath, StoreOpenWrite))
        return STORE_CANTOPEN;
    int64_t size = 0;
    // The parent is repaired before its size is used, because the new entry's number and place
    // both come from that size.
    int code = store::RepairTail(p, store::SidePath(directory, parent), FOLDER_ENTRY_SIZE, &size);
    if (code != STORE_OK)
        return code;
    std::string newPath = StorePath(newDirectory ? newDirectory : directory, newFile);
    if (StoreExists(newPath))
        return STORE_EXISTS;
    if (size / FOLDER_ENTRY_SIZE >= kFolderRecordLimit)
        return STORE_FULL;
    // The file is made before the parent's entry. If the entry then fails the file is removed
    // again, so a failed call does not leave an entry that names a missing file.
    code = WriteBackLink(newPath, parent);
    if (code != STORE_OK)
        return code;
    FolderEntry e = MakeEntry((int)(size / FOLDER_ENTRY_SIZE), displayName ? displayName : "", newFile,
                              StoreSwapExtension(newFile, ".HDR"));
    code = FolderWriteEntry(p, e, WRITE_APPEND);
    if (code != STORE_OK)
        StoreRemove(newPath);
    return code;
}

int FolderAppendEntry(const FolderEntry* entry, const char* folderFile, const char* directory)
{
    std::string path = StorePath(directory, folderFile);
    if (!entry)
        return STORE_WRITE;
    if (!StoreExists(path))
        return STORE_MISSING;
    StoreFile f;
    if (!f.Open(path, StoreOpenWrite))
        return STORE_CANTOPEN;
    int64_t size = 0;
    int code = store::RepairTail(f, store::SidePath(directory, folderFile), FOLDER_ENTRY_SIZE, &size);
    if (code != STORE_OK)
        return code;
    if (size / FOLDER_ENTRY_SIZE >= kFolderRecordLimit)
        return STORE_FULL;
    FolderEntry e;
    FolderCopyEntry(&e, entry);
    // The number in the caller's entry is ignored; a file of five records gives the new one number
    // 5.
    e.number = (int16_t)(size / FOLDER_ENTRY_SIZE);
    return FolderWriteEntry(f, e, WRITE_APPEND);
}

// A non-zero remove marks the entry deleted, 0 brings it back. The record stays in the file until
// a compaction, so marking does not change any other number. Nothing is written when the entry is
// already in the wanted state.
int FolderMarkEntry(int remove, int number, const char* folderFile, const char* directory)
{
    std::string path = StorePath(directory, folderFile);
    if (!StoreExists(path))
        return STORE_MISSING;
    StoreFile f;
    if (!f.Open(path, StoreOpenWrite))
        return STORE_CANTOPEN;
    if (number < 0 || !f.Seek((int64_t)number * FOLDER_ENTRY_SIZE))
        return STORE_SEEK;
    uint8_t bytes[FOLDER_ENTRY_SIZE];
    if (!f.ReadExact(bytes, sizeof bytes))
        return STORE_READ;
    FolderEntry e;
    FolderEntryFromBytes(bytes, &e);
    // Written back at its own number: a record off its place stays as it is.
    if (e.number != number)
        return STORE_BADRECORD;
    if (remove && !(e.flags & FOLDER_DELETED))
        e.flags |= FOLDER_DELETED;
    else if (!remove && (e.flags & FOLDER_DELETED))
        e.flags = 0;
    else
        return STORE_OK;
    return FolderWriteEntry(f, e, WRITE_AT_NUMBER);
}

// Returns a copy of the first live entry whose file name matches exactly, case included, followed
// by an end record, for FolderFree to release. Null can also mean that the file could not be
// opened or read.
FolderEntry* FolderFindEntry(const char* folderFile, const char* directory, const char* wanted)
{
    StoreFile f;
    if (!wanted || !f.Open(StorePath(directory, folderFile), StoreOpenRead))
        return nullptr;
    uint8_t piece[100 * FOLDER_ENTRY_SIZE];
    for (;;) {
        long long got = f.Read(piece, sizeof piece);
        if (got <= 0)
            return nullptr;
        for (long long at = 0; at + FOLDER_ENTRY_SIZE <= got; at += FOLDER_ENTRY_SIZE) {
            FolderEntry e;
            FolderEntryFromBytes(piece + at, &e);
            if (!(e.flags & FOLDER_DELETED) && std::strcmp(e.folderFile, wanted) == 0) {
                FolderEntry* copy = new (std::nothrow) FolderEntry[2]();
                if (copy) {
                    copy[0] = e;
                    copy[1].number = -1;
                }
                return copy;
            }
        }
        // A read that ends inside a record would put the next one out of step with the record
        // boundaries, so the search stops.
        if (got % FOLDER_ENTRY_SIZE != 0)
            return nullptr;
    }
}

// Does not touch the parent's entry for this folder; marking that one is up to the caller.
int FolderDeleteFiles(const char* folderFile, const char* directory)
{
    store::FolderPath path;
    return store::DeleteFolderFiles(folderFile, directory, path);
}

int FolderCompact(const char* folderFile, const char* directory)
{
    // Leftovers of an interrupted compaction are settled before a new one starts to write files of
    // the same names.
    StoreRecover(directory);
    store::FolderPath path;
    return store::CompactFolder(folderFile, directory, path);
}

int FolderBlockHasEntries(const FolderEntry* loaded)
{
    if (!loaded || loaded[0].number == -1)
        return 0;
    // Starts after record 0, the folder's back-link, which does not count as a sub-folder.
    for (const FolderEntry* e = loaded + 1; e->number != -1; ++e)
        if (!(e->flags & FOLDER_DELETED))
            return 1;
    return 0;
}

int FolderHasSubfolders(const char* folderFile, const char* directory)
{
    FolderEntry* loaded = FolderLoad(folderFile, directory);
    int has = FolderBlockHasEntries(loaded);
    FolderFree(loaded);
    return has;
}

// ---- The default store ----

int StoreCreateDefault(const char* directory)
{
    // Opening the store first finishes what a compaction left half done.
    StoreRecover(directory);
    std::string root = StorePath(directory, kRootFolder);
    if (!StoreExists(root)) {
        StoreFile f;
        if (!f.Open(root, StoreCreateNew))
            return STORE_CANTCREATE;
        // The root has no parent, so its record 0 names the root itself.
        int code = FolderWriteEntry(f, MakeEntry(0, MailString(IDS_ROOTFOLDER), kRootFolder, "MAILROOT.HDR"),
                                    WRITE_APPEND);
        f.Close();
        if (code != STORE_OK) {
            StoreRemove(root);
            return code;
        }
    }
    for (const DefaultFolder& d : kDefaults) {
        int code = EnsureFolder(directory, d.file, d.nameId);
        if (code != STORE_OK)
            return code;
    }
    return STORE_OK;
}

int StoreEnsureSentMail(const char* directory)
{
    StoreRecover(directory);
    // Unlike StoreCreateDefault this creates no root. With a root present it checks every row of
    // kDefaults, not just the sent mail.
    if (!StoreExists(StorePath(directory, kRootFolder)))
        return STORE_MISSING;
    for (const DefaultFolder& d : kDefaults) {
        int code = EnsureFolder(directory, d.file, d.nameId);
        if (code != STORE_OK)
            return code;
    }
    return STORE_OK;
}

// Builds an 8.3 name from up to four characters of prefix and the low hex digits of the time. With
// "MAIL" and time 0x65a1b2c3 that is "MAILb2c3" plus the extension. Out needs 13 bytes: 8, 4 for
// the extension and the end. The name is not reserved until the caller creates the file.
int StoreMakeUniqueName(const char* directory, const char* prefix, const char* extension, char* out)
{
    std::string head = std::string(prefix ? prefix : "").substr(0, 4);
    size_t digits = 8 - head.size();
    int64_t t = Now();
    // Each try adds one second to the time, so names made within the same second differ once the
    // earlier file exists. After 11 taken names it gives up with an empty out.
    for (int i = 0; i <= 10; ++i) {
        char hex[32];
        wsprintfA(hex, "%08lx", (unsigned long)(uint32_t)(t + i));
        std::string h = hex;
        std::string name = head + h.substr(h.size() - std::min(digits, h.size())) + (extension ? extension : "");
        if (!StoreExists(StorePath(directory, name))) {
            StoreCopy(out, 13, name.c_str());
            return 1;
        }
    }
    out[0] = '\0';
    return 0;
}

void StoreSetClock(int64_t (*now)())
{
    g_clock = now;
}

// Goes on after a failure so that one bad folder does not hold up the others, and reports
// STORE_BADRECORD at the end.
int StoreRecover(const char* directory)
{
    int result = STORE_OK;
    auto bases = [&](const char* extension) {
        std::vector<std::string> found;
        for (const std::string& name : StoreFind(StorePath(directory, std::string("*") + extension)))
            if (HasExtension(name, extension))
                found.push_back(StoreSwapExtension(name, ""));
        return found;
    };
    // Markers first: they finish the renames of a whole new pair. A pair
    // whose marker stays (a rename failed) keeps its new files too.
    std::vector<std::string> pending;
    for (const char* marker : {".CMD", ".CMR"})
        for (const std::string& base : bases(marker))
            if (store::RecoverFolder(directory, base) != STORE_OK) {
                result = STORE_BADRECORD;
                pending.push_back(base);
            }
    for (const char* leftover : {".NHD", ".MSN", ".NFL"})
        for (const std::string& base : bases(leftover)) {
            bool kept = false;
            for (const std::string& p : pending)
                kept = kept || SameName(p, base);
            // New files without a marker were never finished and the old ones still stand, so they
            // can go. For a pending base they may be the only whole copy, so they stay for the
            // next run.
            if (!kept && !StoreRemove(StorePath(directory, base + leftover)))
                result = STORE_BADRECORD;
        }
    return result;
}

// ---- File helpers ----

int FileAppendRange(StoreFile& source, int64_t offset, int64_t length, StoreFile& target)
{
    int64_t end = 0;
    if (offset < 0 || length < 0 || !target.SeekEnd(&end) || end + length > kStoreFileLimit)
        return 0;
    // The buffer follows the length but stays between 4096 bytes and 1 MiB, so a short range takes
    // little memory and a long one is copied in pieces.
    store::RangeCopier copier(source, target, (size_t)std::clamp<int64_t>(length, 4096, 1 << 20));
    if (copier.Copy(offset, length) && copier.Flush() && target.Commit())
        return 1;
    target.CutBack(end);
    return 0;
}

// Replaces an existing target. An empty source needs no copying and gives 1 with an empty target.
// After a 0 the target must not be used, since it may hold only part of the source.
int FileCopyByName(const char* sourcePath, const char* targetPath)
{
    StoreFile source, target;
    int64_t size = 0;
    if (!source.Open(sourcePath, StoreOpenRead) || !source.Size(&size) || !target.Open(targetPath, StoreCreateAlways))
        return 0;
    store::RangeCopier copier(source, target, 1 << 20);
    return size == 0 || (copier.Copy(0, size) && copier.Flush() && target.Commit()) ? 1 : 0;
}
