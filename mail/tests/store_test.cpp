// Folder files, the default folders and index files, on a fresh mail
// directory of each test.
#include "storetest.h"

#include "mailres.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// Decodes a fixture through Unhex, so the files under fixtures can carry line breaks and lines
// starting with # beside their hex digits. They are read from the source tree that QOR_SOURCE_DIR
// names.
std::string Fixture(const char* name)
{
    return Unhex(qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR")) + "\\mail\\tests\\fixtures\\" + name));
}

std::string Dir()
{
    return g_mail.directory;
}

std::string File(const std::string& name)
{
    return Bytes(StorePath(g_mail.directory, name));
}

// Copies the entries of a folder file, entry 0 and deleted ones included, up to the entry numbered
// -1 that ends the loaded array. A null result from FolderLoad gives an empty vector, so a test
// that indexes into the result should check the size first.
std::vector<FolderEntry> Entries(const char* folderFile)
{
    std::vector<FolderEntry> out;
    FolderEntry* loaded = FolderLoad(folderFile, g_mail.directory);
    for (FolderEntry* e = loaded; e && e->number != -1; ++e)
        out.push_back(*e);
    // The entries were copied by value, so the loaded array can go before the vector is returned.
    FolderFree(loaded);
    return out;
}

// Tests compare entries in their stored form. That covers all the fields at once and keeps out
// padding bytes of the struct, which have no defined value.
std::string EntryBytes(const FolderEntry& e)
{
    std::string b(FOLDER_ENTRY_SIZE, '\0');
    FolderEntryToBytes(e, (uint8_t*)&b[0]);
    return b;
}

FolderEntry Entry(int number, const char* name, const char* file, const char* index, int flags = 0)
{
    // Starting from zeros leaves nothing random behind the end of a short name, which matters
    // because EntryBytes is compared with bytes read from disk.
    FolderEntry e{};
    e.flags = (uint16_t)flags;
    e.number = (int16_t)number;
    StoreCopy(e.name, sizeof e.name, name);
    StoreCopy(e.folderFile, sizeof e.folderFile, file);
    StoreCopy(e.indexFile, sizeof e.indexFile, index);
    return e;
}

// Gives each test its own directory, named after the test, and a reset mail state. Tests can
// therefore damage files freely and use the same folder names without seeing each other's
// leftovers.
class Store : public testing::Test {
protected:
    void SetUp() override
    {
        MailState_reset();
        // Comes after the reset because FreshStore fills g_mail.directory, the path that File,
        // Entries and the store calls of the tests work on.
        dir = FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        // Takes back the clock that a test may have set, so that the frozen time of g_now does not
        // reach the next test.
        StoreSetClock(nullptr);
        MailState_reset();
    }
    FakeUi ui;
    std::string dir;
};

// Pins the stored layout byte by byte, since a changed offset would make existing index files
// unreadable. Numbers are little-endian: flags at 0, number at 2, offset at 4. The text fields
// follow at 8, 73, 94, 97 and 158, each one byte longer than its longest text: sender takes 65
// bytes, and 8 + 65 = 73.
TEST_F(Store, RecordsAreLaidOutFieldByField)
{
    IndexRecord r{};
    r.flags = 1;
    r.number = 0x1234;
    r.offset = 0x89abcdef;
    StoreCopy(r.sender, sizeof r.sender, "s");
    StoreCopy(r.date, sizeof r.date, "d");
    StoreCopy(r.status, sizeof r.status, "R ");
    StoreCopy(r.subject, sizeof r.subject, "t");
    StoreCopy(r.length, sizeof r.length, "42");
    uint8_t b[INDEX_RECORD_SIZE];
    IndexRecordToBytes(r, b);
    std::string want(INDEX_RECORD_SIZE, '\0');
    // The length 8 is given because the literal holds a NUL as its second byte and would otherwise
    // end there.
    want.replace(0, 8, "\x01\x00\x34\x12\xef\xcd\xab\x89", 8);
    want[8] = 's';
    want[73] = 'd';
    want.replace(94, 2, "R ");
    want[97] = 't';
    want.replace(158, 2, "42");
    EXPECT_EQ(Hex(std::string((char*)b, sizeof b)), Hex(want));

    // Text fields without their NUL are ended at their last byte.
    std::memset(b, 'x', sizeof b);
    IndexRecordFromBytes(b, &r);
    EXPECT_EQ(std::strlen(r.sender), 64u);
    EXPECT_EQ(std::strlen(r.date), 20u);
    EXPECT_EQ(std::strlen(r.status), 2u);
    EXPECT_EQ(std::strlen(r.subject), 60u);
    EXPECT_EQ(std::strlen(r.length), 11u);
    // The length field is decimal text. Filled with x it is no number, which is reported as -1
    // rather than as 0, a valid length.
    EXPECT_EQ(IndexRecordLength(r), -1);
    FolderEntry e;
    uint8_t f[FOLDER_ENTRY_SIZE];
    std::memset(f, 'y', sizeof f);
    FolderEntryFromBytes(f, &e);
    EXPECT_EQ(std::strlen(e.name), 32u);
    EXPECT_EQ(std::strlen(e.folderFile), 12u);
    EXPECT_EQ(std::strlen(e.indexFile), 13u);
    // Twelve letters without a dot fit the field but are no 8.3 name, so a garbage entry is
    // refused before its name is used as a path.
    EXPECT_FALSE(StorePlainName(e.folderFile));
}

// A plain name has one to eight characters, a dot and one to three more, in either case. The table
// also covers what would lead out of the mail directory: separators, a drive letter and a trailing
// "..".
TEST_F(Store, PlainNamesAreEightDotThree)
{
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"QM_INBOX.FLD", true}, {"qmf1a2b3.fld", true}, {"A.B", true},         {"QMF12345.FLDX", false},
        {"..\\X.FLD", false},   {"C:X.FLD", false},     {"A B.FLD", false},     {"NINECHARS.FLD", false},
        {".FLD", false},        {"X.", false},          {"X", false},           {"X.FLD\\..", false},
        {"/etc/x.FLD", false},  {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorePlainName(c.name), c.plain) << c.name;
}

TEST_F(Store, AFirstStartMakesTheDefaultFolders)
{
    // Creates the root with entry 0 and four default folders. All four folder files hold the same
    // bytes, a single entry that leads back to the root, so one fixture serves them all.
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    EXPECT_EQ(Hex(File("MAILROOT.FLD")), Hex(Fixture("mailroot.hex")));
    for (const char* f : {"QM_INBOX.FLD", "QMOUTBOX.FLD", "TRASHBKT.FLD", "SENTMAIL.FLD"})
        EXPECT_EQ(Hex(File(f)), Hex(Fixture("backlink.hex"))) << f;
    // No index or message file before the first message.
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "QM_INBOX.HDR")));
    // The root lists folders and has no messages of its own, so it gets no index either.
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "MAILROOT.HDR")));
    // A second run changes nothing.
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    // With all default folders present this must also leave the root as it is, or every start
    // would add another entry.
    ASSERT_EQ(StoreEnsureSentMail(g_mail.directory), STORE_OK);
    EXPECT_EQ(Hex(File("MAILROOT.FLD")), Hex(Fixture("mailroot.hex")));
}

TEST_F(Store, MissingDefaultFoldersAreEnteredAgainKeepingTheirFiles)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    // Only SENTMAIL.FLD is gone: sent mail is appended to the root again.
    StoreRemove(StorePath(g_mail.directory, "SENTMAIL.FLD"));
    std::string root = File("MAILROOT.FLD");
    // Keeps entries 0 to 3 and cuts off entry 4, sent mail. Removing the folder file alone would
    // leave its entry in the root, and the append would not be tested.
    root.resize(4 * FOLDER_ENTRY_SIZE);
    Put(StorePath(g_mail.directory, "MAILROOT.FLD"), root);
    ASSERT_EQ(StoreEnsureSentMail(g_mail.directory), STORE_OK);
    EXPECT_EQ(Hex(File("MAILROOT.FLD")), Hex(Fixture("mailroot.hex")));

    // An emptied waste basket that could not be made again: its entry is
    // deleted, its files survive and it is entered again with them.
    WriteFolder("TRASHBKT", {"kept message\r\n"});
    // The first argument is the new deleted flag, the second the entry number: entry 3 of the root
    // is the waste basket. Marking leaves TRASHBKT.FLD, .HDR and .MSG on disk.
    ASSERT_EQ(FolderMarkEntry(1, 3, kRootFolder, g_mail.directory), STORE_OK);
    // And an outbox whose folder file was lost keeps its one entry.
    StoreRemove(StorePath(g_mail.directory, "QMOUTBOX.FLD"));
    ASSERT_EQ(StoreEnsureSentMail(g_mail.directory), STORE_OK);
    std::vector<FolderEntry> e = Entries(kRootFolder);
    // Five entries were there before. The new waste basket becomes number 5 at the end, while the
    // deleted entry 3 keeps its place until a compaction.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[3].flags, FOLDER_DELETED);
    EXPECT_EQ(EntryBytes(e[5]), EntryBytes(Entry(5, "Waste Basket", "TRASHBKT.FLD", "TRASHBKT.HDR")));
    EXPECT_EQ(LiveMessages("TRASHBKT"), std::vector<std::string>{"kept message\r\n"});
    EXPECT_EQ(Hex(File("QMOUTBOX.FLD")), Hex(Fixture("backlink.hex")));
    // The outbox lost its folder file but not its root entry. Exactly one entry may name it
    // afterwards, otherwise the folder would be listed twice.
    int outboxes = 0;
    for (const FolderEntry& x : e)
        outboxes += std::strcmp(x.folderFile, "QMOUTBOX.FLD") == 0;
    EXPECT_EQ(outboxes, 1);
}

// The time that Clock returns. It is a global because StoreSetClock is handed a plain function,
// which cannot carry a captured value.
int64_t g_now;
int64_t Clock() { return g_now; }

// A name is the prefix followed by the low hex digits of the time, eight characters before the
// extension. With 0x5f3e2d1c the prefix QMF leaves room for five digits, e2d1c, and the longer
// prefix, cut to QMFO, for four, 2d1c.
TEST_F(Store, NewFolderNamesComeFromTheClockAndGiveUpAfterTenMore)
{
    g_now = 0x5f3e2d1c;
    StoreSetClock(Clock);
    // Eight characters, a dot, three more and the NUL.
    char name[13];
    ASSERT_EQ(StoreMakeUniqueName(g_mail.directory, "QMF", ".FLD", name), 1);
    EXPECT_STREQ(name, "QMFe2d1c.FLD");
    ASSERT_EQ(StoreMakeUniqueName(g_mail.directory, "QMFOLDER", ".FLD", name), 1);
    EXPECT_STREQ(name, "QMFO2d1c.FLD") << "four characters of the prefix at most";
    // Occupies the ten names from e2d1c to e2d25, so the search has to count on to e2d26. The mask
    // keeps the same five digits that the name uses.
    for (int i = 0; i < 10; ++i) {
        char taken[16];
        wsprintfA(taken, "QMF%05x.FLD", (unsigned)((g_now + i) & 0xfffff));
        Put(StorePath(g_mail.directory, taken), "");
    }
    ASSERT_EQ(StoreMakeUniqueName(g_mail.directory, "QMF", ".FLD", name), 1);
    EXPECT_STREQ(name, "QMFe2d26.FLD") << "the eleventh name";
    Put(StorePath(g_mail.directory, name), "");
    // With the eleventh name taken as well the search ends with 0 and an empty name, instead of
    // returning a name that belongs to an existing folder.
    EXPECT_EQ(StoreMakeUniqueName(g_mail.directory, "QMF", ".FLD", name), 0);
    EXPECT_STREQ(name, "");
}

// Follows a folder entry through its life: refused creations first, then creation, search,
// deletion and undeletion, and last the marking of an entry that does not fit its place.
TEST_F(Store, FolderFilesAreCreatedAppendedMarkedAndFound)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    // The four refusals differ in cause: an extension other than .FLD, a path instead of a plain
    // name, a parent without a folder file, and a folder file that exists already.
    EXPECT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.TXT", "X", g_mail.directory), STORE_BADNAME);
    EXPECT_EQ(FolderCreate(kRootFolder, g_mail.directory, "..\\..\\OUT.FLD", "X", g_mail.directory), STORE_BADNAME);
    EXPECT_EQ(FolderCreate("NOPARENT.FLD", g_mail.directory, "QMF00001.FLD", "X", g_mail.directory), STORE_MISSING);
    EXPECT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QM_INBOX.FLD", "X", g_mail.directory), STORE_EXISTS);
    ASSERT_EQ(FolderCreate(kInboxFolder, g_mail.directory, "qmf00001.fld", "Friends", g_mail.directory), STORE_OK);
    std::vector<FolderEntry> inbox = Entries(kInboxFolder);
    ASSERT_EQ(inbox.size(), 2u);
    // The index name is made from the folder name with .HDR in place of its extension, and the
    // lower-case base is kept as given.
    EXPECT_EQ(EntryBytes(inbox[1]), EntryBytes(Entry(1, "Friends", "qmf00001.fld", "qmf00001.HDR")));
    // Entry 0 of a new folder names its parent and has an empty title. It is the way back up and
    // no sub-folder, which is why the outbox, holding nothing else, counts as having none.
    EXPECT_EQ(EntryBytes(Entries("qmf00001.fld")[0]), EntryBytes(Entry(0, "", "QM_INBOX.FLD", "QM_INBOX.HDR")));
    EXPECT_EQ(FolderHasSubfolders(kInboxFolder, g_mail.directory), 1);
    EXPECT_EQ(FolderHasSubfolders(kOutboxFolder, g_mail.directory), 0);

    FolderEntry* found = FolderFindEntry(kInboxFolder, g_mail.directory, "qmf00001.fld");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "Friends");
    // The found entry is an allocation of its own that the caller releases with FolderFree.
    FolderFree(found);
    EXPECT_EQ(FolderFindEntry(kInboxFolder, g_mail.directory, "QMF00001.FLD"), nullptr) << "case-sensitive";
    // Deletion sets a flag and leaves the entry in the file. Searches and FolderHasSubfolders pass
    // over it, and marking it with 0 brings it back.
    ASSERT_EQ(FolderMarkEntry(1, 1, kInboxFolder, g_mail.directory), STORE_OK);
    EXPECT_EQ(FolderFindEntry(kInboxFolder, g_mail.directory, "qmf00001.fld"), nullptr) << "deleted";
    EXPECT_EQ(FolderHasSubfolders(kInboxFolder, g_mail.directory), 0);
    ASSERT_EQ(FolderMarkEntry(0, 1, kInboxFolder, g_mail.directory), STORE_OK);
    EXPECT_EQ(Entries(kInboxFolder)[1].flags, 0);

    // An entry whose stored number is off its place is never written at the other place.
    std::string before = File("QM_INBOX.FLD");
    std::string bad = before;
    // Byte 2 of an entry is the low byte of its number, so the second entry now claims to be
    // number 7 although it stands in place 1.
    bad[FOLDER_ENTRY_SIZE + 2] = 7;
    Put(StorePath(g_mail.directory, "QM_INBOX.FLD"), bad);
    EXPECT_EQ(FolderMarkEntry(1, 1, kInboxFolder, g_mail.directory), STORE_BADRECORD);
    EXPECT_EQ(File("QM_INBOX.FLD"), bad);
    // Number 9 lies behind the last entry and fails when the record is read. Number -1 would lie
    // before the start of the file and fails already at the seek.
    EXPECT_EQ(FolderMarkEntry(1, 9, kInboxFolder, g_mail.directory), STORE_READ);
    EXPECT_EQ(FolderMarkEntry(1, -1, kInboxFolder, g_mail.directory), STORE_SEEK);
}

TEST_F(Store, AFolderFileTakesNoMoreThanItsLimit)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    std::string full = File("QM_INBOX.FLD");
    // Entry 0 is in the file already, so the loop fills it to exactly the limit. The added entries
    // are deleted ones, which shows that they count until a compaction removes them.
    for (int i = 1; i < kFolderRecordLimit; ++i)
        full += EntryBytes(Entry(i, "x", "QMF00001.FLD", "QMF00001.HDR", FOLDER_DELETED));
    Put(StorePath(g_mail.directory, "QM_INBOX.FLD"), full);
    FolderEntry e = Entry(0, "y", "QMF00002.FLD", "QMF00002.HDR");
    EXPECT_EQ(FolderAppendEntry(&e, kInboxFolder, g_mail.directory), STORE_FULL);
    EXPECT_EQ(FolderCreate(kInboxFolder, g_mail.directory, "QMF00002.FLD", "y", g_mail.directory), STORE_FULL);
    // A refused entry must not leave a new folder file behind, as no parent would list it.
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "QMF00002.FLD")));
    EXPECT_EQ(File("QM_INBOX.FLD"), full);
}

// A crash in the middle of an append leaves a torn record: it is moved to a
// side file and the next append goes on from the last whole record.
TEST_F(Store, TornTailsAreMovedAsideBeforeTheNextAppend)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    std::string root = File("MAILROOT.FLD");
    // Five bytes are far less than one entry, like the start of a write that was cut short.
    Put(StorePath(g_mail.directory, "MAILROOT.FLD"), root + "torn!");
    ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Work", g_mail.directory), STORE_OK);
    std::string now = File("MAILROOT.FLD");
    // The root grows by exactly one entry: the torn bytes are gone from it, and the new entry
    // starts on a record boundary. Without that step it and all later entries would be read five
    // bytes off.
    ASSERT_EQ(now.size(), root.size() + FOLDER_ENTRY_SIZE);
    EXPECT_EQ(now.substr(0, root.size()), root);
    EXPECT_EQ(Entries(kRootFolder)[5].number, 5);
    // The torn bytes are kept under the same base name, with .FTL for a folder file and .HTL for
    // an index.
    EXPECT_EQ(File("MAILROOT.FTL"), "torn!");

    WriteFolder("QM_INBOX", {"one\r\n", "two\r\n"});
    std::string index = File("QM_INBOX.HDR");
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), index + std::string(85, 'x'));
    // The count takes in whole records without the header: header, two records and a torn part
    // make 2, so the next record gets number 3.
    EXPECT_EQ(IndexFileCount("QM_INBOX.HDR", g_mail.directory), 2);
    ASSERT_EQ(IndexAddFromListing("QM_INBOX.HDR", g_mail.directory, 10, 7, "N\tme\t01/01/96 00:00:00\t7\tthree"), 1);
    std::vector<IndexRecord> r = Records("QM_INBOX");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3].number, 3);
    EXPECT_STREQ(r[3].subject, "three");
    EXPECT_EQ(File("QM_INBOX.HTL"), std::string(85, 'x'));
    // A header torn off at the first append gets its header back.
    Put(StorePath(g_mail.directory, "QMOUTBOX.HDR"), std::string(100, '\0'));
    ASSERT_EQ(IndexAddFromListing("QMOUTBOX.HDR", g_mail.directory, 0, 5, "n\tTo: x"), 1);
    r = Records("QMOUTBOX");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].number, 0);
    EXPECT_EQ(r[1].number, 1);
}

// Folder files are data that may be damaged or forged. The walk through sub-folders must therefore
// refuse names that are not plain, not enter a folder again that it is already in, and stop at a
// fixed depth.
TEST_F(Store, NamesThatAreNotPlainAndCyclesAreNeverFollowed)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    // Files outside the mail directory that a forged entry names.
    std::string outside = qortest::ProgramDir() + "scratch\\VICTIM.";
    for (const char* ext : {"FL", "HDR", "MSG"})
        Put(outside + ext, "keep");
    std::string inbox = File("QM_INBOX.FLD");
    // "..\VICTIM.FL" is twelve characters long, the most the folder file field holds, so it is
    // stored uncut and would lead out of the directory if it were used.
    inbox += EntryBytes(Entry(1, "Forged", "..\\VICTIM.FL", "..\\VICTIM.HD"));
    // A cycle: the inbox lists the root, and itself.
    inbox += EntryBytes(Entry(2, "Loop", "MAILROOT.FLD", "MAILROOT.HDR"));
    inbox += EntryBytes(Entry(3, "Self", "QM_INBOX.FLD", "QM_INBOX.HDR"));
    Put(StorePath(g_mail.directory, "QM_INBOX.FLD"), inbox);
    WriteFolder("QM_INBOX", {"a\r\n", "b\r\n"}, {true, false});
    // Starts at the root and comes back to it through the inbox. That it returns at all shows the
    // cycle is cut, and the message dropped from the inbox shows that the folder itself was still
    // compacted.
    EXPECT_EQ(FolderCompact(kRootFolder, g_mail.directory), STORE_OK);
    EXPECT_EQ(LiveMessages("QM_INBOX"), std::vector<std::string>{"b\r\n"});
    // The forged and looping entries are skipped but not removed: the backlink and all three of
    // them are still there.
    EXPECT_EQ(Entries(kInboxFolder).size(), 4u);
    // Deleting the inbox must not follow its entry for the root, which would take the whole store
    // with it.
    EXPECT_EQ(FolderDeleteFiles(kInboxFolder, g_mail.directory), 1);
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "QM_INBOX.FLD")));
    EXPECT_TRUE(StoreExists(StorePath(g_mail.directory, "MAILROOT.FLD"))) << "the root is no one's sub-folder";
    for (const char* ext : {"FL", "HDR", "MSG"})
        EXPECT_EQ(qortest::ReadFile(outside + ext), "keep") << ext;
    EXPECT_EQ(FolderDeleteFiles("..\\x.FLD", g_mail.directory), 0);

    // Sixty-five levels of folders: recursion stops at 64.
    std::string parent = kSentFolder;
    // Builds a chain below sent mail. The root is level 1 and sent mail level 2, so DEEP0001 is
    // level 3, DEEP0062 level 64 and DEEP0063 level 65.
    for (int i = 1; i <= 65; ++i) {
        char name[13];
        wsprintfA(name, "DEEP%04d.FLD", i);
        ASSERT_EQ(FolderCreate(parent.c_str(), g_mail.directory, name, "deep", g_mail.directory), STORE_OK);
        parent = name;
    }
    // The one message of each folder is deleted, so a compaction that reaches the folder removes
    // its index. The presence of the .HDR file then tells whether the walk got there.
    WriteFolder("DEEP0062", {"x\r\n"}, {true});
    WriteFolder("DEEP0063", {"y\r\n"}, {true});
    EXPECT_EQ(FolderCompact(kRootFolder, g_mail.directory), STORE_OK);
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "DEEP0062.HDR"))) << "level 64 is compacted";
    EXPECT_TRUE(StoreExists(StorePath(g_mail.directory, "DEEP0063.HDR"))) << "level 65 is not reached";
    // Counted from sent mail the chain is still deeper than 64 levels. The deletion reports 0 and
    // keeps SENTMAIL.FLD, so the folder can still be reached from the root.
    EXPECT_EQ(FolderDeleteFiles(kSentFolder, g_mail.directory), 0);
    EXPECT_TRUE(StoreExists(StorePath(g_mail.directory, "SENTMAIL.FLD")));
}

TEST_F(Store, FolderCompactionDropsDeletedEntriesAndRenumbersInOneRename)
{
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    std::string backlink = File("QM_INBOX.FLD");
    // Compacting a folder file of only entry 0 changes nothing.
    EXPECT_EQ(FolderCompact(kInboxFolder, g_mail.directory), STORE_OK);
    EXPECT_EQ(File("QM_INBOX.FLD"), backlink);
    for (const char* f : {"QMF00001.FLD", "QMF00002.FLD", "QMF00003.FLD"})
        ASSERT_EQ(FolderCreate(kInboxFolder, g_mail.directory, f, f, g_mail.directory), STORE_OK);
    ASSERT_EQ(FolderMarkEntry(1, 2, kInboxFolder, g_mail.directory), STORE_OK);
    WriteFolder("QMF00003", {"m1\r\n", "m2\r\n", "m3\r\n"}, {false, true, false});
    // One call on the root has to reach the folder entries of the inbox and, one level further
    // down, the messages of QMF00003.
    ASSERT_EQ(FolderCompact(kRootFolder, g_mail.directory), STORE_OK);
    std::vector<FolderEntry> e = Entries(kInboxFolder);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[1].folderFile, "QMF00001.FLD");
    EXPECT_STREQ(e[2].folderFile, "QMF00003.FLD");
    // Entry 3 moves to place 2 and its number follows. FolderMarkEntry refuses an entry whose
    // number is not its place, so the two have to change together.
    EXPECT_EQ(e[2].number, 2);
    EXPECT_EQ(LiveMessages("QMF00003"), (std::vector<std::string>{"m1\r\n", "m3\r\n"}));
    EXPECT_EQ(StoreFind(StorePath(g_mail.directory, "*.N*")).size(), 0u) << "no new file is left";
    EXPECT_EQ(StoreFind(StorePath(g_mail.directory, "*.CM?")).size(), 0u) << "no marker is left";
}

// A loaded index is a row of blocks of 100 records, each followed by a record numbered -1. 205
// messages fill two blocks and five places of a third, so the end marks stand at records[100] and
// records[5], and the next block pointer is null.
TEST_F(Store, IndexRecordsAreAppendedMarkedAndLoadedInBlocks)
{
    std::vector<std::string> messages;
    for (int i = 1; i <= 205; ++i)
        messages.push_back("Message " + std::to_string(i) + "\r\n");
    WriteFolder("QM_INBOX", messages);
    LoadedIndex* index = IndexLoad("QM_INBOX.HDR", g_mail.directory);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->count, 205);
    ASSERT_NE(index->blocks[2], nullptr);
    EXPECT_EQ(index->blocks[3], nullptr);
    EXPECT_EQ(index->blocks[1]->records[0].number, 101) << "record 101 starts the second block";
    EXPECT_EQ(index->blocks[1]->records[100].number, -1);
    EXPECT_EQ(index->blocks[2]->records[5].number, -1);
    IndexRecord r;
    // Numbers start at 1, since 0 is the header. 205 is found in the third block as its fifth
    // record, and 0 and 206 are both refused.
    ASSERT_EQ(IndexGetRecord(index, 205, &r), 1);
    EXPECT_STREQ(r.subject, "Message 205");
    EXPECT_EQ(IndexGetRecord(index, 206, &r), 0);
    EXPECT_EQ(IndexGetRecord(index, 0, &r), 0);
    IndexFreeBlocks(index);

    // A fresh index: marking record 3 flags the header too.
    StoreRemove(StorePath(g_mail.directory, "QM_INBOX.HDR"));
    EXPECT_EQ(IndexLoad("QM_INBOX.HDR", g_mail.directory), nullptr);
    // The first call also makes the missing index with its header. The fields of a listing are
    // status, sender, date, length and subject, and the two numbers before it are the offset and
    // length of the message, so the fifth starts at 4 * 11 = 44.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(IndexAddFromListing("QM_INBOX.HDR", g_mail.directory, i * 11, 11,
                                      ("\t\tU\t\tsender\tdate\t11\t\tsubject " + std::to_string(i + 1)).c_str()),
                  1);
    std::vector<IndexRecord> rec = Records("QM_INBOX");
    EXPECT_STREQ(rec[1].status, "U") << "runs of tabs are one separator";
    EXPECT_STREQ(rec[1].sender, "sender");
    EXPECT_STREQ(rec[1].date, "date");
    EXPECT_STREQ(rec[1].subject, "subject 1");
    EXPECT_STREQ(rec[1].length, "11");
    EXPECT_EQ(rec[5].offset, 44u);
    ASSERT_EQ(IndexMarkRecord(3, 1, "QM_INBOX.HDR", g_mail.directory), STORE_OK);
    rec = Records("QM_INBOX");
    // The flag in the header tells IndexCompact that there is something to remove. Without it the
    // index would be left as it is.
    EXPECT_EQ(rec[0].flags, 1);
    EXPECT_EQ(rec[3].flags, 1);
    EXPECT_EQ(rec[2].flags, 0);
    ASSERT_EQ(IndexMarkRecord(3, 0, "QM_INBOX.HDR", g_mail.directory), STORE_OK);
    EXPECT_EQ(Records("QM_INBOX")[3].flags, 0);
    EXPECT_EQ(Records("QM_INBOX")[0].flags, 1) << "the header stays flagged until compaction";

    // A record whose number is not its place: nothing is written.
    std::string bytes = File("QM_INBOX.HDR");
    // Sets the low byte of the number of record 4 to 9, so number and place no longer agree.
    bytes[4 * INDEX_RECORD_SIZE + 2] = 9;
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), bytes);
    EXPECT_EQ(IndexMarkRecord(4, 1, "QM_INBOX.HDR", g_mail.directory), STORE_BADRECORD);
    EXPECT_EQ(File("QM_INBOX.HDR"), bytes);
    IndexRecord past{};
    past.number = 9;
    // Number 9 lies past the five records, and number 0 would overwrite the header. Both are
    // refused before anything is written.
    EXPECT_EQ(IndexRewriteRecord("QM_INBOX.HDR", g_mail.directory, &past), STORE_BADRECORD);
    past.number = 0;
    EXPECT_EQ(IndexRewriteRecord("QM_INBOX.HDR", g_mail.directory, &past), STORE_BADRECORD);
    EXPECT_EQ(File("QM_INBOX.HDR"), bytes);
    EXPECT_EQ(IndexMarkRecord(1, 1, "NOFOLDER.HDR", g_mail.directory), STORE_MISSING);
}

TEST_F(Store, TheStatusOfARecordOfTheCurrentFolderIsRewrittenInItsIndex)
{
    WriteFolder("QM_INBOX", {"a\r\n", "b\r\n", "c\r\n"});
    // A null status means there is nothing to set and counts as success, even with no current
    // folder.
    EXPECT_EQ(IndexSetStatus(2, nullptr), 1);
    EXPECT_EQ(IndexSetStatus(2, "r"), 0) << "no current folder";
    g_mail.current.index = IndexLoad("QM_INBOX.HDR", g_mail.directory);
    StoreCopy(g_mail.current.indexFile, sizeof g_mail.current.indexFile, "QM_INBOX.HDR");
    EXPECT_EQ(IndexSetStatus(2, "Read"), 1);
    std::vector<IndexRecord> r = Records("QM_INBOX");
    // The status field has room for two characters, so "Read" is cut to "Re".
    EXPECT_STREQ(r[2].status, "Re");
    EXPECT_STREQ(r[1].status, "N");
    // The neighbouring record is checked as well, to catch a write at the wrong place.
    IndexRecord loaded;
    IndexGetRecord(g_mail.current.index, 2, &loaded);
    EXPECT_STREQ(loaded.status, "N") << "the loaded copy stays";
    EXPECT_EQ(IndexSetStatus(9, "r"), 0);
}

// Windows hands out WM_QUIT when no other posted message is waiting. A pump that removes it
// without posting it again would swallow the request, and the main loop would never end.
TEST_F(Store, PumpingMessagesKeepsARequestToQuit)
{
    MSG m;
    // Empties the queue first, so that messages left by earlier tests are neither counted nor
    // taken for the quit request.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
    int seen = 0;
    HWND w = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)&seen);
    // A lambda converts to a WNDPROC only when it captures nothing, so the address of the counter
    // travels in the user data of the window.
    SetWindowLongPtrA(w, GWLP_WNDPROC, (LONG_PTR)(WNDPROC)[](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_USER + 7)
            ++*(int*)GetWindowLongPtrA(h, GWLP_USERDATA);
        return DefWindowProcA(h, msg, wp, lp);
    });
    PostQuitMessage(3);
    PostMessageA(w, WM_USER + 7, 0, 0);
    // The pump reports the quit request with 1 and still dispatches the message posted after it.
    // The request is then found in the queue with its exit code 3.
    EXPECT_EQ(MailPumpMessages(1), 1);
    EXPECT_EQ(seen, 1) << "the message after the quit request was dispatched";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    PostQuitMessage(4);
    PostMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_EQ(MailPumpMessages(0), 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Other messages may come before the quit request here, so they are skipped. Removing WM_QUIT
    // also keeps it away from later tests.
    while (m.message != WM_QUIT && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    DestroyWindow(w);
}

TEST_F(Store, AnIndexOfSixteenBitNumbersRefusesTheRecordPastThem)
{
    // The header and as many records as numbers allow. All of it is zeros, which is enough because
    // the count follows from the file size.
    std::string index((size_t)(kIndexNumberLimit + 1) * INDEX_RECORD_SIZE, '\0');
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), index);
    EXPECT_EQ(IndexFileCount("QM_INBOX.HDR", g_mail.directory), kIndexNumberLimit);
    IndexRecord r{};
    EXPECT_EQ(IndexAppendRecord("QM_INBOX.HDR", g_mail.directory, &r), STORE_FULL);
    EXPECT_EQ(File("QM_INBOX.HDR").size(), index.size());
    // One record fewer leaves room for exactly one append. It gets the highest number although
    // r.number is 0, because the append sets the number itself.
    index.resize(index.size() - INDEX_RECORD_SIZE);
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), index);
    EXPECT_EQ(IndexAppendRecord("QM_INBOX.HDR", g_mail.directory, &r), STORE_OK);
    EXPECT_EQ(Records("QM_INBOX").back().number, kIndexNumberLimit);
}

TEST_F(Store, IndexCompactionRemovesDeletedMessagesAndTheirBytes)
{
    WriteFolder("QM_INBOX", {"first\r\n", "second\r\n", "third\r\n", "fourth\r\n"});
    std::string index = File("QM_INBOX.HDR"), text = File("QM_INBOX.MSG");
    // Header flags 0: nothing changes.
    EXPECT_EQ(IndexCompact("QM_INBOX.HDR", g_mail.directory), STORE_OK);
    // Nothing is marked deleted, so both files must stay byte for byte as they were.
    EXPECT_EQ(File("QM_INBOX.HDR"), index);
    EXPECT_EQ(File("QM_INBOX.MSG"), text);

    ASSERT_EQ(IndexMarkRecord(3, 1, "QM_INBOX.HDR", g_mail.directory), STORE_OK);
    ASSERT_EQ(IndexCompact("QM_INBOX.HDR", g_mail.directory), STORE_OK);
    std::vector<IndexRecord> r = Records("QM_INBOX");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].flags, 0);
    EXPECT_EQ(r[3].number, 3);
    EXPECT_STREQ(r[3].subject, "Message 4");
    // "first" and "second" take 7 and 8 bytes with their line ends and "third" takes 7. The fourth
    // message therefore moves from 22 to 15, and its record becomes number 3.
    EXPECT_EQ(r[3].offset, 15u) << "moved down by the removed length";
    EXPECT_EQ(File("QM_INBOX.MSG"), "first\r\nsecond\r\nfourth\r\n");

    // A record pointing past its file: nothing is compacted, nothing lost.
    std::string damaged = File("QM_INBOX.HDR");
    // Sets the header flag by hand. Without it the compaction would end early and never look at
    // the damaged record.
    damaged[0] = 1;
    // Byte 158 starts the length text of record 2. With 9999 the message would end far behind the
    // 23 bytes of the file, so the true ranges are unknown and both files must be kept.
    damaged.replace(2 * INDEX_RECORD_SIZE + 158, 4, "9999");
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), damaged);
    EXPECT_EQ(IndexCompact("QM_INBOX.HDR", g_mail.directory), STORE_BADRECORD);
    EXPECT_EQ(File("QM_INBOX.HDR"), damaged);
    EXPECT_EQ(File("QM_INBOX.MSG"), "first\r\nsecond\r\nfourth\r\n");

    // All deleted: both files go.
    WriteFolder("QM_INBOX", {"a\r\n", "b\r\n"}, {true, true});
    ASSERT_EQ(IndexCompact("QM_INBOX.HDR", g_mail.directory), STORE_OK);
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "QM_INBOX.HDR")));
    EXPECT_FALSE(StoreExists(StorePath(g_mail.directory, "QM_INBOX.MSG")));
    // A header whose number is not 0 stops it.
    WriteFolder("QM_INBOX", {"a\r\n"}, {true});
    damaged = File("QM_INBOX.HDR");
    // Byte 2 is the low byte of the header's number. A first record that is not number 0 is no
    // header, and its deleted flag must not lead to the files being removed.
    damaged[2] = 1;
    Put(StorePath(g_mail.directory, "QM_INBOX.HDR"), damaged);
    EXPECT_EQ(IndexCompact("QM_INBOX.HDR", g_mail.directory), STORE_BADRECORD);
    EXPECT_EQ(File("QM_INBOX.HDR"), damaged);
}

// What a compaction ended in the middle of is finished or undone when the
// store is opened again.
TEST_F(Store, RecoveryFinishesMarkedRenamesAndDropsUnmarkedFiles)
{
    // MSN and NHD are the new message and index files that are to replace MSG and HDR. The marker
    // CMR says both are complete, so recovery does the renames still open; a new file that is
    // missing was already renamed. Without the marker the new files may be unfinished and are
    // dropped. CMD says that both old files are to go.
    struct Case {
        const char* name;
        std::vector<std::string> files;  // present before recovery
        std::string wantMsg, wantHdr;    // "-" for absent
    } cases[] = {
        {"no marker", {"MSG=old", "HDR=oldi", "MSN=new", "NHD=newi"}, "old", "oldi"},
        {"marker, nothing renamed", {"MSG=old", "HDR=oldi", "MSN=new", "NHD=newi", "CMR="}, "new", "newi"},
        {"marker, message renamed", {"MSG=new", "HDR=oldi", "NHD=newi", "CMR="}, "new", "newi"},
        {"marker, both renamed", {"MSG=new", "HDR=newi", "CMR="}, "new", "newi"},
        {"delete marker", {"MSG=old", "HDR=oldi", "CMD="}, "-", "-"},
        {"delete marker, index gone", {"MSG=old", "CMD="}, "-", "-"},
    };
    for (const Case& c : cases) {
        // The cases share one directory, so leftovers of the case before are removed first.
        for (const char* ext : {"MSG", "HDR", "MSN", "NHD", "CMR", "CMD"})
            StoreRemove(StorePath(g_mail.directory, std::string("QM_INBOX.") + ext));
        for (const std::string& f : c.files)
            Put(StorePath(g_mail.directory, "QM_INBOX." + f.substr(0, 3)), f.substr(4));
        EXPECT_EQ(StoreRecover(g_mail.directory), STORE_OK) << c.name;
        auto read = [&](const char* ext) {
            std::string p = StorePath(g_mail.directory, std::string("QM_INBOX.") + ext);
            // "-" stands for an absent file and keeps it apart from an empty one.
            return StoreExists(p) ? File(std::string("QM_INBOX.") + ext) : std::string("-");
        };
        EXPECT_EQ(read("MSG"), c.wantMsg) << c.name;
        EXPECT_EQ(read("HDR"), c.wantHdr) << c.name;
        // Neither new files nor markers may stay, or the next recovery would act on them again.
        for (const char* ext : {"MSN", "NHD", "CMR", "CMD"})
            EXPECT_EQ(read(ext), "-") << c.name << " " << ext;
    }
}

} // namespace
