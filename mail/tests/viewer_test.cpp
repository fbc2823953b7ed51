// The viewer and the message commands: the rules without windows, the
// view window on a real MDI client, the commands over a list of the
// mailbox window's items, printing on the test printer, attachments through
// BINTXT and deleting on the server against dovecot.
#include "storetest.h"
#include "viewer.h"

#include "attachwin.h"
#include "funnel.h"
#include "maillibs.h"
#include "qortest.h"
#include "transfer.h"
#include "uucode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace storetest;

namespace {

// ---- Rules without windows ------------------------------------------------------------

MAILMSG* TextRecord(const std::string& text, bool crlf = false)
{
    // Builds a message record from text that carries its own line ends; the caller releases it
    // with FreeText. A text of 600 characters goes in as pieces of 255, 255 and 90, so a line, or
    // even a CR LF pair, may be split between two pieces.
    MAILMSG* msg = new MAILMSG{};
    MailMsgInit(msg);
    // Lines are appended as the reader appends them: whole, or 255-byte pieces.
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min<size_t>(255, text.size() - at);
        MailMsgAppendText(msg, text.substr(at, n).c_str(), crlf);
        at += n;
    }
    return msg;
}

void FreeText(MAILMSG* msg)
{
    // MailMsgFree releases what the record holds and still needs the record, so the delete comes
    // second.
    MailMsgFree(msg);
    delete msg;
}

TEST(MailViewRules, ServerNumbersFollowTheListing)
{
    STRLIST list{};
    ASSERT_TRUE(StrListInit(&list, 0));
    for (const char* line : {"r\ta", "d\tb", "n\tc", "d\td", "n\te"})
        StrListAppend(&list, line);
    struct Case {
        int number, renumbered;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {5, 3}, {6, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MailRenumberServerMessage(c.number, &list), c.renumbered) << c.number;
    // The number 2 would be within the list above, so the -1 comes from the null listing.
    EXPECT_EQ(MailRenumberServerMessage(2, nullptr), -1);
    StrListFree(&list);
}

TEST(MailViewRules, NamesFiltersMarkingsAndPanelHeights)
{
    // The subject is what follows the third tab. With two tabs there is none and the result is
    // empty; a longer subject is cut to 255 characters.
    EXPECT_EQ(ListItemSubjectText("alice\t01/02/99 10:00:00\t120\tHello there"), "Hello there");
    EXPECT_EQ(ListItemSubjectText("alice\tdate\t120"), "");
    EXPECT_EQ(ListItemSubjectText(("a\tb\tc\t" + std::string(400, 's')).c_str()).size(), 255u);
    // This variant returns a local memory block that the caller must release with LocalFree.
    HLOCAL subject = ListItemSubject("a\tb\tc\tSubject");
    ASSERT_NE(subject, nullptr);
    EXPECT_STREQ((const char*)subject, "Subject");
    LocalFree(subject);

    // A name of 30 characters is cut to its first 21 plus three dots, while one of 25 characters
    // is still shown whole.
    EXPECT_EQ(MailQuestionName("123456789012345678901234567890"), "123456789012345678901...");
    EXPECT_EQ(MailQuestionName("1234567890123456789012345"), "1234567890123456789012345");
    // Each bar becomes a null character, as the common dialogs expect. The length 19 is given
    // because the string has nulls inside: 12 characters and a null, then 5 and a null.
    EXPECT_EQ(MailDialogFilter("Text (*.txt)|*.txt|"), std::string("Text (*.txt)\0*.txt\0", 19));

    // Unread and reply-requested messages both turn into read ones; those with attachments keep an
    // attachment icon and get the capital letter. A newIcon of 0 means that the icon calls for no
    // marking, as the message is read already.
    struct Mark {
        int icon, newIcon;
        char letter;
    } marks[] = {{IDI_MSG_UNREAD, IDI_MSG_READ, 'r'},          {IDI_MSG_REPLYREQ, IDI_MSG_READ, 'r'},
                 {IDI_MSG_UNREADATTACH, IDI_MSG_READATTACH, 'R'}, {IDI_MSG_REPLYREQATTACH, IDI_MSG_READATTACH, 'R'},
                 {IDI_MSG_READ, 0, 0},                             {IDI_MSG_READATTACH, 0, 0}};
    for (const Mark& m : marks) {
        // Both results start at 0, so the rows without a marking also check that a refused call
        // leaves no icon or letter behind.
        int icon = 0;
        char letter = 0;
        EXPECT_EQ(MailReadMarking(m.icon, &icon, &letter), m.newIcon != 0) << m.icon;
        EXPECT_EQ(icon, m.newIcon);
        EXPECT_EQ(letter, m.letter);
    }

    // Four line ends make five lines, so the height is 5 * 13 + 18 = 83. Without header text the
    // panel has height 0, not the bare 18 pixels of margin.
    EXPECT_EQ(MailHeaderPanelHeight("a\r\nb\r\nc\r\nd\r\ne", 13), 5 * 13 + 18);
    EXPECT_EQ(MailHeaderPanelHeight("", 13), 0);
    EXPECT_EQ(MailHeaderPanelHeight(nullptr, 13), 0);
}

TEST(MailViewRules, ColumnsExpandTabsAndSnapInsideThem)
{
    const char row[] = "ab\tcd";  // a b at 0 and 1, the tab 2..7, c at 8
    struct Case {
        int column, index;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {7, 2}, {8, 3}, {9, 4}, {10, 5}, {40, 5}};
    // A column inside the tab snaps to the tab's own index, so 2, 5 and 7 give 2, and a column
    // past the end gives the row length 5.
    for (const Case& c : cases)
        EXPECT_EQ(ViewColumnToChar(row, 5, c.column), c.index) << c.column;
    EXPECT_EQ(ViewCharToColumn(row, 5, 3), 8);
    EXPECT_EQ(MailNextTabStop(3), 8);
    EXPECT_EQ(MailPrevTabStop(9), 8);
    // The position is the share of the total scaled to kScrollRange: 50 of 100 gives half of it.
    // The last argument forces the full range, even at 10 of 100, so the thumb can reach the
    // bottom.
    EXPECT_EQ(ViewScrollPosition(0, 100, false), 0);
    EXPECT_EQ(ViewScrollPosition(50, 100, false), kScrollRange / 2);
    EXPECT_EQ(ViewScrollPosition(10, 100, true), kScrollRange);
    // The full range maps back to exactly the total, with no rounding loss that would keep the
    // last rows out of reach.
    EXPECT_EQ(ViewThumbOffset(kScrollRange, 12345), 12345);
}

TEST(MailViewRules, PrintWalkPutsTheBodyAfterTheHeaderAndKeepsTheLastLine)
{
    MAILMSG* body = TextRecord("first\r\nsecond\r\nthird line\r\nlast");
    std::vector<PrintLine> lines;
    // Pages of five rows and 40 columns. Pages count from 0 and rows from 1: the header takes rows
    // 1 to 3, row 4 stays blank, the body starts on row 5, and its second line opens page 1 at row
    // 1.
    MailPrintLayout("From: a\r\nTo: b\r\nSubject: c", body, 5, 40, lines);
    std::vector<std::string> texts;
    for (const PrintLine& l : lines)
        texts.push_back(std::to_string(l.page) + ":" + std::to_string(l.row) + ":" + l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0:1:From: a", "0:2:To: b", "0:3:Subject: c", "0:5:first",
                                               "1:1:second", "1:2:third line", "1:3:last"}));

    // A line wider than the page is printed in display lines, never twice.
    MAILMSG* wide = TextRecord(std::string(25, 'x') + "\r\nend\r\n");
    // At a width of 10 a display line takes 9 characters, so 25 become 9, 9 and 7. The vector is
    // reused between calls: each layout replaces the lines of the one before.
    MailPrintLayout(nullptr, wide, 60, 10, lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, std::string(9, 'x'));
    EXPECT_EQ(lines[2].text, std::string(7, 'x'));
    EXPECT_EQ(lines[3].text, "end");

    // An empty message prints nothing and does not fail; a header of 500
    // lines stays on the first page.
    MAILMSG* empty = TextRecord("");
    MailPrintLayout(nullptr, empty, 60, 80, lines);
    EXPECT_TRUE(lines.empty());
    std::string header;
    for (int i = 0; i < 500; ++i)
        header += "X-Line: " + std::to_string(i) + "\r\n";
    MailPrintLayout(header.c_str(), body, 60, 80, lines);
    // Index 499 is the last header line, on row 500 although a page has 60 rows: header lines
    // aren't broken over pages. The body still follows to its last line.
    EXPECT_EQ(lines[499].page, 0);
    EXPECT_EQ(lines[499].row, 500);
    EXPECT_EQ(lines.back().text, "last");
    for (MAILMSG* m : {body, wide, empty})
        FreeText(m);
}

TEST(MailViewRules, AHugeSingleLineIsWalkedWithoutOverrun)
{
    // 5 MB without a line end, in 255-byte pieces over many blocks.
    MAILMSG* msg = TextRecord(std::string(5 * 1024 * 1024, 'q') + "\r\ntail");
    // Guards the test itself: with few blocks, the walk over block borders below would hardly be
    // tried.
    ASSERT_GT(msg->blockCount, 100);
    std::vector<PrintLine> lines;
    // The long line is cut into display lines, so the sum of their characters is checked: 5 MB
    // plus the 4 of "tail". The line end between them isn't part of any printed text.
    MailPrintLayout(nullptr, msg, 1000000, 32767, lines);
    size_t chars = 0;
    for (const PrintLine& l : lines)
        chars += l.text.size();
    EXPECT_EQ(chars, 5u * 1024 * 1024 + 4);
    EXPECT_EQ(lines.back().text, "tail");

    TextPlace found;
    // A place in the text is a node and a pointer into its data, so the search starts at the first
    // node's first character. The match lies at 5 MB + 2, because offsets count the CR and LF.
    ASSERT_TRUE(TextFind({msg->firstNode, msg->firstNode->data}, "tail", &found));
    EXPECT_EQ(TextOffset(msg, found), 5L * 1024 * 1024 + 2);
    // An offset equal to totalLength is valid and means the end of the text, so the range from the
    // match to there gives its last four characters.
    EXPECT_EQ(TextBetween(msg, found, TextAtOffset(msg, (long)msg->totalLength)), "tail");
    FreeText(msg);
}

// ---- Files --------------------------------------------------------------------------------

std::string TempPath()
{
    // GetTempPathA returns the path with a closing backslash, so callers append file names
    // directly.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return dir;
}

bool Exists(const std::string& path)
{
    // Holds for folders as well as files, which the check on the decoder's folder needs.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(MailViewFiles, FileCopyIsOneExactlyWhenEveryByteWasWritten)
{
    std::string dir = qortest::FreshDir("filecopy");
    std::string bytes;
    // Steps of 7 run through all 256 byte values, so nulls, line ends and other control characters
    // are among the 3000 bytes, and a copy that treats the file as text would differ.
    for (int i = 0; i < 3000; ++i)
        bytes.push_back((char)(i * 7));
    Put(dir + "src.bin", bytes);
    Put(dir + "empty.bin", "");
    EXPECT_EQ(FileCopy((dir + "src.bin").c_str(), (dir + "copy.bin").c_str()), 1);
    EXPECT_EQ(Bytes(dir + "copy.bin"), bytes);
    // Copying nothing is a success too: the result is 1 and the empty target is created. The two
    // calls after this fail on a missing source and on a target folder that doesn't exist.
    EXPECT_EQ(FileCopy((dir + "empty.bin").c_str(), (dir + "empty2.bin").c_str()), 1);
    EXPECT_TRUE(Exists(dir + "empty2.bin"));
    EXPECT_EQ(FileCopy((dir + "missing.bin").c_str(), (dir + "x.bin").c_str()), 0);
    EXPECT_EQ(FileCopy((dir + "src.bin").c_str(), (dir + "no\\such\\dir.bin").c_str()), 0);

    // Eight bytes hold seven characters and the terminator, so the path is cut to "C:\SOME", in
    // capitals, and the returned 7 is the length of the cut text.
    char temp[8];
    SetEnvironmentVariableA("TEMP", "c:\\some\\temp");
    EXPECT_EQ(MailTempDirectory(temp, sizeof temp), 7);
    EXPECT_STREQ(temp, "C:\\SOME");
    EXPECT_EQ(MailTempDirectory(nullptr, 10), 0);
    SetEnvironmentVariableA("TEMP", TempPath().c_str());
}

TEST(MailViewFiles, OnlyTheReadersAndTheDecodersTemporaryFilesAreDeleted)
{
    std::string temp = TempPath();
    char reader[MAX_PATH];
    // With 0 as its number, GetTempFileNameA picks a free name and creates the file, so there is a
    // real UUE file in the temporary folder to delete.
    ASSERT_TRUE(GetTempFileNameA(temp.c_str(), "UUE", 0, reader));
    std::string folder = temp + "BTX0A1B2";
    CreateDirectoryA(folder.c_str(), nullptr);
    Put(folder + "\\photo.jpg", "decoded");
    // The name has the shape of a reader file, but it lies in another folder: the name alone must
    // not be enough for deletion.
    std::string user = qortest::FreshDir("ownfiles") + "UUE1234.TMP";
    Put(user, "mine");
    Put(temp + "report.txt", "mine too");
    CreateDirectoryA((temp + "Other").c_str(), nullptr);
    Put(temp + "Other\\x.bin", "kept");

    // The last two paths begin inside the decoder's folder and leave it again through "..", so
    // comparing just the start of a path would accept them.
    for (const std::string& kept : {user, temp + "report.txt", temp + "Other\\x.bin",
                                    folder + "\\..\\report.txt", temp + "BTX0A1B2\\..\\Other\\x.bin"})
        EXPECT_FALSE(MailDeleteTemporaryFile(kept.c_str())) << kept;
    EXPECT_TRUE(Exists(user));
    EXPECT_TRUE(Exists(temp + "report.txt"));
    EXPECT_TRUE(Exists(temp + "Other\\x.bin"));

    EXPECT_TRUE(MailDeleteTemporaryFile(reader));
    EXPECT_TRUE(MailDeleteTemporaryFile((folder + "\\photo.jpg").c_str()));
    EXPECT_FALSE(Exists(reader));
    EXPECT_FALSE(Exists(folder));  // the decoder's folder goes with its file
    DeleteFileA((temp + "report.txt").c_str());
}

// ---- The program around the windows ---------------------------------------------------------

// The language module, the wiring, the classes and an MDI frame, as the
// program has them; the mailbox window is a window with the list 101.
class MailViewer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for the whole suite and as a data file, which gives access to its resources
        // without running code from it.
        std::string nls = qortest::ProgramDir() + "english\\QORMAILR.NLS";
        module = LoadLibraryExA(nls.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // Its own boxes go through its funnel: answered, never waited for.
        qortest::FunnelLog quiet;
        encloswn = LoadLibraryA("ENCLOSWN.DLL");
    }
    void SetUp() override
    {
        // Both libraries are loaded in SetUpTestSuite, where an assertion wouldn't stop the tests,
        // so they are checked here before each one. TearDown runs even when this fails, hence its
        // null checks on the frame and the funnel.
        ASSERT_NE(module, nullptr);
        ASSERT_NE(encloswn, nullptr);
        funnel = std::make_unique<qortest::FunnelRecorder>();
        MailState_reset();
        g_mail.instance = GetModuleHandleA(nullptr);
        g_app.module = module;
        // Static, so the pointer passed to MailWireProgram stays valid after SetUp returns.
        static MailUiHooks hooks;
        MailWireProgram(&hooks);
        // The program's own dialog table is copied and three entries are replaced: choosing a
        // file, choosing a printer and naming the print output are then answered from chosenPath,
        // the default printer and printPath, with no dialog that waits for a user.
        MailDialogHooks dialogs = MailDialogs();
        dialogs.FileDialog = FileDialog;
        dialogs.PrintDialog = PrintDialog;
        dialogs.PrintOutput = PrintOutput;
        MailDialogs_set(&dialogs);
        ASSERT_TRUE(MailRegisterClasses());
        // Distinct icons stand for the status icons of the language module.
        const LPCSTR icons[7] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION,
                                 IDI_ASTERISK,    IDI_WINLOGO, IDI_SHIELD};
        // The handles must differ, because a test tells a row's status by comparing its icon with
        // this array: rows start with entry 1, and opening one must change it to entry 0.
        for (int i = 0; i < 7; ++i)
            g_app.listIcons[i] = LoadIconA(nullptr, icons[i]);
        RegisterHost();
        g_mail.frame = CreateWindowExA(0, "viewer test frame", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800,
                                       600, nullptr, nullptr, g_mail.instance, nullptr);
        CLIENTCREATESTRUCT client{};
        client.idFirstChild = MAIL_FIRSTCHILD;
        g_app.mdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                                          600, g_mail.frame, nullptr, g_mail.instance, &client);
        ASSERT_NE(g_app.mdiClient, nullptr);
        dir = FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        // chosenPath is static and outlives a test; cleared, it makes the file dialog answer as
        // cancelled until the test sets a path.
        chosenPath.clear();
    }
    void TearDown() override
    {
        // The windows go first: destroying the frame takes the MDI client and its children along,
        // and a window class can't be unregistered while one of its windows exists.
        if (g_mail.frame)
            DestroyWindow(g_mail.frame);
        g_mail.frame = nullptr;
        g_app.mdiClient = nullptr;
        g_mail.mailbox = nullptr;
        MailUnregisterClasses();
        MailDialogs_set(nullptr);
        // Ends a session that a test left open. A test that logs off by itself sets the session to
        // -1, so it isn't ended twice.
        if (g_mail.session != -1)
            LOGOFF(g_mail.session, 1);
        MailFreeFolderData();
        MailUi_set(nullptr);
        MailState_reset();
        // Cleared after the windows are gone, since the list's rows point into this vector.
        items.clear();
        // Prints the boxes caught during the test, which helps to explain a failure.
        if (funnel)
            for (const qortest::Box& b : funnel->boxes)
                std::printf("box: %s\n", b.text.c_str());
        funnel.reset();
    }

    static LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        return DefWindowProcA(w, m, wp, lp);
    }
    static LRESULT CALLBACK MailboxProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        // An MDI child has to pass its messages to DefMDIChildProcA, or activation through the MDI
        // client wouldn't work.
        return DefMDIChildProcA(w, m, wp, lp);
    }
    static void RegisterHost()
    {
        // Called for each test. RegisterClassA fails for a name that is registered already, and
        // the result is ignored on purpose of reuse.
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "viewer test frame";
        RegisterClassA(&wc);
        wc.lpfnWndProc = MailboxProc;
        wc.lpszClassName = "viewer test mailbox";
        RegisterClassA(&wc);
    }
    static BOOL FileDialog(OPENFILENAMEA* ofn, int)
    {
        // An empty path plays the user's cancel. Otherwise the copy is cut to the size of the
        // caller's buffer, terminator included.
        if (chosenPath.empty())
            return FALSE;
        lstrcpynA(ofn->lpstrFile, chosenPath.c_str(), (int)ofn->nMaxFile);
        return TRUE;
    }
    static BOOL PrintDialog(PRINTDLGA* pd)
    {
        char name[256];
        DWORD n = sizeof name;
        // Without a default printer the answer is the same as for a cancelled dialog. The context
        // created below passes to the caller through hDC.
        if (!GetDefaultPrinterA(name, &n))
            return FALSE;
        pd->hDC = CreateDCA("WINSPOOL", name, nullptr, nullptr);
        pd->Flags |= PD_PRINTTOFILE;  // the test printer writes to a file
        return pd->hDC != nullptr;
    }
    static bool PrintOutput(HWND, char* path, int size)
    {
        lstrcpynA(path, printPath.c_str(), size);
        return !printPath.empty();
    }

    // A folder of messages as the store writes them, made current, with
    // the mailbox window's list showing one row per message.
    void OpenFolder(const std::vector<std::string>& messages)
    {
        WriteFolder("QM_INBOX", messages);
        StoreCopy(g_mail.current.folderFile, 13, "QM_INBOX.FLD");
        StoreCopy(g_mail.current.indexFile, 13, "QM_INBOX.HDR");
        StoreCopy(g_mail.current.messageFile, 13, "QM_INBOX.MSG");
        g_mail.current.index = IndexLoad("QM_INBOX.HDR", g_mail.directory);
        ASSERT_NE(g_mail.current.index, nullptr);
        std::vector<IndexRecord> records = Records("QM_INBOX");
        // Record 0 of an index file is its header, so message i is record i + 1; the tests that
        // read Records directly count that way. Once it is erased, records and items share their
        // indexes.
        records.erase(records.begin());  // the header record
        texts.clear();
        for (const IndexRecord& r : records)
            texts.push_back(std::string(r.sender) + "\t" + r.date + "\t" + r.length + "\t" + r.subject);
        // The texts are complete before an item takes a pointer to one: a later push_back could
        // move the strings and leave the pointers dangling.
        items.assign(records.size(), MailListItem{});
        for (size_t i = 0; i < records.size(); ++i) {
            items[i].number = (uint16_t)records[i].number;
            items[i].offset = records[i].offset;
            items[i].size = (uint32_t)IndexRecordLength(records[i]);
            items[i].icon = g_app.listIcons[1];
            items[i].text = texts[i].c_str();
        }
        MakeList();
    }
    void MakeList()
    {
        // A stand-in of the mailbox window: an MDI child with the list 101.
        g_mail.mailbox = MailCreateChild("Mailbox", "viewer test mailbox");
        // An owner-drawn list without LBS_HASSTRINGS stores the value passed to LB_ADDSTRING
        // itself, so each row is a pointer to an element of items. That vector must not grow or
        // shrink while the list exists. The extended selection lets tests pick several rows.
        list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED, 0, 0, 400, 300,
                               g_mail.mailbox, (HMENU)IDC_MAILBOX_LIST, g_mail.instance, nullptr);
        for (MailListItem& item : items)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)&item);
    }
    static std::vector<HWND> Views()
    {
        // Walks the MDI client's direct children from the topmost down and leaves out those that
        // aren't view windows, such as the mailbox window.
        std::vector<HWND> out;
        for (HWND c = GetWindow(g_app.mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsViewWindow(c))
                out.push_back(c);
        return out;
    }
    static HWND TextView(HWND view) { return GetDlgItem(view, VIEW_ID_TEXT); }
    static int Scroll(HWND view) { return GetScrollPos(TextView(view), SB_VERT); }

    std::unique_ptr<qortest::FunnelRecorder> funnel;
    static inline HMODULE module, encloswn;
    static inline std::string chosenPath, printPath;
    std::string dir;
    std::vector<std::string> texts;
    std::vector<MailListItem> items;
    HWND list = nullptr;
};

std::string Message(const std::string& subject, const std::string& body)
{
    // Gives exactly five header lines, which the panel height test counts on, then the blank line
    // that ends the header.
    return "From: alice@example.org\r\nTo: bob@example.org\r\nSubject: " + subject
           + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nX-Extra: five\r\n\r\n" + body;
}

TEST_F(MailViewer, OpeningShowsTheHeaderPanelAndBodyAndMarksTheRowRead)
{
    std::string body;
    // Two hundred lines are far more than the window shows, so the scroll checks below have
    // something to scroll.
    for (int i = 0; i < 200; ++i)
        body += "Line " + std::to_string(i) + " of the body\r\n";
    OpenFolder({Message("One", body), Message("Two", "short\r\n")});
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    std::vector<HWND> views = Views();
    ASSERT_EQ(views.size(), 1u);
    HWND view = views[0];
    char title[64];
    GetWindowTextA(view, title, sizeof title);
    EXPECT_STREQ(title, "One");

    // Five header lines: 5 x rh + 18 pixels, the text view right below.
    HDC dc = GetDC(view);
    // The metrics are those of the font selected in the context, so the view's own font must be
    // selected before they are read.
    SelectObject(dc, (HFONT)SendMessageA(view, WM_GETFONT, 0, 0));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    ReleaseDC(view, dc);
    RECT panel, text;
    GetWindowRect(GetDlgItem(view, VIEW_ID_HEADER), &panel);
    GetWindowRect(TextView(view), &text);
    EXPECT_EQ(panel.bottom - panel.top, 5 * (tm.tmHeight + tm.tmExternalLeading) + 18);
    EXPECT_EQ(text.top, panel.bottom);

    // Read marking: the index record's status and the row's icon.
    EXPECT_STREQ(Records("QM_INBOX")[1].status, "r");
    // The change is visible in items itself, because the list's row points to this element.
    EXPECT_EQ(items[0].icon, g_app.listIcons[0]);

    // A second open activates the window instead of making another.
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    EXPECT_EQ(Views().size(), 1u);

    // Scrolling stays within the text: 0 at the top, 32,700 at the end.
    SendMessageA(TextView(view), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Scroll(view), kScrollRange);
    int before = Scroll(view);
    SendMessageA(TextView(view), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Scroll(view), before);
    SendMessageA(TextView(view), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Scroll(view), 0);

    // Next steps into the second message in the same window; next on the
    // last row does nothing.
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)view, 0);
    MailStepMessage(1);
    GetWindowTextA(view, title, sizeof title);
    EXPECT_STREQ(title, "Two");
    // The stored number has to follow the text: it names the message on which the next step
    // starts.
    EXPECT_EQ(ViewWordGet(view, VIEW_NUMBER), items[1].number);
    MailStepMessage(1);
    EXPECT_EQ(ViewWordGet(view, VIEW_NUMBER), items[1].number);
    EXPECT_EQ(Views().size(), 1u);
}

TEST_F(MailViewer, FindWalksTheMatchesAndCopyTakesTheDraggedText)
{
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += (i % 30 == 7 ? "needle here\r\n" : "hay and more hay\r\n");
    OpenFolder({Message("Find", body)});
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    HWND view = Views().at(0);
    std::vector<LRESULT> found;
    // Each search goes on behind the previous match, so five calls give four offsets and then -1,
    // without starting over at the top. The offsets count from the start of the body, not of the
    // header.
    for (int i = 0; i < 5; ++i)
        found.push_back(SendMessageA(view, MCM_FIND, 0, (LPARAM)"needle"));
    std::vector<LRESULT> expected;
    for (size_t at = body.find("needle"); at != std::string::npos; at = body.find("needle", at + 1))
        expected.push_back((LRESULT)at);
    expected.push_back(-1);
    EXPECT_EQ(found, expected);
    EXPECT_GT(Scroll(view), 0);

    // A drag over the first row's first three characters, then Copy.
    SendMessageA(TextView(view), WM_VSCROLL, SB_TOP, 0);
    HWND tv = TextView(view);
    HDC dc = GetDC(tv);
    SelectObject(dc, (HFONT)SendMessageA(view, WM_GETFONT, 0, 0));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    ReleaseDC(tv, dc);
    int cw = tm.tmAveCharWidth, rh = tm.tmHeight + tm.tmExternalLeading;
    // The drag goes from column 0 of the first row to column 3 of the second, each at half the row
    // height. The selection is therefore the whole first row, its line end and "hay". MVM_TRACK
    // passes the mouse position directly, so the real pointer plays no part.
    SendMessageA(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kViewLeft, rh / 2));
    SendMessageA(tv, MVM_TRACK, 0, MAKELPARAM(kViewLeft + 3 * cw, rh + rh / 2));
    SendMessageA(tv, WM_LBUTTONUP, 0, MAKELPARAM(kViewLeft + 3 * cw, rh + rh / 2));
    SendMessageA(view, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    // The clipboard owns the data, so the text is copied out while the clipboard is still open.
    std::string copied = data ? (const char*)GlobalLock(data) : "";
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, "hay and more hay\r\nhay");

    // Dragging below the view scrolls it one row per step.
    int before = Scroll(view);
    RECT r;
    GetClientRect(tv, &r);
    SendMessageA(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kViewLeft, 1));
    // A position below the client area scrolls at each tracking step, even though the mouse
    // doesn't move between the steps.
    for (int i = 0; i < 3; ++i)
        SendMessageA(tv, MVM_TRACK, 0, MAKELPARAM(kViewLeft, r.bottom + 30));
    SendMessageA(tv, WM_LBUTTONUP, 0, 0);
    EXPECT_GT(Scroll(view), before);
}

TEST_F(MailViewer, RenumberFollowsDeletionsAndAMissingLineGivesNoNumber)
{
    OpenFolder({Message("R", "text\r\n")});
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    HWND view = Views().at(0);
    // Turns the open local message into number 3 of a server mailbox, so renumbering can be tried
    // without a server. In the listing the first line is deleted, hence 3 becomes 2; 9 lies past
    // its three lines and becomes -1.
    ViewWordSet(view, VIEW_FLAGS, VIEW_SERVER);
    ViewWordSet(view, VIEW_NUMBER, 3);
    STRLIST listing{};
    StrListInit(&listing, 0);
    for (const char* line : {"d\t1", "n\t2", "n\t3"})
        StrListAppend(&listing, line);
    SendMessageA(view, MCM_RENUMBER, 0, (LPARAM)&listing);
    EXPECT_EQ(ViewWordGet(view, VIEW_NUMBER), 2);
    ViewWordSet(view, VIEW_NUMBER, 9);
    SendMessageA(view, MCM_RENUMBER, 0, (LPARAM)&listing);
    EXPECT_EQ(ViewWordGet(view, VIEW_NUMBER), -1);
    StrListFree(&listing);

    // Next without a number says so and stays.
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)view, 0);
    // Emptied so that the count below covers the box of this step alone.
    funnel->boxes.clear();
    MailStepMessage(1);
    ASSERT_EQ(funnel->boxes.size(), 1u);
    EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_NONUMBER));
}

// Two attached files as the store keeps them: the header lines name them,
// the encoded text lies between the marker lines.
std::string WithAttachments(const std::string& a, const std::string& b)
{
    // Makes one attachment block: the opening marker, the uuencoded begin line with the file name,
    // the data lines, the tail and the closing marker.
    auto part = [](const std::string& name, const std::string& bytes) {
        std::string lines;
        uu::EncodeLines((const unsigned char*)bytes.data(), bytes.size(), lines);
        return "\r\n<---- Begin Attached File ---->\r\n" + uu::BeginLine(name) + lines + uu::kTail
               + "\r\n<---- End Attached File ---->\r\n";
    };
    return "From: alice@example.org\r\nTo: bob@example.org\r\nSubject: Files\r\nX-Varo-Attachment: one.bin\r\n"
           "X-Varo-Attachment: two.txt\r\n\r\nSee the files.\r\n"
           + part("one.bin", a) + part("two.txt", b);
}

TEST_F(MailViewer, AttachedFilesAreDecodedSavedAndOnlyTheTemporaryOnesDeleted)
{
    std::string one;
    // Steps of 13 run through all 256 byte values, so losing or changing any of them on the way
    // through encoding and decoding shows up.
    for (int i = 0; i < 5000; ++i)
        one.push_back((char)(i * 13 + 1));
    OpenFolder({WithAttachments(one, "plain text\r\n")});
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    HWND view = Views().at(0);
    HWND panel = GetDlgItem(view, VIEW_ID_ATTACH);
    ASSERT_NE(panel, nullptr);
    HWND files = GetDlgItem(panel, IDC_ATTACH_WIN);
    ASSERT_EQ(SendMessageA(files, ATW_GETCOUNT, 0, 0), 2);

    MAILMSG* msg = (MAILMSG*)ViewWordGet(view, VIEW_RECORD);
    // The attachment list is a global memory block of ATTACHENTRY records. It is locked for
    // reading, and the paths are copied out as strings before it is unlocked, as they are needed
    // after the view has closed.
    ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(msg->attachments);
    std::string decoded[2] = {entries[0].path, entries[1].path};
    GlobalUnlock(msg->attachments);
    EXPECT_EQ(Bytes(decoded[0]), one);
    EXPECT_EQ(Bytes(decoded[1]), "plain text\r\n");

    // Save copies the selected file (the last one added) byte for byte
    // where the dialog says.
    HGLOBAL selected = (HGLOBAL)SendMessageA(files, ATW_GETSELPATH, 0, 0);
    ASSERT_NE(selected, nullptr);
    std::string selectedPath = (const char*)GlobalLock(selected);
    GlobalUnlock(selected);
    EXPECT_EQ(selectedPath, decoded[1]);
    // The file dialog now answers with this path.
    chosenPath = dir + "saved.bin";
    SendMessageA(view, WM_COMMAND, IDC_ATTACH_SAVE, 0);
    EXPECT_EQ(Bytes(chosenPath), Bytes(selectedPath));

    // Closing deletes the decoded files, never the one the user saved, nor
    // a user's file that an entry might name.
    std::string own = dir + "own.txt";
    Put(own, "mine");
    // Entry 1 is made to name the user's file. The old path is a global block of its own: its
    // handle is found from the pointer, then unlocked and freed. The new path comes from
    // MailStrDup, so closing the view can release it like the others. Since no entry names the
    // second decoded file any more, just the first is expected to be gone.
    entries = (ATTACHENTRY*)GlobalLock(msg->attachments);
    HGLOBAL block = GlobalHandle(entries[1].path);
    GlobalUnlock(block);
    GlobalFree(block);
    entries[1].path = MailStrDup(own.c_str());
    GlobalUnlock(msg->attachments);
    SendMessageA(view, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Views().empty());
    EXPECT_FALSE(Exists(decoded[0]));
    EXPECT_TRUE(Exists(chosenPath));
    EXPECT_TRUE(Exists(own));
}

TEST_F(MailViewer, SaveAppendsOrOverwritesByTheAnswer)
{
    OpenFolder({Message("A", "alpha\r\n"), Message("B", "beta\r\n")});
    std::string target = dir + "out.txt";
    chosenPath = target;
    // The answerer lives as long as the save and posts the given button to the question that
    // appears when the target exists already.
    auto save = [&](int answer) {
        qortest::DialogAnswerer answerer([answer](HWND d) { PostMessageA(d, WM_COMMAND, answer, 0); });
        return MailSaveMessages(g_mail.frame);
    };
    // The target must exist beforehand, or there would be nothing to append to or overwrite.
    Put(target, "old\r\n");
    // From the active view window.
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    ASSERT_EQ(save(IDC_OVERWRITE_APPEND), 1);
    std::string once = Bytes(target);
    EXPECT_EQ(once.substr(0, 5), "old\r\n");
    EXPECT_NE(once.find("alpha"), std::string::npos);
    ASSERT_EQ(save(IDC_OVERWRITE_REPLACE), 1);
    std::string replaced = Bytes(target);
    EXPECT_EQ(replaced.find("old\r\n"), std::string::npos);
    EXPECT_NE(replaced.find("alpha"), std::string::npos);
    // Cancelling saves nothing: the result is 0 and the file keeps its bytes.
    EXPECT_EQ(save(IDCANCEL), 0);
    EXPECT_EQ(Bytes(target), replaced);

    // From the mailbox window's selected rows: both messages appended.
    SendMessageA(Views().at(0), WM_CLOSE, 0, 0);
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)g_mail.mailbox, 0);
    // Index -1 selects every row. With the mailbox window active, the save takes the selected rows
    // and not an open message.
    SendMessageA(list, LB_SETSEL, TRUE, -1);
    ASSERT_EQ(save(IDC_OVERWRITE_APPEND), 1);
    std::vector<std::string> stored = LiveMessages("QM_INBOX");
    // An exact comparison: the earlier content, then both stored messages in list order with
    // nothing between them.
    EXPECT_EQ(Bytes(target), replaced + stored[0] + stored[1]);
    // Record 2 is message B, which was never opened here, so saving marks a message read as well.
    EXPECT_STREQ(Records("QM_INBOX")[2].status, "r");
}

TEST_F(MailViewer, PrintingGivesTheHeaderTheBodyAndTheLastLine)
{
    std::string body;
    for (int i = 1; i <= 300; ++i)
        body += "Body line " + std::to_string(i) + "\r\n";
    // No line end follows, so the walk must also print a last line that the text leaves open.
    body += "The very last line";
    OpenFolder({Message("Print", body), Message("Empty", "")});
    ASSERT_EQ(MailOpenMessages(nullptr, 0), 1);
    printPath = dir + "print.ps";
    auto& boxes = *funnel;
    MailPrintCommand(g_mail.frame);
    EXPECT_TRUE(boxes.boxes.empty());
    std::vector<std::string> pages = qortest::PostScriptPages(printPath);
    // Three hundred lines don't fit on one page, so the last line is looked for on the last page
    // and the header on the first.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Subject: Print"), std::string::npos);
    EXPECT_NE(pages[0].find("Body line 1"), std::string::npos);
    // "five" is the value of the last header line, so finding it before the first body line shows
    // that the header comes first.
    EXPECT_LT(pages[0].find("five"), pages[0].find("Body line 1"));
    EXPECT_NE(pages.back().find("The very last line"), std::string::npos);

    // An empty message prints its header alone.
    SendMessageA(Views().at(0), WM_CLOSE, 0, 0);
    ASSERT_EQ(MailOpenMessages(nullptr, 1), 1);
    printPath = dir + "empty.ps";
    MailPrintCommand(g_mail.frame);
    pages = qortest::PostScriptPages(printPath);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Subject: Empty"), std::string::npos);

    // A job that cannot start says so; the context stays the caller's.
    HDC dc = CreateCompatibleDC(nullptr);
    MAILMSG* msg = TextRecord("text");
    EXPECT_EQ(MailPrintMessage(dc, msg), 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, MailString(IDS_CANTPRINT));
    // DeleteDC succeeds only on a context that still exists, so this shows that the failed job
    // didn't delete it.
    EXPECT_TRUE(DeleteDC(dc));
    FreeText(msg);
}

TEST_F(MailViewer, DeletingLocalMessagesMovesThemToTheWasteBasketWithoutAQuestion)
{
    OpenFolder({Message("Keep", "k\r\n"), Message("Go", "g\r\n"), Message("Also", "a\r\n")});
    ASSERT_EQ(MailOpenMessages(nullptr, 1), 1);
    HWND view = Views().at(0);
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)view, 0);
    // If a question came up, this would cancel it and the deletion would fail; seen staying 0
    // shows that none did.
    qortest::DialogAnswerer answerer([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    ASSERT_EQ(MailDeleteMessages(g_mail.frame), 1);
    EXPECT_EQ(answerer.seen, 0);
    // The deleted message's view closes with it, its row leaves the list, and the text turns up in
    // the waste basket's folder.
    EXPECT_TRUE(Views().empty());
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    std::vector<std::string> waste = LiveMessages("TRASHBKT");
    ASSERT_EQ(waste.size(), 1u);
    EXPECT_NE(waste[0].find("Subject: Go"), std::string::npos);
    EXPECT_EQ(LiveMessages("QM_INBOX").size(), 2u);
}

TEST_F(MailViewer, ServerDeletionAsksPerMessageUntilYesToAll)
{
    Seed("viewdel", {Plain(1), Plain(2), Plain(3), Plain(4)});
    ASSERT_GE(LogOn("viewdel"), 0);
    g_mail.loggedOn = 1;
    g_mail.listing = ServerListMailbox(g_mail.session, nullptr);
    ASSERT_NE(g_mail.listing, nullptr);
    StoreCopy(g_mail.current.folderFile, 13, kServerFolder);
    // Besides the folder name, the current node has to carry the server mailbox's caption. A bare
    // node on the stack is enough; its text borrows the buffer of name, so both must outlive their
    // use, and the node pointer is cleared at the end.
    OLNODE server{};
    std::string name = MailString(IDS_SERVERMAILBOX);
    server.text = name.data();
    g_mail.current.node = &server;
    ASSERT_TRUE(ServerIsCurrent());
    texts.clear();
    for (int i = 0; i < 4; ++i)
        texts.push_back("sender\tdate\t600\tSubject " + std::to_string(i + 1));
    items.assign(4, MailListItem{});
    for (int i = 0; i < 4; ++i) {
        // Server numbers start at 1, so row i is message i + 1 and line i of the listing.
        items[i].number = (uint16_t)(i + 1);
        items[i].icon = g_app.listIcons[1];
        items[i].text = texts[i].c_str();
    }
    MakeList();
    // Rows 0, 1 and 3: No to the last, Yes to all for the next.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    SendMessageA(list, LB_SETSEL, TRUE, 3);
    // Questions run from the last selected row to the first: No keeps message 4, Yes to all
    // deletes message 2, and message 1 then goes without a question. The third answer would be
    // used just if the program asked once more.
    std::vector<int> answers = {IDNO, IDC_DELETE_YESTOALL, IDYES};
    std::vector<std::string> asked;
    qortest::DialogAnswerer answerer([&](HWND d) {
        char text[64];
        GetDlgItemTextA(d, IDC_DELETE_TEXT, text, sizeof text);
        asked.push_back(text);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_DELETE_YESTOALL)));
        PostMessageA(d, WM_COMMAND, answers[asked.size() - 1], 0);
    });
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)g_mail.mailbox, 0);
    ASSERT_EQ(MailDeleteMessages(g_mail.frame), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"\"Subject 4\"?", "\"Subject 2\"?"}));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(StrListGet(g_mail.listing, 0)[0], 'd');
    EXPECT_EQ(StrListGet(g_mail.listing, 1)[0], 'd');
    ASSERT_EQ(LOGOFF(g_mail.session, 1), 1);
    // Tells TearDown that the session has ended.
    g_mail.session = -1;
    std::vector<std::string> left = ServerMessages("viewdel");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NE(left[0].find("Message 3"), std::string::npos);
    EXPECT_NE(left[1].find("Message 4"), std::string::npos);
    ServerFreeListing(nullptr);
    g_mail.current.node = nullptr;
}

} // namespace

namespace {

TEST_F(MailViewer, AMissingOrWrongBintxtIsRefusedAndTriedAgainNextTime)
{
    std::string here = qortest::ProgramDir();
    // Loading by name returns a module that is already in memory, whatever file lies on the disk.
    // The library must therefore be out of the process before its file is exchanged, and the check
    // below makes sure of it.
    if (g_app.bintxt)
        FreeLibrary(g_app.bintxt);
    g_app.bintxt = nullptr;
    ASSERT_EQ(GetModuleHandleA("BINTXT.DLL"), nullptr);
    std::string real = here + "BINTXT.DLL", kept = here + "BINTXT.KEEP";
    ASSERT_TRUE(MoveFileA(real.c_str(), kept.c_str()));
    // Puts the real library back however the test ends, also when an assertion returns early. The
    // file under the real name is deleted first, as MoveFileA doesn't replace an existing one.
    struct Restore {
        std::string real, kept;
        ~Restore()
        {
            DeleteFileA(real.c_str());
            MoveFileA(kept.c_str(), real.c_str());
        }
    } restore{real, kept};

    HINSTANCE library = nullptr;
    funnel->boxes.clear();
    EXPECT_EQ(AttachLoadLibrary(&library), 0);
    ASSERT_EQ(funnel->boxes.size(), 1u);
    EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_NOBINTXT));

    // Another library of the suite under its name: its version is not 1.5.
    ASSERT_TRUE(CopyFileA((here + "COLHEAD.DLL").c_str(), real.c_str(), FALSE));
    funnel->boxes.clear();
    // One zeroed entry is enough: the message pointer is null, so the library must be refused
    // before any message text is needed.
    HGLOBAL none = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ATTACHENTRY));
    EXPECT_EQ(AttachDecodeAll(nullptr, 1, none, &library), 0);
    EXPECT_EQ(library, nullptr);
    ASSERT_EQ(funnel->boxes.size(), 1u);
    EXPECT_NE(funnel->boxes[0].text.find("too old"), std::string::npos) << funnel->boxes[0].text;
    // The refused library must be unloaded again, or the next attempt would get it from memory by
    // its name.
    EXPECT_EQ(GetModuleHandleA("BINTXT.DLL"), nullptr);
    GlobalFree(none);

    // The real one again: loaded and kept.
    DeleteFileA(real.c_str());
    // Copied, not moved, so the kept file is still there for Restore.
    ASSERT_TRUE(CopyFileA(kept.c_str(), real.c_str(), FALSE));
    EXPECT_EQ(AttachLoadLibrary(&library), 1);
    EXPECT_NE(library, nullptr);
    FreeLibrary(library);
}

} // namespace

namespace {

TEST_F(MailViewer, EncodingMakesOneFileEachOrNoneAtAll)
{
    HWND control = CreateWindowExA(0, ATTACHWIN_CLASS, "", WS_CHILD, 0, 0, 300, 60, g_mail.frame, nullptr,
                                   g_mail.instance, nullptr);
    ASSERT_NE(control, nullptr);
    if (g_app.bintxt)
        FreeLibrary(g_app.bintxt);
    g_app.bintxt = nullptr;
    // Starts with a value that isn't null, so the check below shows that the call clears it even
    // when there is nothing to encode.
    HGLOBAL out = (HGLOBAL)1;
    EXPECT_EQ(AttachEncodeAll(control, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_app.bintxt, nullptr);  // nothing to encode: the library stays unloaded

    std::string a = dir + "a.bin", b = dir + "b.txt", c = dir + "c.dat";
    Put(a, std::string(3000, 'a'));
    Put(b, "bee\r\n");
    Put(c, "sea");
    for (const std::string& path : {a, b, c}) {
        char room[MAX_PATH + 1];
        lstrcpynA(room, path.c_str(), MAX_PATH);
        SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)room);
    }
    ASSERT_EQ(SendMessageA(control, ATW_GETCOUNT, 0, 0), 3);
    ASSERT_EQ(AttachEncodeAll(control, &out), 3);
    ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(out);
    std::vector<std::string> encoded;
    for (int i = 0; i < 3; ++i) {
        // The paths are copied before AttachFreeList releases the entries. The encoded files
        // themselves are left to the caller, so the test deletes them.
        encoded.push_back(entries[i].path);
        // A result of 0 from rfind at position 0 means "starts with": the file opens with a
        // uuencode begin line. The next check finds the original file name in it.
        EXPECT_EQ(Bytes(encoded[i]).rfind("begin ", 0), 0u) << encoded[i];
    }
    EXPECT_NE(Bytes(encoded[1]).find("b.txt"), std::string::npos);
    GlobalUnlock(out);
    AttachFreeList(out, 3);
    for (const std::string& path : encoded)
        DeleteFileA(path.c_str());

    // The second of three cannot be read: the first one's text goes too.
    auto encodedFiles = [] {
        // Counts the encoder's files in the temporary folder. FindFirstFileA gives an invalid
        // handle when nothing matches; the loop then doesn't run, and the count is 0.
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        WIN32_FIND_DATAA found;
        int n = 0;
        HANDLE find = FindFirstFileA((std::string(temp) + "UUE*.TMP").c_str(), &found);
        for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &found))
            ++n;
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        return n;
    };
    // Other files of that pattern may lie there, so the number before and after is compared
    // instead of expecting none.
    int before = encodedFiles();
    // The control still lists b.txt, so the failure comes at the second file, after the first has
    // been encoded. The result is -1, distinct from the 0 for an empty control, with one box and
    // no list.
    DeleteFileA(b.c_str());
    funnel->boxes.clear();
    EXPECT_EQ(AttachEncodeAll(control, &out), -1);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(funnel->boxes.size(), 1u);
    EXPECT_EQ(funnel->boxes[0].text.rfind(MailFormat(IDS_ENCODEFAILED, b.c_str()), 0), 0u) << funnel->boxes[0].text;
    EXPECT_EQ(encodedFiles(), before);
    DestroyWindow(control);
}

} // namespace
