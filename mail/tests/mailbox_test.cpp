// The mailbox window in this process, as the program wires it: the rows
// of a folder's index, their display strings and order, sorting, find, the
// columns and what the window keeps when it ends, and the folder images.
#include "mailboxhost.h"
#include "mailapp.h"
#include "storetest.h"

#include "colhead.h"
#include "qortest.h"
#include "sashctl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// ---- Rows without a window ----------------------------------------------------------------

int Compare(const std::string& a, const std::string& b, int order)
{
    // Both items borrow the text of the strings passed in, so they are valid only for this call.
    // They get different numbers, 1 and 2, and an order of 1 to 4 chooses the field; a negative
    // one reverses the result.
    MailListItem x{1, 0, 0, 0, nullptr, a.c_str()}, y{2, 0, 0, 0, nullptr, b.c_str()};
    return MailCompareListItems(&x, &y, order);
}

// Row text starts at the sender, without the status letter, and holds four fields parted by tabs:
// sender, date, size, subject. The date is the second, which is what order 2 compares.
std::string WithDate(const std::string& date)
{
    return "sender\t" + date + "\t100\tsubject";
}

// Dates must compare as times, not as text, or "12/31/99" would sort after "01/01/00". A two-digit
// year below 70 counts as 20xx. Malformed fields must still give a definite result without running
// past the text.
TEST(MailList, DatesCompareAcrossTheCenturyAndBadDatesStayInBounds)
{
    struct Case {
        const char *a, *b;
        int expected;  // ascending by date
    } cases[] = {
        {"12/31/99 23:59:59", "01/01/00 00:00:00", -1},  // the new century after the old
        {"01/01/00 00:00:00", "01/01/24 08:00:00", -1},
        {"01/01/24 08:00:00", "12/31/99 23:59:59", 1},
        {"12/31/1999 10:00:00", "12/31/99 09:00:00", 1},  // four digits taken as they stand
        {"01/01/2024 10:00:00", "01/01/24 10:00:01", -1},
        {"12/31/95 10:00:00", "1/1/96 00:00:00", -1},
        {"01/01/69 00:00:00", "01/01/70 00:00:00", 1},    // the pivot: 69 is 2069, 70 is 1970
        {"1/1/1", "12/31/99 00:00:00", 1},               // 2001
        {"05/05/05 10:00:00", "05/05/05 10:00:00", -1},  // equal times give -1
        {"05/05/05 10:00:01", "05/05/05 10:00:00", 1},
        {"", "05/05/05 10:00:00", 0},                    // a missing date leaves the order alone
        {"13/45/99 99:99:99", "12/31/99 23:59:59", 1},
        {"99999999999999999/99999999999/9999999999", "1/1/1", 1},
        {"//", "::", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compare(WithDate(c.a), WithDate(c.b), 2), c.expected) << c.a << " vs " << c.b;
        // The descending result must be the exact negative of the ascending one. Equal times
        // therefore give 1 here, while a missing date stays 0 both ways.
        EXPECT_EQ(Compare(WithDate(c.a), WithDate(c.b), -2), -c.expected) << c.a << " vs " << c.b;
    }
}

// Equal senders or subjects give 0, but equal sizes give -1 just as equal times do, so a caller
// can't take 0 as the only sign of equality. In descending order the larger size comes first: 1000
// against 900 gives -1 for order -3.
TEST(MailList, SendersSubjectsAndSizesCompareByTheirOwnRules)
{
    struct Case {
        std::string a, b;
        int order, expected;
    } cases[] = {
        {"alice\td\t1\tx", "BOB\td\t1\tx", 1, -1},         // case-blind
        {"Alice\td\t1\tx", "alice\td\t1\tx", 1, 0},
        {"a\td\t1\tReport", "a\td\t1\treport", 4, 0},
        {"a\td\t1\tZebra", "a\td\t1\tapple", 4, 1},
        {"a\td\t900\tx", "a\td\t1000\tx", 3, -1},           // numbers, not text
        {"a\td\t1000\tx", "a\td\t1000\tx", 3, -1},          // equal sizes give -1
        {"a\td\t1000\tx", "a\td\t900\tx", -3, -1},
        {"a\td\t1\tsub\twith\ttabs", "a\td\t1\tsub", 4, 1},  // the subject runs to the end
        {"a", "b", 4, 0},                                   // rows without a subject field
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.a, c.b, c.order), c.expected) << c.a << " vs " << c.b << " order " << c.order;
    // A missing item and an item without text both count as undecided and give 0, so the
    // comparison has to check for each before it splits the text.
    MailListItem empty{1, 0, 0, 0, nullptr, nullptr};
    MailListItem some{1, 0, 0, 0, nullptr, "a\tb\tc\td"};
    EXPECT_EQ(MailCompareListItems(&empty, &some, 1), 0);
    EXPECT_EQ(MailCompareListItems(nullptr, &some, 1), 0);
}

IndexRecord Record(const char* status, const std::string& sender, const std::string& date, const char* length,
                   const std::string& subject)
{
    // Zeroing the record leaves number, offset and flags at 0, which makes it a live record.
    // WriteIndex gives the number later, and FillStore sets the offset and the deleted flag
    // itself.
    IndexRecord r{};
    StoreCopy(r.status, sizeof r.status, status);
    StoreCopy(r.sender, sizeof r.sender, sender.c_str());
    StoreCopy(r.date, sizeof r.date, date.c_str());
    StoreCopy(r.length, sizeof r.length, length);
    StoreCopy(r.subject, sizeof r.subject, subject.c_str());
    return r;
}

// A display string is the status letter, a tab and then the four row fields. Only the subject is
// shortened when the whole grows too long, so the fields before it can still be split and
// compared.
TEST(MailList, DisplayStringsKeepTheirFieldsBelowTheLimit)
{
    // The sender takes 64 characters, the date 20 and the length 11. With the status letter and
    // four tabs that makes 1 + 64 + 20 + 11 + 4 = 100, and so the subject gets the limit less 100.
    std::string s64(64, 's'), d20 = "12/31/99 23:59:59xyz", s60(60, 'u');
    struct Case {
        IndexRecord record;
        std::string expected;
    } cases[] = {
        {Record("r ", "Ann", "01/02/03 04:05:06", "1234", "Hello"), "r\tAnn\t01/02/03 04:05:06\t1234\tHello"},
        {Record("", "", "", "0", ""), "n\t\t\t0\t"},  // no status: 'n'; empty fields keep their tabs
        {Record("N ", "Ann", "\t1/1/1", "5", "x"), "N\tAnn\t1/1/1\t5\tx"},  // a date beginning with a tab brings its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailDisplayString(c.record), c.expected);

    // Every field at its width: the subject is cut to the room left, not
    // dropped, and the string stays below 146 characters.
    std::string full = MailDisplayString(Record("P ", s64, d20, "99999999999", s60));
    EXPECT_EQ(full.size(), (size_t)kDisplayStringLimit);
    // The first two characters are the status letter and its tab. MailSplitRow expects text that
    // begins with the sender, so they are skipped.
    MailRowFields f = MailSplitRow(full.c_str() + 2);
    EXPECT_EQ(f.field[0], s64);
    EXPECT_EQ(f.field[1], d20);
    EXPECT_EQ(f.field[2], "99999999999");
    EXPECT_EQ(f.field[3], std::string(kDisplayStringLimit - 100, 'u'));
}

TEST(MailList, StatusLettersChooseTheirIcons)
{
    // Case matters: 'R' and 'r' have different icons, as do 'P' and 'p', while 'N' shares one with
    // 'U'. Letters without an icon of their own, here '?', 'd' and a blank, get the one for 'n'.
    const char letters[] = "NUPRprn?d ";
    const int ids[] = {10307, 10307, 10311, 10306, 10310, 10304, 10305, 10305, 10305, 10305};
    // The loop is bounded by the ids, since the letters array also holds the terminating zero of
    // its string.
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        EXPECT_EQ(MailIconIdForStatus(letters[i]), ids[i]) << letters[i];
}

TEST(MailList, TheSubjectOfARowIsTheTextAfterItsThirdTab)
{
    // The subject comes back as a separate local memory block that the caller must release with
    // LocalFree. It is read directly through the handle, without a lock.
    HLOCAL subject = ListItemSubject("a\tb\tc\tThe subject");
    ASSERT_NE(subject, nullptr);
    EXPECT_STREQ((const char*)subject, "The subject");
    LocalFree(subject);
    // Two tabs are not enough: with no third tab there is no subject field, and the result is
    // null, not an empty string.
    EXPECT_EQ(ListItemSubject("a\tb\tc"), nullptr);
    EXPECT_EQ(ListItemSubject(nullptr), nullptr);
}

// ---- The window --------------------------------------------------------------------------

// The index of a folder written in one piece (the store's own appends
// commit each record).
void WriteIndex(const std::string& base, const std::vector<IndexRecord>& records)
{
    // One zeroed block of record size comes before the records, so record n, counted from 1,
    // starts at n * INDEX_RECORD_SIZE.
    std::string bytes(INDEX_RECORD_SIZE, '\0');
    for (size_t i = 0; i < records.size(); ++i) {
        // A copy is numbered so that the caller's records stay as they were. Numbers follow the
        // position in the file from 1 and must fit 16 bits signed, which bounds how many records
        // may be passed.
        IndexRecord r = records[i];
        r.number = (int16_t)(i + 1);
        uint8_t raw[INDEX_RECORD_SIZE];
        IndexRecordToBytes(r, raw);
        bytes.append((const char*)raw, sizeof raw);
    }
    Put(StorePath(g_mail.directory, base + ".HDR"), bytes);
}

// The year steps by 7 so that dates don't rise with the record number. Record 0 gets 01/01/00,
// record 1 gets 02/02/07 01:01:00 and record 10 gets 11/11/70, which is 1970 and sorts before
// both.
std::string Date(int i)
{
    char text[32];
    wsprintfA(text, "%02d/%02d/%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, (i * 7) % 100, i % 24, i % 60);
    return text;
}

// The language library is loaded once for the whole suite, while each test gets its own store,
// mail state and frame. The mailbox window is not opened here, because tests must first write the
// folders and settings it reads on opening.
class MailboxWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The result is only noted here. SetUp asserts it, so a failed load is reported by every
        // test of the suite.
        loaded_ = host_.Load(qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\english\\QORMAILR.NLS");
    }
    static void TearDownTestSuite() { host_.Unload(); }
    // What the window keeps in the settings when it ends.
    static void ForgetSettings()
    {
        // A null value deletes the key. Without this the order or widths kept by one test would be
        // the starting point of the next.
        for (const char* key : {"sort_by", "split_pos", "list_window", "maillist_detail", "ListSender", "ListDate",
                                "ListSize", "ListSubject"})
            WritePrivateProfileStringA("MAIL", key, nullptr, "QORWIN.INI");
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_);
        ForgetSettings();
        // The state is reset before the store is made and the inbox mode is chosen, because both
        // are read from g_mail when the window opens.
        MailState_reset();
        FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        g_mail.inboxMode = 0;  // offline: the inbox is shown without a download
        frame_ = host_.CreateFrame(false);
    }
    void TearDown() override
    {
        // The frame goes first, while the mail state its windows use is still there. The settings
        // are cleared last, since a mailbox window that a test left open writes them as it ends.
        host_.DestroyFrame();
        MailState_reset();
        ForgetSettings();
    }
    HWND Open() { return mailbox_ = host_.Open(); }
    void Close()
    {
        host_.Close();
        mailbox_ = nullptr;
    }
    HWND List() { return GetDlgItem(mailbox_, IDC_MAILBOX_LIST); }
    HWND Header() { return GetDlgItem(mailbox_, IDC_MAILBOX_HEADER); }
    int Rows() { return (int)SendMessageA(List(), LB_GETCOUNT, 0, 0); }
    // Fields count from 0: sender, date, size, subject. A row that doesn't exist gives a text no
    // field holds, so a comparison fails instead of reading through a null item.
    std::string Field(int row, int i)
    {
        MailListItem* item = MailListGetItem(List(), row);
        return item ? MailSplitRow(item->text).field[i] : "<none>";
    }
    std::vector<int> Selected()
    {
        // The buffer has room for 400 rows and the same number is passed as the limit; the
        // returned count then cuts the vector to what was filled in.
        std::vector<int> rows(400);
        rows.resize((size_t)MailListSelection(List(), rows.data(), 400));
        return rows;
    }
    bool Checked(UINT id) { return GetMenuState(GetMenu(frame_), id, MF_BYCOMMAND) & MF_CHECKED; }

    // The inbox: `count` messages, every tenth deleted; a sub-folder
    // "Projects" with one of its own, "Old".
    void FillStore(int count)
    {
        // Each value can be worked back to its record: record i has number i + 1, offset i * 1000
        // and size 500 + i, and is new when i is a multiple of 3. Subjects count down, so sorting
        // by them reverses the file's order apart from the text ordering of digits.
        std::vector<IndexRecord> records;
        for (int i = 0; i < count; ++i) {
            IndexRecord r = Record(i % 3 ? "r " : "n ", "sender" + std::to_string(i % 17) + "@example.org", Date(i),
                                   std::to_string(500 + i).c_str(), "Subject " + std::to_string(count - i));
            r.offset = (uint32_t)(i * 1000);
            r.flags = i % 10 == 9 ? 1 : 0;
            records.push_back(r);
        }
        WriteIndex("QM_INBOX", records);
        // Projects has to exist before Old can be created inside it. Its index is written only
        // after that, replacing whatever the creation left there.
        ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Projects", g_mail.directory), STORE_OK);
        ASSERT_EQ(FolderCreate("QMF00001.FLD", g_mail.directory, "QMF00002.FLD", "Old", g_mail.directory), STORE_OK);
        WriteIndex("QMF00001", {Record("R ", "x@y", "12/31/99 23:59:59", "10", "Millennium"),
                                Record("R ", "x@y", "01/01/00 00:00:01", "10", "New century"),
                                Record("R ", "x@y", "01/01/24 12:00:00", "10", "Today")});
    }

    static MailboxHost host_;
    static bool loaded_;
    qortest::FunnelRecorder boxes;
    HWND frame_ = nullptr, mailbox_ = nullptr;
};
MailboxHost MailboxWindow::host_;
bool MailboxWindow::loaded_;

TEST_F(MailboxWindow, TheInboxShowsItsLiveRecordsSortedByDateWithTheFirstRowSelected)
{
    FillStore(250);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(std::string(g_mail.current.folderFile), "QM_INBOX.FLD");
    EXPECT_EQ(std::string(g_mail.current.messageFile), "QM_INBOX.MSG");
    ASSERT_EQ(Rows(), 225);  // every tenth record is deleted
    for (int row = 1; row < Rows(); ++row) {
        MailListItem* a = MailListGetItem(List(), row - 1);
        MailListItem* b = MailListGetItem(List(), row);
        // Only 1 means that two neighbours are in the wrong order. Both -1 and 0 pass, because
        // equal times compare as -1.
        ASSERT_LT(MailCompareListItems(a, b, 2), 1) << row;
        // Sorting must move whole items, not just their text. The item with offset 3000, for
        // instance, must still have size 503, number 4 and the icon for 'n', as 4 % 3 is 1.
        ASSERT_TRUE(a->offset % 1000 == 0 && a->size == 500 + a->offset / 1000);
        ASSERT_EQ(a->number, a->offset / 1000 + 1);
        ASSERT_EQ(a->icon, MailIconForStatus(a->number % 3 == 1 ? 'n' : 'r'));
    }
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_TRUE(Checked(IDM_SORTDATE));
    EXPECT_TRUE(Checked(IDM_STANDARDCOLUMNS));

    // The tree: the root with its five folders, Projects with a sub-folder
    // that shows when it is opened.
    HWND tree = GetDlgItem(mailbox_, IDC_MAILBOX_TREE);
    OLNODE* root = OLGETROOT(tree);
    ASSERT_NE(root, nullptr);
    std::string names;
    for (OLNODE* c = OLGETFIRSTCHILD(tree, root); c; c = OLGETNEXTSIBLING(tree, c))
        names += std::string(c->text) + ";";
    EXPECT_EQ(names, "Inbox;Outbox;Projects;Sent Mail;Waste Basket;");
    OLNODE* projects = TreeFindChild(tree, root, "Projects");
    // The same notification opens a closed folder and closes an open one. Opening creates the
    // nodes of the sub-folders and closing removes them, so the pointer to Old must not be used
    // after the second call.
    MailNotifyFolder(mailbox_, projects, 2);
    OLNODE* old = TreeFindChild(tree, projects, "Old");
    ASSERT_NE(old, nullptr);
    MailNotifyFolder(mailbox_, projects, 2);  // and closed again
    EXPECT_EQ(OLGETFIRSTCHILD(tree, projects), nullptr);

    // Another folder replaces the rows; the dates of three centuries in order.
    ASSERT_TRUE(MailSelectFolder(mailbox_, root, "projects", 1));
    // The folder was asked for as "projects" and found as "Projects": names in the tree are
    // matched without regard to case.
    EXPECT_EQ(g_mail.current.node, projects);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Field(0, 3), "Millennium");
    EXPECT_EQ(Field(1, 3), "New century");
    EXPECT_EQ(Field(2, 3), "Today");
    MailSortList(frame_, mailbox_, -2);
    EXPECT_EQ(Field(0, 3), "Today");
    EXPECT_EQ(Field(2, 3), "Millennium");
}

TEST_F(MailboxWindow, TheFrameSortCommandsKeepTheDirectionAndReverseIt)
{
    FillStore(30);
    // The setting has to be in place before Open, since the window takes its starting order from
    // it.
    IniKey sort("MAIL", "sort_by", "2");
    ASSERT_NE(Open(), nullptr);
    auto reverseText = [&] {
        char text[64] = "";
        GetMenuStringA(GetMenu(frame_), IDM_SORTREVERSE, text, sizeof text, MF_BYCOMMAND);
        return std::string(text);
    };
    // The command, the order after it and the text of item 1308 then.
    const struct {
        UINT command;
        int order;
        const char* reverse;
    } steps[] = {
        {IDM_SORTSUBJECT, 4, nullptr},       {IDM_SORTREVERSE, -4, "Sort &Ascending"},
        {IDM_SORTDATE, -2, nullptr},         // a descending list stays descending
        {IDM_SORTSENDER, -1, nullptr},       {IDM_SORTREVERSE, 1, "Sort &Descending"},
        {IDM_SORTSIZE, 3, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(MailOnCommand(frame_, step.command));
        EXPECT_EQ((int)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_SORT), step.order);
        if (step.reverse)
            EXPECT_EQ(reverseText(), step.reverse);
        for (int row = 1; row < Rows(); ++row)
            ASSERT_LT(MailCompareListItems(MailListGetItem(List(), row - 1), MailListGetItem(List(), row), step.order), 1);
    }
}

TEST_F(MailboxWindow, SortingFollowsTheOrderAndKeepsItInTheSettings)
{
    FillStore(60);
    IniKey sort("MAIL", "sort_by", "7");  // outside -4..4: by date
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ((int)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_SORT), 2);
    EXPECT_TRUE(Checked(IDM_SORTDATE));
    struct Step {
        int order, column;
        UINT item;
    } steps[] = {{4, 3, IDM_SORTSUBJECT}, {-1, 0, IDM_SORTSENDER}, {3, 2, IDM_SORTSIZE}, {-3, 2, IDM_SORTSIZE}};
    // The size of the number chooses the field and the menu item, the sign only the direction.
    // Going from 3 to -3 therefore leaves the same item ticked, and at each step exactly one of
    // the four is.
    for (const Step& s : steps) {
        MailSortList(frame_, mailbox_, s.order);
        EXPECT_EQ((int)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_SORT), s.order);
        for (UINT id = IDM_SORTSENDER; id <= IDM_SORTSUBJECT; ++id)
            EXPECT_EQ(Checked(id), id == s.item) << s.order;
        for (int row = 1; row < Rows(); ++row)
            ASSERT_LT(MailCompareListItems(MailListGetItem(List(), row - 1), MailListGetItem(List(), row), s.order), 1)
                << "order " << s.order << " row " << row;
        // The first row is selected after every sort, whichever message is now in it.
        EXPECT_EQ(Selected(), std::vector<int>{0});
    }
    EXPECT_FALSE(Checked(IDM_STATUSBAR));
    Close();
    // The order is written when the window closes, with its sign, so the last step's -3 is what a
    // later window would start from.
    char text[16];
    GetPrivateProfileStringA("MAIL", "sort_by", "", text, sizeof text, "QORWIN.INI");
    EXPECT_STREQ(text, "-3");
}

TEST_F(MailboxWindow, ColumnsFollowTheDetailSettingAndTheirWidthsAreKept)
{
    FillStore(20);
    // This setting hides column 1, the date, and shows the other three. The header still counts
    // four columns, so the indexes of the later ones don't shift.
    IniKey detail("MAIL", "maillist_detail", "01");
    IniKey sender("MAIL", "ListSender", "123");
    IniKey subject("MAIL", "ListSubject", "");
    IniKey split("MAIL", "split_pos", "210");
    ASSERT_NE(Open(), nullptr);
    HWND header = Header();
    EXPECT_EQ(SendMessageA(header, CHM_GETCOUNT, 0, 0), 4);
    int shown[4] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SendMessageA(header, CHM_GETVISIBLE, i, 0) > 0, shown[i] == 1) << i;
    EXPECT_TRUE(Checked(IDM_CUSTOMCOLUMNS));
    EXPECT_FALSE(Checked(IDM_STANDARDCOLUMNS));
    EXPECT_EQ(SendMessageA(header, CHM_GETWIDTH, 0, 0), 123);
    LRESULT subjectWidth = SendMessageA(header, CHM_GETWIDTH, 3, 0);
    EXPECT_GT(subjectWidth, 30 * 3);  // 30 average characters when unset
    EXPECT_EQ(SendMessageA(GetDlgItem(mailbox_, IDC_MAILBOX_SPLIT), SCM_GETPOS, 0, 0), 210);

    // The list starts right of the splitter; a column narrower than one
    // character hides at the next repaint and its width is not kept.
    RECT list;
    GetWindowRect(List(), &list);
    // GetWindowRect gives screen coordinates. The two corners are converted to the mailbox
    // window's own, in which the splitter position is measured.
    MapWindowPoints(nullptr, mailbox_, (POINT*)&list, 2);
    EXPECT_GT(list.left, 210);
    EXPECT_LT(list.left, 220);
    SendMessageA(header, CHM_SETWIDTH, 2, 1);
    RECT rect;
    GetClientRect(List(), &rect);
    // Printing the list into a memory bitmap runs its drawing code at once, without waiting for
    // the screen to be painted. That drawing is what notices the narrow column and hides it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(List()), rect.right, rect.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(List(), WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    // A bitmap can't be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_EQ(SendMessageA(header, CHM_GETVISIBLE, 2, 0), 0);
    // The value is planted after the column was hidden and before the window closes. If it is
    // still 77 afterwards, closing has left the hidden column's width alone, while the visible
    // subject column, unset before, has its width written.
    WritePrivateProfileStringA("MAIL", "ListSize", "77", "QORWIN.INI");
    Close();
    char text[16];
    GetPrivateProfileStringA("MAIL", "ListSize", "", text, sizeof text, "QORWIN.INI");
    EXPECT_STREQ(text, "77");
    GetPrivateProfileStringA("MAIL", "ListSubject", "", text, sizeof text, "QORWIN.INI");
    EXPECT_EQ(atoi(text), (int)subjectWidth);
    GetPrivateProfileStringA("MAIL", "split_pos", "", text, sizeof text, "QORWIN.INI");
    EXPECT_STREQ(text, "210");
}

TEST_F(MailboxWindow, FindWalksForwardFromTheCaretWithoutStartingOver)
{
    FillStore(30);
    ASSERT_NE(Open(), nullptr);
    MailSortList(frame_, mailbox_, 4);  // by subject: "Subject 1", "Subject 10", ...
    std::vector<int> found;
    // Each hit moves the caret to its row, so the same message goes on from there. The limit of 20
    // turns a search that starts over into a failed test instead of an endless loop. Of 30
    // messages every tenth is deleted, which takes away subjects 21, 11 and 1; the live matches
    // are 10 and 12 to 19, and the first of them is at the caret.
    for (int k = 0; k < 20; ++k) {
        int row = (int)SendMessageA(mailbox_, MBM_FIND, 0, (LPARAM)"Subject 1");
        if (row < 0)
            break;
        found.push_back(row);
        EXPECT_EQ(Selected(), std::vector<int>{row});
    }
    // Row 0 ("Subject 1") holds the caret at the start: the walk begins after it.
    std::vector<int> expected;
    for (int row = 1; row < Rows(); ++row)
        if (Field(row, 3).find("Subject 1") != std::string::npos)
            expected.push_back(row);
    EXPECT_EQ(found, expected);
    // A search that finds nothing clears the selection as well as giving -1.
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(SendMessageA(mailbox_, MBM_FIND, 0, (LPARAM)"subject"), -1);  // case-sensitive
}

TEST_F(MailboxWindow, AFullFolderAndThreeHundredSelectedRowsStayInBounds)
{
    std::vector<IndexRecord> records;
    std::string s40(40, 'S'), s60(60, 'T');
    // The sender ends with the record's index, which lets a single row be found by its text later.
    // The other fields are long, so that every row is at or near the limit of a display string.
    for (int i = 0; i < kIndexNumberLimit; ++i)
        records.push_back(Record("r ", s40 + std::to_string(i), Date(i), "99999999999", s60));
    WriteIndex("QM_INBOX", records);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Rows(), kIndexNumberLimit);
    EXPECT_EQ(MailListGetItem(List(), Rows() - 1)->text[0], 'S');
    int numbers = 0;
    HWND list = List();  // each GetDlgItem is a round trip to the Wine server
    for (int row = 0; row < kIndexNumberLimit; ++row)
        numbers += MailListGetItem(list, row)->number == row + 1;
    // A few rows may land on their own record number by chance, so the test asks for fewer than a
    // tenth, not for none.
    EXPECT_LT(numbers, Rows() / 10);  // sorted by date, not in record order
    EXPECT_EQ(Field(Rows() - 1, 3), s60);
    EXPECT_EQ(ListFindNumber(List(), kIndexNumberLimit, 5) >= 0, true);

    // The index -1 addresses all rows and clears the selection the window made on opening. The
    // range that follows includes both ends: 100 to 399 is 300 rows.
    SendMessageA(List(), LB_SETSEL, FALSE, -1);
    SendMessageA(List(), LB_SELITEMRANGEEX, 100, 399);
    ASSERT_EQ((int)SendMessageA(List(), LB_GETSELCOUNT, 0, 0), 300);
    SetFocus(List());
    SetFocus(mailbox_);  // the focus comes and goes: every selected row repaints
    // A refill notes at most 64 selected rows to select again.
    MailFillListFromStrings(mailbox_, (STRLIST*)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_STRINGS),
                            (MailItemArray*)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_ITEMS), 0);
    std::vector<int> again = Selected();
    ASSERT_EQ(again.size(), (size_t)kListSelectionLimit);
    EXPECT_EQ(again.front(), 100);
    // Find leaves only the row it found selected.
    SendMessageA(List(), LB_SELITEMRANGEEX, 0, 299);
    // Find doesn't start over at the end, so the caret is set to the top; otherwise the wanted row
    // could lie before it.
    SendMessageA(List(), LB_SETCARETINDEX, 0, FALSE);
    // Find looks at the whole row text, not just the subject. The tab ties the digits to the end
    // of the sender field, so only one row matches.
    int row = (int)SendMessageA(mailbox_, MBM_FIND, 0, (LPARAM)"S32766\t");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Selected(), std::vector<int>{row});
}

// The server mailbox takes its rows from the listing in g_mail, not from an index file. A row's
// number is its line in that listing from 1, and deleted lines are left out but still counted.
TEST_F(MailboxWindow, TheServerMailboxShowsItsListingWithoutDeletedMessages)
{
    FillStore(5);
    ASSERT_NE(Open(), nullptr);
    g_mail.listing = new STRLIST{};
    ASSERT_TRUE(StrListInit(g_mail.listing, 0));
    const char* lines[] = {"n\tann@example.org\t01/01/24 10:00:00\t300\tFirst", "d\tgone@example.org\t01/01/24\t1\tGone",
                           "R\tbob@example.org\t12/31/99 10:00:00\t200\tSecond"};
    for (const char* line : lines)
        ASSERT_TRUE(StrListAppend(g_mail.listing, line));
    HWND tree = GetDlgItem(mailbox_, IDC_MAILBOX_TREE);
    ASSERT_TRUE(ServerAddNode(tree));
    OLNODE* root = OLGETROOT(tree);
    EXPECT_STREQ(OLGETFIRSTCHILD(tree, root)->text, "Server Mailbox");
    ASSERT_TRUE(MailSelectFolder(mailbox_, root, "Server Mailbox", 1));
    EXPECT_TRUE(ServerIsCurrent());
    // There is no message file behind the server's listing, so the name is empty while it is
    // shown.
    EXPECT_STREQ(g_mail.current.messageFile, "");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Field(0, 3), "Second");  // by date: 1999 first
    MailListItem* first = MailListGetItem(List(), 0);
    // "Second" is the third line of the listing, and the deleted line before it keeps number 2.
    EXPECT_EQ(first->number, 3);
    EXPECT_EQ(first->size, 200u);
    EXPECT_EQ(first->icon, MailIconForStatus('R'));
    // The search is by message number and gives the row: number 1 is "First", which the date order
    // puts in row 1.
    EXPECT_EQ(ListFindNumber(List(), 1, 1), 1);
    EXPECT_EQ(ListFindNumber(List(), 2, 0), -1);  // deleted on the server
    // The listing's rows are sorted again from their items.
    MailSortList(frame_, mailbox_, -4);
    EXPECT_EQ(Field(0, 3), "Second");
    EXPECT_EQ(Field(1, 3), "First");
    // Opening the inbox again leaves the listing alone.
    ASSERT_TRUE(MailSelectFolder(mailbox_, root, "Inbox", 1));
    // None of the five messages is deleted, as the first deleted one would be the tenth.
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(StrListCount(g_mail.listing), 3);
}

TEST_F(MailboxWindow, SortSettingsOutsideTheirRangeSortByDate)
{
    struct Case {
        const char* value;
        int order;
    } cases[] = {{"7", 2}, {"0", 2}, {"-5", 2}, {"", 2}, {"-4", -4}, {"3", 3}};
    for (const Case& c : cases) {
        IniKey sort("MAIL", "sort_by", c.value);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ((int)GetWindowLongPtrA(mailbox_, MAILBOX_WORD_SORT), c.order) << c.value;
        EXPECT_EQ(Checked(IDM_STATUSBAR), false) << c.value;  // 1303 + 0 is not a sort item
        Close();
        // The frame and its menu last through all the cases. The tick left by this one is removed
        // so that it can't be taken for the work of the next window.
        CheckMenuItem(GetMenu(frame_), IDM_SORTSENDER - 1 + std::abs(c.order), MF_BYCOMMAND | MF_UNCHECKED);
    }
}

// The caller's buffer supplies the text first shown and receives the new text only on OK. After
// Cancel it still holds "before".
TEST_F(MailboxWindow, TheFindDialogKeepsAtMost62Characters)
{
    struct Case {
        std::string typed;
        bool ok;
        std::string result;
    } cases[] = {{"invoice", true, "invoice"}, {std::string(70, 'x'), true, std::string(62, 'x')},
                 {"ignored", false, "before"}};
    for (const Case& c : cases) {
        std::string shown;
        // The call to MailFindDialog doesn't return until the dialog ends, so the answer has to be
        // set up beforehand and runs while the dialog is open.
        qortest::DialogAnswerer answer([&](HWND dialog) {
            char text[128];
            GetDlgItemTextA(dialog, IDC_FIND_TEXT, text, sizeof text);
            shown = text;
            // Typed as a person types: the edit's limit holds.
            HWND edit = GetDlgItem(dialog, IDC_FIND_TEXT);
            // Everything is selected first, so the first typed character replaces the old text
            // instead of adding to it.
            SendMessageA(edit, EM_SETSEL, 0, -1);
            for (char ch : c.typed)
                SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)ch, 0);
            // The button command is posted, not sent, so the dialog ends only after this function
            // has returned.
            PostMessageA(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
        });
        char text[kFindTextLimit + 1] = "before";
        EXPECT_EQ(MailFindDialog(frame_, text), c.ok ? 1 : 0);
        EXPECT_EQ(shown, "before");
        EXPECT_EQ(std::string(text), c.result);
    }
}

// ---- Images -------------------------------------------------------------------------------

COLORREF PixelAt(HBITMAP bitmap, int x, int yFromTop)
{
    BITMAP b;
    GetObjectA(bitmap, sizeof b, &b);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.bmWidth;
    // A negative height asks for the rows from the top down. At 32 bits a row needs no padding, so
    // a pixel's place is simply y * width + x.
    info.bmiHeader.biHeight = -b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels((size_t)b.bmWidth * b.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, (UINT)b.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    uint32_t p = pixels[(size_t)yFromTop * b.bmWidth + x];
    // The bitmap's pixels hold red in the high byte and blue in the low one, the reverse of a
    // COLORREF. RGB(10, 200, 30) is read as 0x0AC81E and has to be put together again.
    return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
}

TEST_F(MailboxWindow, FolderImagesTakeTheBackgroundColourAndAreRecolouredInPlace)
{
    for (int id : {9961, 9962, 9963, 9971, 9972, 9973, 10201, 10202}) {
        // The image comes back with its background already in the given colour, and the caller
        // must delete it.
        HBITMAP image = MailLoadImage(g_app.module, RGB(10, 200, 30), id);
        ASSERT_NE(image, nullptr) << id;
        BITMAP b;
        GetObjectA(image, sizeof b, &b);
        EXPECT_EQ(b.bmWidth, 20);
        EXPECT_EQ(b.bmHeight, 15);
        // The first pixel of the bits is the bottom-left one.
        EXPECT_EQ(PixelAt(image, 0, 14), RGB(10, 200, 30)) << id;
        // A point inside the picture is noted before recolouring. The same bitmap handle is then
        // changed in place, and only the background may differ.
        COLORREF inside = PixelAt(image, 10, 8);
        MailRecolourImage(g_app.module, RGB(250, 0, 250), image, id);
        EXPECT_EQ(PixelAt(image, 0, 14), RGB(250, 0, 250)) << id;
        EXPECT_EQ(PixelAt(image, 10, 8), inside) << id;  // the picture itself keeps its colours
        DeleteObject(image);
    }
    EXPECT_EQ(MailLoadImage(g_app.module, 0, 4242), nullptr);
    EXPECT_EQ(MailLoadImage(g_app.module, 0, 10200), nullptr);  // a 24-bit picture is not one of them
}

} // namespace
