// Generated mutations of a fixture store and of its messages: sizes,
// numbers, offsets and lengths past the end, names without their NUL,
// folders that list their own ancestors. Every operation ends with a code
// in bounded time, and no file outside the mail and temporary directories
// is named, let alone touched.
#include "storetest.h"

#include "attachentry.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// Every path the store names, checked against the two directories it may use.
class PathWatch {
public:
    // Copies the default I/O table and replaces open, remove, rename, exists and find with
    // versions that note the path and pass the call on. The table's address goes to the store, so
    // the object must stay put until its destructor sets null again.
    PathWatch(const std::string& mailDir)
    {
        allowed_.push_back(Full(mailDir));
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        allowed_.push_back(Full(temp));
        io_ = *StoreIo_default();
        io_.context = this;
        // Lambdas without captures turn into plain function pointers, so the watcher arrives
        // through the context; the default functions are given null instead.
        io_.open = [](void* c, const char* p, int m, DWORD* e) {
            ((PathWatch*)c)->See(p);
            return StoreIo_default()->open(nullptr, p, m, e);
        };
        io_.remove = [](void* c, const char* p) {
            ((PathWatch*)c)->See(p);
            return StoreIo_default()->remove(nullptr, p);
        };
        io_.rename = [](void* c, const char* a, const char* b) {
            ((PathWatch*)c)->See(a);
            ((PathWatch*)c)->See(b);
            return StoreIo_default()->rename(nullptr, a, b);
        };
        io_.exists = [](void* c, const char* p) {
            ((PathWatch*)c)->See(p);
            return StoreIo_default()->exists(nullptr, p);
        };
        io_.find = [](void* c, const char* p, std::vector<std::string>* n) {
            ((PathWatch*)c)->See(p);
            return StoreIo_default()->find(nullptr, p, n);
        };
        StoreIo_set(&io_);
    }
    ~PathWatch() { StoreIo_set(nullptr); }
    std::vector<std::string> outside;

private:
    static std::string Full(const std::string& p)
    {
        char full[MAX_PATH * 2];
        DWORD n = GetFullPathNameA(p.c_str(), sizeof full, full, nullptr);
        std::string s(full, n);
        if (!s.empty() && s.back() != '\\')
            s += '\\';
        return s;
    }
    void See(const char* path)
    {
        std::string f = Full(path);
        f.pop_back();
        for (const std::string& a : allowed_)
            if (f.size() > a.size() && _strnicmp(f.c_str(), a.c_str(), a.size()) == 0
                && f.find('\\', a.size()) == std::string::npos)
                return;
        outside.push_back(path);
    }
    std::vector<std::string> allowed_;
    StoreIo io_;
};

// A small deterministic generator: the same mutants in every run.
struct Random {
    uint32_t state;
    uint32_t Next()
    {
        // A linear congruential step modulo 2^32. Its low bits repeat soon, so the lowest 8 are
        // dropped and 24 are returned.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // 0 gives 0 without a draw, so the remainder is never taken by zero and the sequence does not
    // advance.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

// SetUp builds the store once and keeps its bytes in `base`; the test then puts a mutated copy of
// them back for each mutant.
class Mutations : public testing::Test {
protected:
    void SetUp() override
    {
        MailState_reset();
        dir = FreshStore("mutants");
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        std::vector<std::string> inbox;
        for (int i = 1; i <= 12; ++i)
            inbox.push_back(CrLf(Plain(i, 300 + 40 * i)));
        inbox.push_back("Subject: Files\r\nX-Varo-Attachment: a\r\n\r\nx\r\n<---- Begin Attached File ---->\r\nA\r\n"
                        "<---- End Attached File ---->\r\n");
        WriteFolder("QM_INBOX", inbox, {false, true, false, false, true});
        WriteFolder("QMF00001", {"one\r\n", "two\r\n"});
        ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Mine", g_mail.directory), STORE_OK);
        // A folder inside a folder, so a mutated QMF00001.FLD can list itself or an ancestor.
        ASSERT_EQ(FolderCreate("QMF00001.FLD", g_mail.directory, "QMF00002.FLD", "Below", g_mail.directory), STORE_OK);
        base = Snapshot();
        parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        g_mail.tree = OLCREATETREE(GetModuleHandleA(nullptr), parent, 0, 0, 100, 100, WS_CHILD, nullptr, 100);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        g_mail.tree = nullptr;
        MailState_reset();
    }

    // Damages one file of the set, picked at random among those not empty, and describes the
    // change in `what`. Kinds that do not fit the file, such as a record number in a .MSG, still
    // write their description but change nothing.
    void Mutate(Random& r, std::map<std::string, std::string>& files, std::string* what)
    {
        std::vector<std::string> names;
        for (const auto& f : files)
            if (!f.second.empty())
                names.push_back(f.first);
        std::string name = names[r.Below((uint32_t)names.size())];
        std::string& b = files[name];
        bool index = name.find(".HDR") != std::string::npos, folder = name.find(".FLD") != std::string::npos;
        // Index and folder files are struck at the start of a random record, for example at 2 *
        // size for the third; in other files a record is one byte.
        size_t size = index ? INDEX_RECORD_SIZE : folder ? FOLDER_ENTRY_SIZE : 1;
        size_t records = b.size() / size;
        size_t at = r.Below((uint32_t)records) * size;
        static const char* lengths[] = {"99999999999", "-5", "abc", "2147483647", "4294967295", "0", "777777777777"};
        static const int numbers[] = {-1, 0, 1, 2, 32767, -32768, 999};
        static const char* names83[] = {"..\\..\\X.FLD", "MAILROOT.FLD", "QMF00001.FLD", "C:\\X.FLD", "AAAAAAAAAAAAA"};
        switch (r.Below(9)) {
        case 0:
            b.resize(r.Below((uint32_t)b.size() + 1));
            *what = name + " cut to " + std::to_string(b.size());
            break;
        case 1:
            for (uint32_t i = r.Below(400) + 1; i > 0; --i)
                b += (char)r.Below(256);
            *what = name + " grown to " + std::to_string(b.size());
            break;
        case 2:
            if (index || folder) {
                int n = numbers[r.Below(7)];
                // Low byte first: 999, 0x03E7, is stored as E7 03, and -32768 as 00 80.
                b[at + 2] = (char)n;
                b[at + 3] = (char)(n >> 8);
            }
            *what = name + " number at " + std::to_string(at);
            break;
        case 3:
            if (index) {
                // 0xFFFFFFF0 is 16 short of 2^32, so a length over 16 added to it in 32 bits wraps
                // to a small number.
                uint32_t o = r.Below(2) ? 0xFFFFFFF0u : r.Below(100000);
                std::memcpy(&b[at + 4], &o, 4);
            }
            *what = name + " offset at " + std::to_string(at);
            break;
        case 4:
            if (index) {
                std::string l = lengths[r.Below(7)];
                // Padded with 7, the digits fill all 12 bytes and leave no NUL: 0 becomes
                // 077777777777. Padded with NULs, the shorter numbers end properly.
                l.resize(12, r.Below(2) ? '7' : '\0');
                b.replace(at + 158, 12, l);
            }
            *what = name + " length at " + std::to_string(at);
            break;
        case 5:
            // Text fields without their NUL.
            if (folder)
                std::memset(&b[at + 4], 'N', 60);
            else if (index)
                std::memset(&b[at + 8], 'T', 162);
            *what = name + " fields without NUL at " + std::to_string(at);
            break;
        case 6:
            if (folder && records > 0) {
                const char* n = names83[r.Below(5)];
                std::string f(13, '\0');
                // At most 13 bytes are copied, so the row of A's fills the field and leaves it
                // without a NUL; the shorter names keep one.
                std::memcpy(&f[0], n, std::min<size_t>(13, std::strlen(n)));
                b.replace(at + 37, 13, f);
                // The number is made to match the record's position and the flags are cleared, so
                // the name is what the store has to judge.
                b[at + 2] = (char)(at / size);
                b[at + 3] = 0;
                b[at] = 0;
            }
            *what = name + " names another folder at " + std::to_string(at);
            break;
        case 7:
            if (index || folder)
                b[at] = (char)r.Below(4);
            *what = name + " flags at " + std::to_string(at);
            break;
        default:
            for (int i = 0; i < 8 && !b.empty(); ++i)
                b[r.Below((uint32_t)b.size())] = (char)r.Below(256);
            if (!index && !folder && !b.empty())
                b[r.Below((uint32_t)b.size())] = '\0';
            *what = name + " bytes changed";
            break;
        }
    }

    // Every operation of the store on the mutant.
    void Operate(Random& r, const std::string& what)
    {
        FakeUi ui;
        DWORD start = GetTickCount();
        StoreRecover(g_mail.directory);
        StoreEnsureSentMail(g_mail.directory);
        for (const char* f : {kRootFolder, kInboxFolder, "QMF00001.FLD", "QMF00002.FLD"}) {
            FolderEntry* loaded = FolderLoad(f, g_mail.directory);
            OLDELETEALL(g_mail.tree);
            FolderInsertChildren(g_mail.tree, nullptr, loaded);
            FolderBlockHasEntries(loaded);
            FolderFree(loaded);
            FolderHasSubfolders(f, g_mail.directory);
            FolderNameIsFree(g_mail.tree, f, "Mine");
            FolderFree(FolderFindEntry(f, g_mail.directory, "QMF00001.FLD"));
        }
        for (const char* base : {"QM_INBOX", "QMF00001"}) {
            LoadedIndex* index = IndexLoad((std::string(base) + ".HDR").c_str(), g_mail.directory);
            // The count comes from a damaged file, so at most 40 records are tried.
            for (int n = 1; index && n <= index->count && n <= 40; ++n) {
                IndexRecord rec;
                if (!IndexGetRecord(index, n, &rec))
                    continue;
                MAILMSG msg;
                MailMsgInit(&msg);
                MessageRead(g_mail.directory, (std::string(base) + ".MSG").c_str(), rec.offset,
                            IndexRecordLength(rec), &msg);
                // MessageRead leaves attached files in the temporary directory; they go before
                // MailMsgFree releases their names.
                if (msg.attachments)
                    for (int i = 0; i < msg.attachCount; ++i)
                        if (((ATTACHENTRY*)msg.attachments)[i].path)
                            DeleteFileA(((ATTACHENTRY*)msg.attachments)[i].path);
                MailMsgFree(&msg);
                MailStrFree(MessageReadHeaderBlock(g_mail.directory, (std::string(base) + ".MSG").c_str(), rec.offset,
                                                   IndexRecordLength(rec)));
            }
            IndexFreeBlocks(index);
        }
        // 1 to 14 against the 13 messages the inbox starts with, so a number can lie past the end
        // or come twice; the 0 ends the list.
        int numbers[] = {(int)r.Below(14) + 1, (int)r.Below(14) + 1, 0};
        MessagesTransfer(nullptr, nullptr, numbers, TRANSFER_COPY, kInboxFolder, "QMF00001.FLD", "Mine");
        MessagesTransfer(nullptr, nullptr, numbers, TRANSFER_DELETE, kInboxFolder, nullptr, nullptr);
        // -2 to 17, in a folder that starts with two messages; the folder entry below gets -1 to
        // 6.
        IndexMarkRecord((int)r.Below(20) - 2, 1, "QMF00001.HDR", g_mail.directory);
        FolderMarkEntry(1, (int)r.Below(8) - 1, kRootFolder, g_mail.directory);
        Outgoing out("you@example.com", "Queued", "body\r\n");
        MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg);
        ServerHideEmptyInbox(g_mail.tree);
        // Comes after the copies, deletions and marks above so that compaction has them to work
        // on.
        FolderCompact(kRootFolder, g_mail.directory);
        FolderDeleteFiles("QMF00002.FLD", g_mail.directory);
        DWORD took = GetTickCount() - start;
        // Catches slow runs; a loop that never ended would hang the test before this line rather
        // than fail it.
        EXPECT_LT(took, 5000u) << what;
        for (const std::string& name : StoreFind(StorePath(g_mail.directory, "*.MSG"))) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExA(StorePath(g_mail.directory, name).c_str(), GetFileExInfoStandard, &data))
                EXPECT_TRUE(data.nFileSizeHigh == 0 && data.nFileSizeLow <= (DWORD)kStoreFileLimit) << what;
        }
    }

    std::string dir;
    std::map<std::string, std::string> base;
    HWND parent = nullptr;
};

TEST_F(Mutations, EveryOperationEndsWithACodeAndStaysInItsDirectories)
{
    // A file beside the mail directory that no mutant may reach.
    std::string beside = qortest::ProgramDir() + "scratch\\X.FLD";
    Put(beside, "untouched");
    // One generator serves both Mutate and Operate through all 120 mutants, so one draw more or
    // fewer changes the mutants after it, and a mutant cannot be made again from its number alone.
    Random r{20240601u};
    for (int mutant = 0; mutant < 120; ++mutant) {
        std::map<std::string, std::string> files = base;
        std::string what;
        for (uint32_t k = r.Below(3) + 1; k > 0; --k) {
            std::string one;
            Mutate(r, files, &one);
            what += one + "; ";
        }
        Restore(files);
        {
            // Made after Restore and gone before the next one, so only what Operate names is
            // judged.
            PathWatch watch(dir);
            Operate(r, "mutant " + std::to_string(mutant) + ": " + what);
            // front() is evaluated only when the expectation fails, and then the list is not
            // empty.
            EXPECT_TRUE(watch.outside.empty())
                << "mutant " << mutant << " (" << what << ") named " << watch.outside.front();
        }
        // Stops before the next Restore would overwrite the failing mutant's files, as Operate
        // left them.
        if (HasFailure())
            break;
    }
    EXPECT_EQ(qortest::ReadFile(beside), "untouched");
}

} // namespace
