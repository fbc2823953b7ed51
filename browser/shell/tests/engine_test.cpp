// The engine as the browser ships it: the one wiring, and loads through it
// with nothing faked but what the program adds (the frame, the dialogs).
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "anchor.h"
#include "document.h"
#include "../../document/tests/doctext.h"
#include "loadstate.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The parts of the program that fill the slots the engine leaves.
const std::set<std::string> kProgramParts = {"frame",  "logo",    "view loads", "application",
                                             "dialog", "compose", "forms",      "audio window"};

// The names of the hook records declared in the engine's headers.
std::set<std::string> DeclaredRecords()
{
    std::set<std::string> names;
    std::string source = qortest::WinPath(qortest::Env("QOR_SOURCE_DIR"));
    for (const char* folder : {"\\browser\\access\\", "\\browser\\document\\", "\\browser\\shell\\"}) {
        std::string dir = source + folder;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((dir + "*.h").c_str(), &data);
        // A failed FindFirstFileA makes `more` false at once, so a folder without headers adds no
        // names. Otherwise the first file is read before FindNextFileA moves on.
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &data)) {
            std::string text = qortest::ReadFile(dir + data.cFileName);
            for (size_t at = text.find("struct "); at != std::string::npos; at = text.find("struct ", at + 1)) {
                // "struct " is seven characters long, so the name starts at `at + 7`. For "struct
                // EngineHooks {" at position 0 the end is 18, and the 11 characters from 7 give
                // the name.
                size_t end = text.find_first_of(" ;{\r\n", at + 7);
                std::string name = text.substr(at + 7, end - at - 7);
                // Only a definition counts: the name must be longer than "Hooks" itself and be
                // followed by one blank and the brace on the same line, which leaves out forward
                // declarations. `end` is tested before the last compare, because compare throws
                // when given npos as a position.
                if (name.size() > 5 && name.compare(name.size() - 5, 5, "Hooks") == 0 && end != std::string::npos &&
                    text.compare(end, 2, " {") == 0)
                    names.insert(name);
            }
        }
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    return names;
}

TEST(EngineWiring, EverySlotIsListedAndNoSlotWhoseOwnerExistsIsEmpty)
{
    const EngineHooks wiring = Engine_wiring();
    // A slot is known by its offset in EngineHooks, so this set both catches a slot listed twice
    // and gives the number of different slots for the size check after the loop.
    std::set<size_t> offsets;
    std::set<std::string> records;
    std::string table;
    for (const EngineSlot& slot : Engine_slots()) {
        SCOPED_TRACE(std::string(slot.record) + "." + slot.slot);
        EXPECT_TRUE(offsets.insert(slot.offset).second) << "listed twice";
        // Different offsets that are all multiples of the pointer size cannot overlap. That is
        // what lets the size check multiply their count by the pointer size.
        EXPECT_EQ(slot.offset % sizeof(void*), 0u);
        records.insert(slot.record);
        bool filled = Engine_isFilled(wiring, slot);
        if (slot.engine) {
            EXPECT_TRUE(filled) << "the engine's slot is empty";
        } else {
            EXPECT_EQ(kProgramParts.count(slot.filledBy), 1u) << slot.filledBy << " is no part of the program";
            EXPECT_FALSE(filled) << "the engine fills a slot it lists as the program's";
        }
        char line[160];
        std::snprintf(line, sizeof line, "%-22s %-24s %s%s\n", slot.record, slot.slot,
                      slot.engine ? "" : "(program) ", slot.filledBy);
        table += line;
    }
    // The records hold nothing but function pointers: a slot added to a
    // record without its line in the list leaves a place uncounted here.
    EXPECT_EQ(offsets.size() * sizeof(void*), sizeof(EngineHooks));
    // Every hook record of the engine's headers is wired.
    std::set<std::string> declared = DeclaredRecords();
    declared.erase("EngineHooks");  // the wiring's own record of them all
    // Without a lower bound, a wrong source directory would give an empty set, and the loop below
    // would pass without having compared anything.
    EXPECT_GE(declared.size(), 15u);
    for (const std::string& name : declared)
        EXPECT_EQ(records.count(name), 1u) << name << " is not in the wiring";
    std::printf("%s", table.c_str());
}

// What the frame is told while a load runs; the user cancels when a status
// text begins with `cancelOn`.
std::vector<std::string> g_status;
std::string g_cancelOn;
HWND desktop() { return GetDesktopWindow(); }
void recordStatus(LPCSTR text)
{
    // A null text is recorded as an empty string, since a std::string cannot be built from a null
    // pointer.
    g_status.push_back(text ? text : "");
    // The empty test comes first because every text begins with the empty string. rfind with
    // position 0 compares the beginning only. The flag is set from inside the status call, so the
    // load that is reporting finds it when it next looks.
    if (!g_cancelOn.empty() && g_status.back().rfind(g_cancelOn, 0) == 0)
        cancelRequested = 1;
}

std::string ServerFolder(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
}

std::string Base(const char* scheme, const char* server, const std::string& user = "")
{
    qortest::Server s = qortest::ServerAddress(server);
    // This is EXPECT because ASSERT can only be used in a function that returns void. A missing
    // server is reported here and the caller carries on with port 0.
    EXPECT_NE(s.port, 0) << server << " is not running";
    return std::string(scheme) + "://" + (user.empty() ? "" : user + "@") + s.host + ":" + std::to_string(s.port);
}

std::string WithoutCarriageReturns(std::string text)
{
    // std::remove moves the kept characters to the front and returns their new end; erase then
    // cuts off what is left over.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The engine as it ships, with the program's frame faked: its status bar
// records, and a cancel can be pressed from it.
class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        // The directory is named after the running test, so two tests of this fixture do not write
        // into each other's files.
        dir = qortest::FreshDir(std::string("engine_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        settings = dir + "qorvdl.ini";
        qortest::WriteFile(settings, "");
        Shell_setSettingsFile(settings.c_str());
        // The wiring is kept in a member so that a test can replace a slot and call Engine_install
        // again. The frame's slots are empty in it and are filled before the first install.
        hooks = Engine_wiring();
        hooks.shellFrame = {desktop, recordStatus};
        Engine_install(hooks);
        DocCache_configure(DOCCACHE_COUNT, 20);
        // The status list, the cancel text and the cancel flag are globals that outlive a test, so
        // each test starts by clearing them.
        g_status.clear();
        g_cancelOn.clear();
        cancelRequested = 0;
        WSADATA data;
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override
    {
        // Connections are closed before Winsock is given up, and the documents are deleted before
        // Engine_unwire, so this work is still done with the hooks in place.
        FtpAccess_closeAll();
        News_closeSocket();
        DocCache_deleteAll();
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        ws11_WSACleanup();
        cancelRequested = 0;
        g_cancelOn.clear();
    }
    // The document a load made, settled as the view settles it.
    CWinvindeDoc* Load(const std::string& address)
    {
        EXPECT_EQ(Access_loadAddress(address.c_str(), 0, nullptr), 1) << address;
        CWinvindeDoc* doc = DocCache_settlePending();
        // Two null pointers would compare equal here, so a caller that needs the document checks
        // the result for null itself.
        EXPECT_EQ(doc, DocCache_findByUrl(address.c_str(), 0)) << address;
        return doc;
    }
    std::string dir, settings;
    EngineHooks hooks{};
    qortest::FunnelRecorder boxes;
};

TEST_F(Engine, TextFilesAndAPageArriveAsDocumentsThroughTheOneWiring)
{
    // The first line ends in CR LF and the second in LF alone; the expected text has a plain LF
    // for both.
    qortest::WriteFile(dir + "notes.txt", "First line of the notes.\r\nSecond line.\n");
    char* local = FileAccess_fileUrl((dir + "notes.txt").c_str());
    ASSERT_NE(local, nullptr);
    const struct {
        std::string address;
        std::string text;
    } texts[] = {
        {local, "First line of the notes.\nSecond line.\n"},
        {Base("ftp", "ftp_vsftpd") + "/README.txt",
         WithoutCarriageReturns(qortest::ReadFile(ServerFolder("ftp_vsftpd") + "root\\README.txt"))},
        {Base("gopher", "gopher_real") + "/0/about.txt",
         "A text item of the qor test Gopher tree.\nIts second line.\n"},
    };
    // The array holds its own std::string copy of the address, so the buffer can be freed, but not
    // before the array is built.
    winmem_free(local);
    for (const auto& c : texts) {
        SCOPED_TRACE(c.address);
        CWinvindeDoc* doc = Load(c.address);
        ASSERT_NE(doc, nullptr);
        // An empty expected text would also match an empty document, and the comparison below
        // would then prove nothing.
        EXPECT_FALSE(c.text.empty());
        EXPECT_EQ(DocumentText(doc), c.text);
        for (const CHyperTextObj* e = doc->firstElement; e; e = e->next)
            EXPECT_STREQ(e->style ? e->style->name : "(none)", "Example");
    }

    qortest::WriteFile(ServerFolder("http_files") + "www\\wired.html",
                       "<HTML><HEAD><TITLE>Wired page</TITLE></HEAD>\n<BODY><H1>Through the chain</H1>\n"
                       "<P>As the browser ships it.</BODY></HTML>\n");
    CWinvindeDoc* page = Load(Base("http", "http_files") + "/wired.html");
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ((LPCSTR)page->GetTitle(), "Wired page");
    ASSERT_NE(page->firstElement, nullptr);
    EXPECT_STREQ(page->firstElement->style->name, "Heading1");
    EXPECT_NE(DocumentText(page).find("Through the chain"), std::string::npos) << DocumentText(page);
    EXPECT_NE(DocumentText(page).find("As the browser ships it."), std::string::npos) << DocumentText(page);
    // Three texts and one page: each load has left an entry of its own, and none has replaced
    // another.
    EXPECT_EQ(DocCache_count(), 4);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A local read that fails half way: a named pipe whose server writes part
// of a text, waits until it is read, and disconnects.
struct CutPipe {
    HANDLE pipe;
    HANDLE thread;
    static DWORD WINAPI Serve(void* self)
    {
        HANDLE pipe = ((CutPipe*)self)->pipe;
        // The reader may open the pipe between its creation and this call. ConnectNamedPipe then
        // returns zero with ERROR_PIPE_CONNECTED, although the connection is good.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return 1;
        std::string text;
        // 200 lines of 40 bytes make 8000 bytes, which fit in the pipe's 65536 byte buffer. The
        // write can therefore finish before anything is read, and the flush has to hold back the
        // disconnect, which throws away unread data.
        for (int i = 0; i < 200; ++i)
            text += "A line of a text that is cut half way.\r\n";
        DWORD written = 0;
        WriteFile(pipe, text.data(), (DWORD)text.size(), &written, nullptr);
        FlushFileBuffers(pipe);  // until the reader has it all
        DisconnectNamedPipe(pipe);
        return 0;
    }
    explicit CutPipe(LPCSTR name)
    {
        pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
        // The thread starts last because Serve takes the handle from this object, so `pipe` must
        // already be set.
        thread = pipe != INVALID_HANDLE_VALUE ? CreateThread(nullptr, 0, Serve, this, 0, nullptr) : nullptr;
    }
    ~CutPipe()
    {
        if (thread) {
            // Serve uses the pipe handle up to its last call, so the thread gets up to ten seconds
            // to end before the handle is closed.
            WaitForSingleObject(thread, 10000);
            CloseHandle(thread);
        }
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
    }
};

// Each load returns its failure, nothing is cached, a partial save is gone.
TEST_F(Engine, FailedAndCancelledLoadsAreFailures)
{
    hooks.file.saveFileDialog = [](LPCSTR, char*, int) { return 0; };  // no save is asked for here
    Engine_install(hooks);
    std::string big;
    // The 8000 lines come to 262890 bytes, enough for a transfer status to appear while the file
    // is still being read.
    for (int i = 0; i < 8000; ++i)
        big += "Line " + std::to_string(i) + " of a long local text.\r\n";
    qortest::WriteFile(dir + "long.txt", big);
    char* longUrl = FileAccess_fileUrl((dir + "long.txt").c_str());
    std::string longAddress = longUrl ? longUrl : "";
    winmem_free(longUrl);
    qortest::WriteFile(ServerFolder("http_files") + "www\\onemeg.bin", std::string(1 << 20, 'x'));
    std::string full = ServerFolder("full_disk") + "full\\";
    ASSERT_TRUE(Exists(full)) << "the full disk is not mounted";
    std::string newsHost = qortest::ServerAddress("news_cases").host;
    ASSERT_FALSE(newsHost.empty()) << "news_cases is not running";
    // The news addresses below name no server; the host is put in the settings file that SetUp
    // made current.
    WritePrivateProfileStringA("Services", "NNTP_Server", newsHost.c_str(), settings.c_str());

    struct Case {
        const char* what;
        std::function<int()> load;  // 0 for a failure (both load calls say so)
        std::string saved;           // the file a save was to make
        std::string cancelOn;
        std::vector<std::string> boxes;  // the captions shown, in order
        bool flowed;                     // the failure comes after data arrived
    };
    // The lambdas in the table capture these by reference and run later, in the loop, so the paths
    // must live as long as the table.
    const std::string ftpCut = dir + "ftpcut.bin", ftpCancelled = dir + "ftpcancel.bin",
                      onFullDisk = full + "saved.bin";
    const Case cases[] = {
        {"a local read cut half way",
         [] {
             CutPipe pipe("\\\\.\\pipe\\qorcut.txt");
             return Access_loadAddress("file:////./pipe/qorcut.txt", 0, nullptr);
         },
         "", "", {"Cannot Access Local File"}, true},
        {"a cancel during a local read", [&] { return Access_loadAddress(longAddress.c_str(), 0, nullptr); }, "",
         "Transferred", {}, true},
        {"an FTP transfer whose data connection drops",
         [&] {
             return FileAccess_loadToFile((Base("ftp", "ftp_cases", "cut:pw") + "/big.bin").c_str(), ftpCut.c_str(),
                                          nullptr);
         },
         ftpCut, "", {"Connection Reset", "Vindel"}, true},
        {"a cancel during an FTP transfer",
         [&] {
             return FileAccess_loadToFile((Base("ftp", "ftp_vsftpd") + "/big.bin").c_str(), ftpCancelled.c_str(),
                                          nullptr);
         },
         ftpCancelled, "Transferred", {"Vindel"}, true},
        {"a full disk on Load To Disk",
         [&] {
             return FileAccess_loadToFile((Base("http", "http_files") + "/onemeg.bin").c_str(), onFullDisk.c_str(),
                                          nullptr);
         },
         onFullDisk, "", {"Unable to Write File", "Vindel"}, true},
        {"a refused news group", [] { return Access_loadAddress("news:no.such.group", 0, nullptr); }, "", "", {"WWW"},
         false},
        {"a news server that drops the connection", [] { return Access_loadAddress("news:drop.mid", 0, nullptr); }, "",
         "", {"End Of File Encountered"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        g_status.clear();
        g_cancelOn = c.cancelOn;
        EXPECT_EQ(c.load(), 0);
        if (c.flowed) {
            // A status of this kind shows that the load broke off after the transfer had begun,
            // and did not simply fail to open or connect.
            EXPECT_TRUE(std::any_of(g_status.begin(), g_status.end(),
                                    [](const std::string& s) { return s.rfind("Transferred ", 0) == 0; }));
        }
        g_cancelOn.clear();
        EXPECT_EQ(DocCache_count(), 0) << DocumentText(DocCache_count() ? DocCache_entryAt(0)->document : nullptr);
        // A document left pending by a failed load would be picked up by the next settle.
        EXPECT_EQ(DocCache_pending(), nullptr);
        if (!c.saved.empty()) {
            EXPECT_FALSE(Exists(c.saved));
        }
        std::vector<std::string> captions;
        for (const qortest::Box& box : boxes.boxes)
            captions.push_back(box.caption);
        // Comparing whole lists also catches an extra box or a wrong order, not just a missing
        // caption.
        EXPECT_EQ(captions, c.boxes);
        if (!c.cancelOn.empty()) {
            // This proves that the status text did trigger the cancel, so the failure is not put
            // down to a cancel that never happened.
            EXPECT_EQ(cancelRequested, 1);
        }
        // The flag would otherwise still be set when the next case starts its load.
        cancelRequested = 0;
    }
    // The refused group is asked of the server again on the next visit.
    auto groups = [] {
        std::string log = qortest::ReadFile(ServerFolder("news_cases") + "commands");
        size_t n = 0;
        for (size_t at = log.find("GROUP no.such.group"); at != std::string::npos;
             at = log.find("GROUP no.such.group", at + 1))
            ++n;
        return n;
    };
    // The loop above has already asked for this group, so only a rise in the count shows a new
    // request. A remembered refusal would also return 0 but leave the count as it was.
    size_t before = groups();
    EXPECT_EQ(Access_loadAddress("news:no.such.group", 0, nullptr), 0);
    EXPECT_GT(groups(), before);
}

} // namespace
