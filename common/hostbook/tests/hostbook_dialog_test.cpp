// The host book's dialogs tried as a new user would: the mouse and keys of
// the harness's display, the boxes answered through the funnel.
#include "hostbook.h"
#include "hostbookres.h"
#include "hostbook_support.h"
#include "colhead.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hbtest;

namespace {

#ifdef HOSTBOOK_BUILD_FTP
// Goes into the window captions the tests wait for, such as "Edit KXW Hosts" and "New KXW Host".
const std::string kWord = "KXW";
const char kBuild[] = "ftp";
#else
const std::string kWord = "Telnet";
// Part of the screenshot names, so that the pictures of the two builds do not overwrite each
// other.
const char kBuild[] = "telnet";
#endif
const std::string kSection = std::string(HOSTBOOK_APPLICATION) + "Hosts";

// Reads a string from the same module the dialogs use, so an expected box text follows the
// resources. The buffer starts empty: an id with no string gives "", and a text longer than 255
// characters is cut.
std::string moduleString(UINT id)
{
    char text[256] = "";
    LoadStringA(Resources(), id, text, sizeof text);
    return text;
}

// A control's rectangle in the dialog's client coordinates, which makes it comparable with other
// controls and with GetClientRect.
RECT clientRect(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // The two corners are mapped as two points; the null source window stands for the screen.
    MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    return r;
}

// IsWindowVisible looks at the parents too, so this is also false while the dialog itself is
// hidden.
bool shown(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

// Clicks a list row with the real pointer. The ASSERT macros need a void function and leave just
// this helper, so callers check the resulting selection or window themselves.
void clickRow(HWND list, int row, bool twice = false)
{
    RECT r;
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, row, (LPARAM)&r), LB_ERR);
    // 20 pixels in from the left edge and halfway down: a row from 16 to 32 is hit at y = 24. The
    // item rectangle is in client coordinates, while xdotool wants screen ones.
    POINT p = {r.left + 20, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                               (twice ? " click --repeat 2 --delay 80 1" : " click 1")),
              0);
}

// Reads entry n straight from the book, past the dialogs. The number returned is dropped; the
// entry starts zeroed, so its fields are not left uninitialised.
HostBookEntry stored(int n)
{
    HostBookEntry e{};
    HostBookGetEntry(nullptr, n, &e);
    return e;
}

// Puts an entry into the book before the dialog opens. The number it got is not reported, so tests
// on an empty book rely on the lowest free key being taken: 1, 2, 3.
void addStored(const char* name, const char* address, const char* description)
{
    HostBookEntry e = MakeEntry(name, address, description);
    int n;
    ASSERT_TRUE(HostBookAddEntry(nullptr, &e, &n));
}

// Gives each test an empty book and known defaults. The book is cleared before HostBookInit
// because Init counts the entries and stores the count. A test must close its dialog before
// TearDown, which ends the host book under it.
class HostBookDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        ClearBook();
#ifdef HOSTBOOK_BUILD_FTP
        // A null key deletes the whole section, so no other KXW setting left in the file can
        // influence the test.
        WritePrivateProfileStringA("KXW", nullptr, nullptr, QORWIN_INI);
        WritePrivateProfileStringA("KXW", "DefaultConnectUsername", "anon", QORWIN_INI);
        // No DefaultConnectPassword: the e-mail address stands in.
        WritePrivateProfileStringA("CONSOLE", "EmailAddress", "me@example.com", QORWIN_INI);
#endif
        ASSERT_TRUE(HostBookInit(HOSTBOOK_APPLICATION, GetModuleHandleA(nullptr), Resources()));
        // Starts each test with the pointer at the same place, whatever the last one did with it.
        qortest::Xdotool("mousemove 1000 750");
    }
    void TearDown() override
    {
        HostBookTerm();
        // Frees the two buffers behind HostBookScramble and HostBookUnscramble; pointers they
        // returned are dead from here on.
        HostBookFreeScrambled();
        ClearBook();
#ifdef HOSTBOOK_BUILD_FTP
        WritePrivateProfileStringA("KXW", nullptr, nullptr, QORWIN_INI);
        WritePrivateProfileStringA("CONSOLE", nullptr, nullptr, QORWIN_INI);
#endif
    }
    // For example "hostbook-ftp-new-host". The tests take an empty result as a failed screenshot.
    std::string shot(const std::string& what) { return qortest::Screenshot("hostbook-" + std::string(kBuild) + "-" + what); }
};

// One press of OK in the New dialog and what should follow. The steps share a single open dialog,
// so each starts from the texts the earlier ones left and types just what changes.
struct Step {
    // Field 0 relies on the step before: its refusal left the bad field focused with its text
    // selected, so typing replaces that text.
    std::vector<std::pair<int, std::string>> edits;  // field 0: what has the focus
    // Id of the expected box text. A zero means the dialog closes, and the loop ends there.
    UINT refused;                                    // 0: accepted
    const char* caption;
    int field;                                       // focused and selected afterwards
};

// Walks through one session of the list dialog: add a host, try to add a second with bad fields,
// rename it, edit and cancel, ask for help, close. Later parts depend on the rows "alpha" and
// "beta" made by the earlier ones.
TEST_F(HostBookDialogs, NewHostsAreCheckedAddedAndRenamedOnlyOntoFreeNames)
{
    // Takes the message boxes and help calls and answers a box with OK. It is set up before the
    // dialog runs so that none gets past it.
    Funnel funnel(IDOK);
    EditRun run;
    HWND hosts = WaitWindow("Edit " + kWord + " Hosts");
    ASSERT_TRUE(hosts);
    HWND list = GetDlgItem(hosts, IDC_HB_LIST);
    // With no row there is no selection, and both buttons need one.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hosts, IDC_HB_EDIT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hosts, IDC_HB_DELETE)));
    HWND header = GetDlgItem(hosts, IDC_HB_HEADER);
    EXPECT_EQ(SendMessageA(header, CHM_GETCOUNT, 0, 0), 3);
    char title[32];
    // The low word picks the column, counted from 0, and the high word gives the buffer size.
    SendMessageA(header, CHM_GETTEXT, MAKEWPARAM(2, sizeof title), (LPARAM)title);
    EXPECT_STREQ(title, "Description");
    EXPECT_EQ(SendMessageA(header, CHM_GETWIDTH, 1, 0), 128);

    // New, typing, OK: a row.
    Click(hosts, IDC_HB_NEW);
    HWND host = WaitWindow("New " + kWord + " Host");
    ASSERT_TRUE(host);
#ifdef HOSTBOOK_BUILD_FTP
    // The default from SetUp, filled in before anything is typed.
    EXPECT_EQ(ItemText(host, IDC_HB_USER), "anon");
    HWND combo = GetDlgItem(host, IDC_HB_HOSTTYPE);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 15);
    EXPECT_EQ(Text(combo), "Unix");
    EXPECT_FALSE(shown(host, IDC_HB_PORT) || shown(host, IDC_HB_PORT_LABEL));
    EXPECT_FALSE(shown(host, IDC_HB_PASSWORD) || shown(host, IDC_HB_PASSWORD_LABEL));
    EXPECT_TRUE(shown(host, IDC_HB_USER) && shown(host, IDC_HB_ACCOUNT) && shown(host, IDC_HB_HOSTTYPE));
    // Account and host type moved up into the password row's place.
    EXPECT_EQ(clientRect(host, IDC_HB_ACCOUNT).top, clientRect(host, IDC_HB_PASSWORD).top);
    // The dialog is shortened after its rows are hidden and moved: the group box must end below
    // the host type field, yet less than 20 pixels above the lower edge of the dialog.
    RECT group = clientRect(host, IDC_HB_GROUP), client;
    GetClientRect(host, &client);
    EXPECT_GT(group.bottom, clientRect(host, IDC_HB_HOSTTYPE).top + 12);
    EXPECT_LT(group.bottom, client.bottom);
    EXPECT_LT(client.bottom - group.bottom, 20);
#else
    EXPECT_EQ(ItemText(host, IDC_HB_PORT), "23");
    EXPECT_TRUE(shown(host, IDC_HB_PORT));
    for (int id : {IDC_HB_USER, IDC_HB_PASSWORD, IDC_HB_ACCOUNT, IDC_HB_HOSTTYPE, IDC_HB_HOSTTYPE_LABEL})
        EXPECT_FALSE(shown(host, id)) << id;
    RECT group = clientRect(host, IDC_HB_GROUP), client;
    GetClientRect(host, &client);
    // Here everything from the password row down is hidden, so the group box ends exactly where
    // that row would have started.
    EXPECT_EQ(group.bottom, clientRect(host, IDC_HB_PASSWORD).top);
    EXPECT_LT(client.bottom - group.bottom, 20);
#endif
    EXPECT_FALSE(shot("new-host").empty());
    TypeInto(host, IDC_HB_NAME, "alpha");
    TypeInto(host, IDC_HB_ADDRESS, "10.0.0.1");
    TypeInto(host, IDC_HB_DESCRIPTION, "First host");
    Click(host, IDOK);
    ASSERT_TRUE(WaitGone(host));
    // The row may come after the dialog has gone, so the list is polled instead of being read
    // once.
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).size() == 1; }));
    // A row's text is name, address and description joined by tabs.
    EXPECT_EQ(Rows(list)[0], "alpha\t10.0.0.1\tFirst host");
    EXPECT_EQ(Selected(list), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hosts, IDC_HB_EDIT)));
    HostBookEntry first = stored(1);
    EXPECT_STREQ(first.name, "alpha");
#ifdef HOSTBOOK_BUILD_FTP
    EXPECT_STREQ(first.user, "anon");
    EXPECT_STREQ(first.hostType, "Unix");
    // Scrambling the same password twice gives different texts, so the stored form cannot be
    // compared with a constant and is turned back first.
    LPCSTR password = HostBookUnscramble(first.password);
    ASSERT_TRUE(password);
    EXPECT_STREQ(password, "me@example.com");
#else
    EXPECT_STREQ(first.port, "23");
#endif
    EXPECT_TRUE(funnel.Boxes().empty());

    // Each bad field gives its box and keeps the dialog, the field selected.
    Click(hosts, IDC_HB_NEW);
    host = WaitWindow("New " + kWord + " Host");
    ASSERT_TRUE(host);
    Click(host, IDC_HB_HELP);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !funnel.Helps().empty(); }));
#ifdef HOSTBOOK_BUILD_FTP
    EXPECT_EQ(funnel.Helps().back().second, (ULONG_PTR)HELP_HB_NEW_HOST);
#else
    EXPECT_EQ(funnel.Helps().back().second, (ULONG_PTR)HELP_HB_TELNET);
#endif
    // The order matters. "alpha" collides with the row added above, and "beta" with "x.1y" shows
    // that the name now passes and the address is refused next. A comma in the address counts as a
    // bad address, while the other text fields have the comma message. In the Telnet build 32769
    // is refused and 32768 passes, which the following complaint about the description proves.
    const Step steps[] = {
        {{{IDC_HB_NAME, "a b"}}, IDS_HB_NAMEBLANK, "Invalid Name", IDC_HB_NAME},
        {{{0, "a,b"}}, IDS_HB_NAMECOMMA, "Invalid Name", IDC_HB_NAME},
        {{{0, ""}}, IDS_HB_NAMEEMPTY, "Invalid Name", IDC_HB_NAME},
        {{{0, "alpha"}}, IDS_HB_NAMEEXISTS, "Invalid Name", IDC_HB_NAME},
        {{{0, "beta"}, {IDC_HB_ADDRESS, "x.1y"}}, IDS_HB_BADADDRESS, "Invalid Address", IDC_HB_ADDRESS},
        {{{0, "1.2.3"}}, IDS_HB_BADADDRESS, "Invalid Address", IDC_HB_ADDRESS},
        {{{0, "256.1.1.1"}}, IDS_HB_BADADDRESS, "Invalid Address", IDC_HB_ADDRESS},
        {{{0, "a,b.c"}}, IDS_HB_BADADDRESS, "Invalid Address", IDC_HB_ADDRESS},
#ifdef HOSTBOOK_BUILD_FTP
        {{{0, "beta.example"}, {IDC_HB_DESCRIPTION, "one, two"}}, IDS_HB_FIELDCOMMA, "Invalid Description",
         IDC_HB_DESCRIPTION},
        {{{0, "Second host"}, {IDC_HB_USER, "u,v"}}, IDS_HB_FIELDCOMMA, "Invalid User Name", IDC_HB_USER},
        {{{0, "me"}, {IDC_HB_ACCOUNT, "x,y"}}, IDS_HB_FIELDCOMMA, "Invalid Account", IDC_HB_ACCOUNT},
        {{{0, "acct"}}, 0, nullptr, 0},
#else
        {{{0, "beta.example"}, {IDC_HB_PORT, "32769"}}, IDS_HB_BADPORT, "Invalid Port", IDC_HB_PORT},
        {{{0, "40000"}}, IDS_HB_BADPORT, "Invalid Port", IDC_HB_PORT},
        {{{0, "32768"}, {IDC_HB_DESCRIPTION, "one, two"}}, IDS_HB_FIELDCOMMA, "Invalid Description",
         IDC_HB_DESCRIPTION},
        {{{0, "Second host"}}, 0, nullptr, 0},
#endif
    };
    int n = 0;
    for (const Step& step : steps) {
        // The increment happens here, so the trace shows the step from 0 while n is already one
        // higher in the rest of the body.
        SCOPED_TRACE("step " + std::to_string(n++));
        for (auto& [field, text] : step.edits) {
            if (field)
                TypeInto(host, field, text);
            else
                Type(text);
        }
        // Counted before the click: Boxes().back() may still be the box of the previous step, and
        // a higher count alone shows that a new one has come.
        size_t boxes = funnel.BoxCount();
        Click(host, IDOK);
        if (!step.refused) {
            ASSERT_TRUE(WaitGone(host));
            // The dialog is destroyed, so a further step would type into a dead window handle.
            break;
        }
        ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.BoxCount() > boxes; }, 3000));
        Shown box = funnel.Boxes().back();
        EXPECT_EQ(box.text, moduleString(step.refused));
        EXPECT_EQ(box.caption, step.caption);
        // The mask leaves out the button bits; just the icon is compared.
        EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
        ASSERT_TRUE(IsWindow(host));
        HWND field = GetDlgItem(host, step.field);
        // The focus moves after the box is answered, so it is waited for.
        EXPECT_TRUE(qortest::PumpUntil([&] { return Focus(host) == field; }, 2000));
        DWORD from = 0, to = 0;
        SendMessageA(field, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, Text(field).size());
        // n is 1 during the first step, so one picture is taken, of the refused "a b".
        if (n == 1) {
            EXPECT_FALSE(shot("refused-name").empty());
        }
    }
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).size() == 2; }));
    EXPECT_EQ(Rows(list)[1], "beta\tbeta.example\tSecond host");
    HostBookEntry second = stored(2);
#ifdef HOSTBOOK_BUILD_FTP
    EXPECT_STREQ(second.user, "me");
    EXPECT_STREQ(second.account, "acct");
    EXPECT_STREQ(second.hostType, "Unix");
#else
    EXPECT_STREQ(second.port, "32768");
#endif

    // Renaming onto another entry is refused; keeping the name is not checked.
    clickRow(list, 1);
    // Edit works on the selected row, so the click must have taken effect before the button is
    // pressed.
    ASSERT_TRUE(qortest::PumpUntil([&] { return Selected(list) == 1; }));
    Click(hosts, IDC_HB_EDIT);
    // The caption of an existing host carries its name in quotes.
    host = WaitWindow("'beta'");
    ASSERT_TRUE(host);
#ifndef HOSTBOOK_BUILD_FTP
    EXPECT_EQ(ItemText(host, IDC_HB_PORT), "32768");
#else
    Click(host, IDC_HB_HELP);
    ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.Helps().back().second == HELP_HB_EXISTING_HOST; }));
#endif
    TypeInto(host, IDC_HB_NAME, "alpha");
    size_t boxes = funnel.BoxCount();
    Click(host, IDOK);
    ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.BoxCount() > boxes; }, 3000));
    EXPECT_EQ(funnel.Boxes().back().text, moduleString(IDS_HB_NAMEEXISTS));
    // No field is named, since the refusal left the name selected. Typing "beta" restores the
    // entry's own name, which must pass although the book holds it.
    Type("beta");
    TypeInto(host, IDC_HB_DESCRIPTION, "Renamed not");
    Click(host, IDOK);
    ASSERT_TRUE(WaitGone(host));
    // The row count is 2 before and after, so the new text is what tells that the row has been
    // replaced.
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).size() == 2 && Rows(list)[1].find("Renamed") != std::string::npos; }));
    EXPECT_EQ(Selected(list), 1);
    EXPECT_STREQ(stored(2).description, "Renamed not");
#ifdef HOSTBOOK_BUILD_FTP
    // Compared as stored text: scrambling the same password again would give another text and fail
    // here.
    EXPECT_STREQ(stored(2).password, second.password);  // the dialog leaves the password alone
#endif

    // A double click edits; Cancel changes nothing.
    clickRow(list, 0, true);
    // The double click alone must open the dialog; no Edit button is pressed.
    host = WaitWindow("'alpha'");
    ASSERT_TRUE(host);
    TypeInto(host, IDC_HB_DESCRIPTION, "Not kept");
    Click(host, IDCANCEL);
    ASSERT_TRUE(WaitGone(host));
    EXPECT_STREQ(stored(1).description, "First host");

    Click(hosts, IDC_HB_HELP);
#ifdef HOSTBOOK_BUILD_FTP
    ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.Helps().back().second == HELP_HB_EDIT_HOSTS; }));
    std::string file = funnel.Helps().back().first;
    EXPECT_EQ(file.substr(file.size() - 4), ".HLP");
#else
    // Both help calls of this build give the same context, so the second is recognised by the
    // number of calls. The FTP build can wait for a changed context instead.
    ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.Helps().size() >= 2; }));
    EXPECT_EQ(funnel.Helps().back().first, "qortel.hlp");
    EXPECT_EQ(funnel.Helps().back().second, (ULONG_PTR)HELP_HB_TELNET);
#endif
    Click(hosts, IDC_HB_CLOSE);
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.Result(), 1);
}

// Starts with rows a, b, c under the keys 1, 2, 3 and deletes b, then c, then a, checking the
// selection after the first two and the disabled buttons once the list is empty.
TEST_F(HostBookDialogs, DeleteAsksAndSelectsTheRowNowInItsPlace)
{
    addStored("a", "1.1.1.1", "one");
    addStored("b", "2.2.2.2", "two");
    addStored("c", "3.3.3.3", "three");
    Funnel funnel(IDNO);
    EditRun run;
    HWND hosts = WaitWindow("Edit " + kWord + " Hosts");
    ASSERT_TRUE(hosts);
    HWND list = GetDlgItem(hosts, IDC_HB_LIST);
    ASSERT_EQ(Rows(list).size(), 3u);
    clickRow(list, 1);
    // Delete is disabled until a row is selected, and a click before that would be lost.
    ASSERT_TRUE(qortest::PumpUntil([&] { return IsWindowEnabled(GetDlgItem(hosts, IDC_HB_DELETE)) != FALSE; }));

    Click(hosts, IDC_HB_DELETE);  // answered No
    ASSERT_TRUE(qortest::PumpUntil([&] { return funnel.BoxCount() == 1; }));
    Shown box = funnel.Boxes()[0];
    EXPECT_EQ(box.text, "Are you sure you want to delete host 'b'?");
    EXPECT_EQ(box.caption, "Delete Host");
    // The whole type is compared, so the box must offer Yes and No with no further flags, such as
    // another default button.
    EXPECT_EQ(box.type, (UINT)(MB_YESNO | MB_ICONEXCLAMATION));
    // After No, both the list and the stored book must be unchanged.
    EXPECT_EQ(Rows(list).size(), 3u);
    EXPECT_STREQ(stored(2).name, "b");

    // Changes the answer for the boxes still to come while the dialog keeps running.
    funnel.answer = IDYES;
    Click(hosts, IDC_HB_DELETE);
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).size() == 2; }));
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"a\t1.1.1.1\tone", "c\t3.3.3.3\tthree"}));
    EXPECT_EQ(Selected(list), 1);  // c took b's place
    // Key 2 stays empty: c moves up in the list but keeps its own key, as the book does not
    // renumber entries.
    EXPECT_EQ(HostBookGetEntry(nullptr, 2, nullptr), 0);
    char count[8];
    // Read from the file itself, to see that the lowered count has been written and is not just
    // held in memory.
    GetPrivateProfileStringA(kSection.c_str(), "NoOfEntrys", "", count, sizeof count, QORWIN_INI);
    EXPECT_STREQ(count, "2");

    Click(hosts, IDC_HB_DELETE);  // the last row: the one before it is selected
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).size() == 1; }));
    // Row 1 was the last, so nothing moves into its place and the selection steps back to row 0.
    EXPECT_EQ(Selected(list), 0);
    EXPECT_EQ(funnel.Boxes().back().text, "Are you sure you want to delete host 'c'?");
    Click(hosts, IDC_HB_DELETE);
    ASSERT_TRUE(qortest::PumpUntil([&] { return Rows(list).empty(); }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hosts, IDC_HB_DELETE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hosts, IDC_HB_EDIT)));
    // Escape ends the dialog with the same result as Close.
    Key("Escape");
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.Result(), 1);
}

// Counts the pixels of exactly this colour in a part of the screen, right and bottom excluded.
// Blended edge pixels of smoothed letters do not count, so callers test for "more than 10" or for
// none, not for an exact number.
int textPixels(HDC screen, int left, int right, int top, int bottom, COLORREF colour)
{
    int n = 0;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y)
            n += GetPixel(screen, x, y) == colour;
    return n;
}

// Rows are drawn in the header's columns, a long text cut with three dots;
// dragging a header border draws them again in the new widths.
TEST_F(HostBookDialogs, RowsFollowTheHeaderColumns)
{
    // 32 characters is the longest name an entry holds, and W is a wide letter, so the text is
    // sure to overrun the 128 pixel column.
    std::string wide(32, 'W');
    addStored("alpha", "10.0.0.1", "First");
    addStored(wide.c_str(), "10.0.0.2", "Second");
    EditRun run;
    HWND hosts = WaitWindow("Edit " + kWord + " Hosts");
    ASSERT_TRUE(hosts);
    HWND list = GetDlgItem(hosts, IDC_HB_LIST), header = GetDlgItem(hosts, IDC_HB_HEADER);
    ASSERT_EQ(Rows(list).size(), 2u);
    // Has the list paint now, before pixels are read.
    UpdateWindow(list);
    RECT row0, row1;
    SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&row0);
    SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&row1);
    POINT origin = {0, 0};
    ClientToScreen(list, &origin);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    HDC screen = GetDC(nullptr);
    // Turns x positions within the list into screen positions and counts text pixels in one row.
    // The first and last pixel lines of the row are left out.
    auto band = [&](const RECT& row, int from, int to) {
        return textPixels(screen, origin.x + from, origin.x + to, origin.y + row.top + 1, origin.y + row.bottom - 1,
                          text);
    };
    // The address column starts at 128: its text from 132.
    EXPECT_TRUE(qortest::PumpUntil([&] { return band(row0, 132, 180) > 10; }, 3000));
    // "alpha" is short and ends well before 100, so text found here would have strayed out of its
    // column.
    EXPECT_EQ(band(row0, 100, 128), 0);

    // The wide name is cut to fit 124 - 9 pixels, then three dots 3 pixels apart.
    HFONT font = (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
    // A fresh device context has the system font, so the list's font is selected to measure what
    // the list draws. The old font goes back before the context is released.
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, font);
    int fit = 0;
    SIZE size;
    // The column is 128 wide and its text starts at 4, which leaves 124; three dots at 3 pixels
    // each take 9 of them. fit becomes the number of letters that go into 115 pixels.
    GetTextExtentExPointA(dc, wide.c_str(), (int)wide.size(), 124 - 9, &fit, nullptr, &size);
    // Measures those letters alone, as the size from the call before is that of the whole text.
    GetTextExtentPoint32A(dc, wide.c_str(), fit, &size);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    ASSERT_GT(fit, 0);
    // x is the end of the cut text, after the indent of 4; y is the baseline, the row's top plus
    // the ascent of the font.
    int x = origin.x + 4 + size.cx, y = origin.y + row1.top + tm.tmAscent;
    for (int dot : {3, 6, 9}) {
        EXPECT_EQ(GetPixel(screen, x + dot, y), text) << dot;
        // The pixel beside each dot must be free, so a dot is one pixel wide and a continued
        // letter or line would not pass.
        EXPECT_NE(GetPixel(screen, x + dot + 1, y), text) << dot;
    }
    // The last dot is at 9, so from 10 to the column's end nothing may be drawn.
    EXPECT_EQ(band(row1, 4 + size.cx + 10, 128), 0);
    EXPECT_FALSE(shot("columns-before").empty());

    // Drag the border between Name and Address 60 pixels to the right.
    POINT border = {128, 5};
    ClientToScreen(header, &border);
    std::string y0 = std::to_string(border.y);
    // The button stays down over two moves, so the header sees a drag and not a single jump.
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(border.x) + " " + y0 + " mousedown 1 mousemove " +
                               std::to_string(border.x + 30) + " " + y0 + " mousemove " +
                               std::to_string(border.x + 60) + " " + y0 + " mouseup 1"),
              0);
    // 128 + 60 = 188.
    ASSERT_TRUE(qortest::PumpUntil([&] { return SendMessageA(header, CHM_GETWIDTH, 0, 0) == 188; }, 3000));
    // The address now starts at 188 + 4 = 192. Its old place from 132 must be blank, which shows
    // that the row was erased and drawn again.
    EXPECT_TRUE(qortest::PumpUntil([&] { return band(row0, 132, 180) == 0 && band(row0, 192, 240) > 10; }, 3000));
    EXPECT_FALSE(shot("columns-after").empty());
    ReleaseDC(nullptr, screen);
    Click(hosts, IDC_HB_CLOSE);
    ASSERT_TRUE(run.Wait());
}

// The rows go into the list in the order the list itself keeps, so that
// rows it sorts in later land where they belong.
TEST_F(HostBookDialogs, RowsAreInTheListsOwnOrder)
{
    // No two of them are equal but for case: the list keeps such rows in no
    // particular order.
    const char* names[] = {"b-2", "B1", "a_b", "alpha", "Alpha2", "zeta", "10host", "\xc4" "rger", "co-op",
                           "coop", "\xe9" "clair", "eclair2", "_x", "a'b", "Zulu", "b2"};
    // A plain sorting list box serves as the model. It has no WS_VISIBLE and is not shown; its
    // order is the one the dialog's rows must match.
    HWND sorted = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    for (const char* name : names) {
        addStored(name, "10.0.0.1", "");
        // The whole row text is added, not the bare name, because the tab after the name takes
        // part in the comparison. The empty description leaves the tab at the end.
        SendMessageA(sorted, LB_ADDSTRING, 0, (LPARAM)(std::string(name) + "\t10.0.0.1\t").c_str());
    }
    EditRun run;
    HWND hosts = WaitWindow("Edit " + kWord + " Hosts");
    ASSERT_TRUE(hosts);
    HWND list = GetDlgItem(hosts, IDC_HB_LIST);
    std::vector<std::string> rows = Rows(list);
    EXPECT_EQ(rows, Rows(sorted));
    // Each row still carries its own entry number.
    for (size_t i = 0; i < rows.size(); ++i) {
        // The item data holds the entry number. Rows are sorted while keys follow the order of
        // adding, so a number attached to the wrong row would make Edit and Delete act on another
        // host.
        int n = (int)SendMessageA(list, LB_GETITEMDATA, i, 0);
        EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), stored(n).name);
    }
    DestroyWindow(sorted);
    // Posted, not sent, so the call returns without waiting for the dialog to end.
    PostMessageA(hosts, WM_COMMAND, IDC_HB_CLOSE, 0);
    ASSERT_TRUE(run.Wait());
}

// SetUp has already started the host book, so it is ended and started again with a module that
// holds neither dialog template. Init still succeeds; the lack shows when a dialog is asked for.
TEST_F(HostBookDialogs, WithoutItsTemplatesTheDialogDoesNotRun)
{
    HostBookTerm();
    ASSERT_TRUE(HostBookInit(HOSTBOOK_APPLICATION, GetModuleHandleA(nullptr), GetModuleHandleA("kernel32.dll")));
    // 0 tells this apart from a dialog that ran and was closed, which gives 1.
    EXPECT_EQ(HostBookEdit(nullptr, nullptr), 0);
    HostBookEntry e{};
    EXPECT_FALSE(HostBookEditHost(nullptr, nullptr, &e));
}

} // namespace
