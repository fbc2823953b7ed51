// The compose window in the browser started in this process: opened by a
// mailto: link, a newspost: address and Send Mail to the Developers; Send
// to aiosmtpd and to inn2, the guard against a second Send, the boxes, a
// dropped file and the layout.
#include "browsertest.h"
#include "compose.h"
#include "composeres.h"
#include "qorvdlres.h"

#include <shlobj.h>

#include <cstring>

namespace {

// The compose window of this thread with that caption, or null.
HWND ComposeWindow(const char* caption)
{
    // One LPARAM carries both the caption in and the handle out, because the callback is a plain
    // function pointer and so its lambda can capture nothing.
    struct Find {
        const char* caption;
        HWND found;
    } find{caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            Find* f = (Find*)data;
            // A longer title is cut to 63 characters, so a caption passed in must be shorter than
            // that to be told apart reliably.
            char text[64] = "";
            GetWindowTextA(window, text, sizeof text);
            if (std::strcmp(text, f->caption) == 0 && IsWindowVisible(window)) {
                f->found = window;
                // Returning FALSE ends the enumeration, so the first visible match wins; with no
                // match, found keeps its null.
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&find);
    return find.found;
}

std::string Field(HWND window, int id)
{
    // Holds up to 4095 characters; longer text is cut. A missing control also gives "", so an
    // empty result alone does not prove that the control exists.
    char text[4096] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

std::string SelectedType(HWND window)
{
    HWND list = GetDlgItem(window, IDC_COMPOSE_TYPE);
    int index = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT is given no buffer size, so the list's entries must stay under 64 bytes. With
    // nothing selected the index is -1 (CB_ERR) and the result is "".
    char text[64] = "";
    if (index >= 0)
        SendMessageA(list, CB_GETLBTEXT, index, (LPARAM)text);
    return text;
}

void Click(HWND window, int id)
{
    // Sent, not posted: the button's handler has run to its end when this returns, including the
    // sender and the feedback box. The tests rely on that and check results on the next line
    // without pumping messages.
    SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

// A drop of one file as the shell makes it.
void DropFile(HWND window, const std::string& path)
{
    // The two extra bytes are the path's NUL and the empty string that ends a DROPFILES list;
    // GMEM_ZEROINIT supplies the second one. A 10-character path thus takes the header plus 12
    // bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + path.size() + 2);
    DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
    // pFiles is the offset of the list from the start of the structure. fWide stays 0 from the
    // zeroed memory, which marks the path as ANSI.
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy((char*)drop + sizeof(DROPFILES), path.c_str(), path.size() + 1);
    GlobalUnlock(memory);
    // The memory is not freed here: by the WM_DROPFILES convention the receiver releases the
    // handle with DragFinish.
    SendMessageA(window, WM_DROPFILES, (WPARAM)memory, 0);
}

std::string ServerFile(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name;
}

// A fake sender that records its calls and, while it runs, presses Send and
// Cancel again as an impatient person would.
struct Sends {
    int calls = 0;
    // Must be set before Send is pressed, since recordingSender clicks in this window;
    // OpenWithSender does so once the window exists.
    HWND window = nullptr;
    int16_t result = 0;
    bool stillThereAfterCancel = false;
    std::string fields;
} g_sends;

int16_t recordingSender(LPCSTR host, LPCSTR from, LPCSTR recipient, LPCSTR subject, LPCSTR body, LPCSTR copyTo,
                        LPCSTR type, LPCSTR references, char* error)
{
    // Counted before the nested clicks, so a Send that got past the guard would show up as a
    // higher count.
    ++g_sends.calls;
    // The strings are copied because the tests read them after the call, when the window may be
    // gone. The host is reduced to present or absent, as the relay's address depends on the run,
    // and "dirty" at the end reveals an error buffer that did not arrive empty.
    g_sends.fields = std::string(from) + "|" + recipient + "|" + subject + "|" + body + "|" + copyTo + "|" + type +
                     "|" + references + "|" + (host && *host ? "host" : "no host") + "|" + (error[0] ? "dirty" : "");
    Click(g_sends.window, IDC_COMPOSE_SEND);
    Click(g_sends.window, IDC_COMPOSE_CANCEL);
    SendMessageA(g_sends.window, WM_CLOSE, 0, 0);
    // Has to be read here, while the send is still running: with result 0 the window closes soon
    // after the return, and a later check could not tell that from an early Cancel.
    g_sends.stillThereAfterCancel = IsWindow(g_sends.window) != FALSE;
    if (g_sends.result < 0)
        std::strcpy(error, "The relay said no.");
    return g_sends.result;
}

class Compose : public BrowserTest {
protected:
    // The article of the group's spool with that subject ("" when none).
    static std::string PostedArticle(const std::string& subject)
    {
        // The trailing backslash lets the same string serve as the start of the search pattern and
        // of each file's path.
        const std::string folder = ServerFile("news_inn\\inn\\spool\\articles\\qor\\misc\\");
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        std::string article;
        for (BOOL more = search != INVALID_HANDLE_VALUE; more && article.empty(); more = FindNextFileA(search, &found)) {
            std::string text = qortest::ReadFile(folder + found.cFileName);
            // This is a substring match, so "Composed 12" would also find "Composed 123". Callers
            // need a subject that is unique in the spool.
            if (text.find("Subject: " + subject) != std::string::npos)
                article = text;
        }
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        return article;
    }
    // The browser with a sender address and the aiosmtpd relay.
    bool StartMail(const std::string& email = "me@qor.test", const std::string& extra = "")
    {
        qortest::Server smtp = qortest::ServerAddress("smtp_aiosmtpd");
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns bool.
        EXPECT_FALSE(smtp.host.empty()) << "aiosmtpd is not running";
        return Start("", Ini("Main", "E-mail", email) + Ini("Services", "SMTP_Server", smtp.host) + extra);
    }
    // A mail-mode window made as the mailto: slot makes it, with our sender.
    HWND OpenWithSender(int mode, int16_t result)
    {
        // Clears the calls and fields of the case before. The result is set afterwards, as this
        // assignment would wipe it.
        g_sends = Sends{};
        g_sends.result = result;
        // On the heap because the dialog outlives this function; the tests go on with its window
        // handle only.
        auto* compose = new CComposeDlg(AfxGetMainWnd(), mode);
        compose->SetSender(recordingSender);
        compose->SetRecipient("desk@qor.test");
        compose->SetReferences("<ref@qor.test>");
        compose->CreateWindowed();
        // The two captions differ in case, "Qor" against "QOR", and ComposeWindow compares
        // exactly.
        g_sends.window = ComposeWindow(mode == COMPOSE_NEWS ? "Qor Vindel News" : "QOR Vindel Mail");
        return g_sends.window;
    }
};

TEST_F(Compose, MailtoLinkOpensItAndSendDeliversTheFieldsThenCloses)
{
    ASSERT_TRUE(StartMail());
    // Removes the mail of an earlier run, so that the file read below can only come from this
    // Send.
    DeleteFileA(ServerFile("smtp_aiosmtpd\\mail\\compose-desk@qor.test").c_str());
    Load("mailto:compose-desk@qor.test");
    HWND window = ComposeWindow("QOR Vindel Mail");
    ASSERT_TRUE(window);
    EXPECT_EQ(Field(window, IDC_COMPOSE_FROM), "me@qor.test");
    EXPECT_EQ(Field(window, IDC_COMPOSE_RECIPIENT), "compose-desk@qor.test");
    EXPECT_EQ(Field(window, IDC_COMPOSE_RECIPIENT_LABEL), "Recipient:");
    EXPECT_EQ(Field(window, IDC_COMPOSE_COPY_TO_LABEL), "CC:");
    EXPECT_EQ(SelectedType(window), "text/plain");
    SetDlgItemTextA(window, IDC_COMPOSE_SUBJECT, "Composed subject");
    SetDlgItemTextA(window, IDC_COMPOSE_COPY_TO, "copy@qor.test");
    // A line with a single dot ends the message in SMTP. Unless it is escaped on the way out,
    // "Last line" would be lost.
    SetDlgItemTextA(window, IDC_COMPOSE_BODY, "First line\r\n.\r\nLast line");
    Click(window, IDC_COMPOSE_SEND);

    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Mail sent!");
    EXPECT_EQ(boxes->boxes[0].caption, "Mail Feedback");
    EXPECT_FALSE(IsWindow(window));
    std::string mail = qortest::ReadFile(ServerFile("smtp_aiosmtpd\\mail\\compose-desk@qor.test"));
    // The file starts with the envelope, up to the first blank line. The CC address must appear
    // there as a second RCPT TO, not just as a header.
    EXPECT_EQ(mail.substr(0, mail.find("\r\n\r\n")),
              "MAIL FROM:<me@qor.test>\r\nRCPT TO:<compose-desk@qor.test>\r\nRCPT TO:<copy@qor.test>");
    // The leading line break ties each match to the start of a line, so the same words inside
    // another header do not count.
    for (const char* header : {"\r\nFrom: me@qor.test\r\n", "\r\nTo: compose-desk@qor.test\r\n",
                               "\r\nSubject: Composed subject\r\n",
                               "\r\nContent-type: text/plain\r\n", "\r\n\r\nFirst line\r\n.\r\nLast line"})
        EXPECT_NE(mail.find(header), std::string::npos) << header << " in\n" << mail;
}

TEST_F(Compose, SendMailToTheDevelopersUsesTheSupportAddressAndDefaultTitle)
{
    // The second key has no section header of its own: it belongs to [Mail] only because it
    // directly follows that section's text.
    ASSERT_TRUE(StartMail("me@qor.test", Ini("Mail", "Default Title", "About the browser") +
                                             "Support Address=help@qor.test\r\n"));
    frame->SendMessage(WM_COMMAND, ID_MAIL_DEVELOPERS);
    HWND window = ComposeWindow("QOR Vindel Mail");
    ASSERT_TRUE(window);
    EXPECT_EQ(Field(window, IDC_COMPOSE_RECIPIENT), "help@qor.test");
    EXPECT_EQ(Field(window, IDC_COMPOSE_SUBJECT), "About the browser");
    Click(window, IDC_COMPOSE_CANCEL);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(boxes->boxes.empty());
}

// Send runs the sender once however often it is pressed meanwhile, and
// Cancel or a close does nothing while it runs; afterwards result 0
// closes the window, a failure or a positive result leaves it for another try.
TEST_F(Compose, SendGuardsAndResults)
{
    ASSERT_TRUE(StartMail());
    // A case with result 240, the NNTP reply for an accepted article, shows that success alone
    // does not close the window; result 0 does.
    const struct {
        int mode;
        int16_t result;
        const char* text;
        const char* caption;
        bool stays;
    } cases[] = {
        {COMPOSE_MAIL, 0, "Mail sent!", "Mail Feedback", false},
        {COMPOSE_MAIL, -1, "The relay said no.", "Problem Sending Mail", true},
        {COMPOSE_NEWS, 240, "Successfully posted message.", "News Feedback", true},
        {COMPOSE_NEWS, -1, "The relay said no.", "Error posting news!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        boxes->boxes.clear();
        HWND window = OpenWithSender(c.mode, c.result);
        ASSERT_TRUE(window);
        SetDlgItemTextA(window, IDC_COMPOSE_SUBJECT, "Typed");
        SetDlgItemTextA(window, IDC_COMPOSE_BODY, "Body");
        Click(window, IDC_COMPOSE_SEND);
        EXPECT_EQ(g_sends.calls, 1);
        EXPECT_TRUE(g_sends.stillThereAfterCancel);
        // The empty field after Body is the copy-to box, and nothing after the last bar means that
        // the error buffer came in empty.
        EXPECT_EQ(g_sends.fields, "me@qor.test|desk@qor.test|Typed|Body||text/plain|<ref@qor.test>|host|");
        ASSERT_EQ(boxes->boxes.size(), 1u);
        // Only the start is compared, so the box may add more text after the expected words.
        EXPECT_EQ(boxes->boxes[0].text.substr(0, std::strlen(c.text)), c.text);
        EXPECT_EQ(boxes->boxes[0].caption, c.caption);
        // Compares handle values only, which still works for the mail case whose window is already
        // destroyed.
        EXPECT_EQ(boxes->boxes[0].owner, window);
        EXPECT_EQ(IsWindow(window) != FALSE, c.stays);
        if (!c.stays)
            continue;
        // The fields stay for correction and Send works again.
        EXPECT_EQ(Field(window, IDC_COMPOSE_SUBJECT), "Typed");
        Click(window, IDC_COMPOSE_SEND);
        EXPECT_EQ(g_sends.calls, 2);
        // Cancel works again now that no sender runs. It must also clear the window away, or the
        // next case's search by caption could find this one.
        Click(window, IDC_COMPOSE_CANCEL);
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(Compose, EmptySenderShowsTheErrorInBothModes)
{
    ASSERT_TRUE(StartMail(""));
    for (int mode : {COMPOSE_MAIL, COMPOSE_NEWS}) {
        boxes->boxes.clear();
        HWND window = OpenWithSender(mode, 0);
        ASSERT_TRUE(window);
        EXPECT_EQ(Field(window, IDC_COMPOSE_FROM), "");
        Click(window, IDC_COMPOSE_SEND);
        // The empty From field stops Send before the sender is reached, in mail mode as well as in
        // news mode.
        EXPECT_EQ(g_sends.calls, 0);
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, "Error posting news!");
        EXPECT_EQ(boxes->boxes[0].caption, "QOR Vindel");
        ASSERT_TRUE(IsWindow(window));
        // Typed into the window only; the setting stays empty, so Send has to read the field
        // afresh at each press.
        SetDlgItemTextA(window, IDC_COMPOSE_FROM, "late@qor.test");
        Click(window, IDC_COMPOSE_SEND);
        EXPECT_EQ(g_sends.calls, 1);
    }
}

TEST_F(Compose, NewsPostGoesToInnAndTheWindowStaysOpen)
{
    qortest::Server inn = qortest::ServerAddress("news_inn");
    ASSERT_FALSE(inn.host.empty()) << "inn2 is not running";
    ASSERT_TRUE(Start("", Ini("Main", "E-mail", "poster@qor.test") + Ini("Services", "NNTP_Server", inn.host)));
    Load("newspost:qor.misc");
    HWND window = ComposeWindow("Qor Vindel News");
    ASSERT_TRUE(window);
    EXPECT_EQ(Field(window, IDC_COMPOSE_RECIPIENT_LABEL), "Newsgroups:");
    EXPECT_EQ(Field(window, IDC_COMPOSE_COPY_TO_LABEL), "Keywords:");
    EXPECT_EQ(Field(window, IDC_COMPOSE_RECIPIENT), "qor.misc");
    // The tick count keeps PostedArticle from finding an article of an earlier run.
    const std::string subject = "Composed " + std::to_string(GetTickCount());
    SetDlgItemTextA(window, IDC_COMPOSE_SUBJECT, subject.c_str());
    SetDlgItemTextA(window, IDC_COMPOSE_BODY, "Posted from the compose window.");
    Click(window, IDC_COMPOSE_SEND);
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Successfully posted message.");
    EXPECT_EQ(boxes->boxes[0].caption, "News Feedback");
    EXPECT_TRUE(IsWindow(window));
    Click(window, IDC_COMPOSE_CANCEL);
    EXPECT_FALSE(IsWindow(window));
    // inn2 filed it in the group's spool.
    EXPECT_TRUE(qortest::PumpUntil([&] { return !PostedArticle(subject).empty(); }, 10000));
    // Read once more, because the wait above reports only whether the article turned up.
    std::string article = PostedArticle(subject);
    EXPECT_NE(article.find("Newsgroups: qor.misc"), std::string::npos) << article;
    EXPECT_NE(article.find("Posted from the compose window."), std::string::npos) << article;
}

TEST_F(Compose, DroppedFileFillsTheBodyOrLeavesItWithABox)
{
    ASSERT_TRUE(StartMail());
    HWND window = OpenWithSender(COMPOSE_MAIL, 0);
    ASSERT_TRUE(window);
    qortest::WriteFile(dir + "page.htm", "<P>Dropped page</P>");
    // The explicit length, 11 + 1 + 5 = 17, keeps the NUL and what follows it in the file; the
    // body is expected to end at that NUL.
    qortest::WriteFile(dir + "note.txt", std::string("Text before\0after", 17));
    qortest::WriteFile(dir + "picture.gif", "GIF89a");
    std::string big(20 << 20, '\0');
    // Each marked byte is 1: i is a multiple of 4096, so the low byte of i * 7 is 0. The first
    // byte is therefore not a NUL, and the rest is mostly zeros.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = (char)(i * 7 + 1);
    qortest::WriteFile(dir + "big.bin", big);
    const struct {
        std::string file;
        std::string type;
        std::string body;  // "" when the body stays
        bool box;
    } cases[] = {
        {"page.htm", "text/html", "<P>Dropped page</P>", false},
        {"note.txt", "text/plain", "Text before", false},
        {"picture.gif", "text/html", "GIF89a", false},
        {"missing.txt", "text/plain", "", true},
        {"big.bin", "text/plain", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes->boxes.clear();
        SetDlgItemTextA(window, IDC_COMPOSE_BODY, "Kept body");
        // Every case starts from the same entry and body, so what the case before left behind
        // cannot pass for this one's result.
        SendMessageA(GetDlgItem(window, IDC_COMPOSE_TYPE), CB_SETCURSEL, 1, 0);
        DropFile(window, dir + c.file);
        EXPECT_EQ(SelectedType(window), c.type);
        EXPECT_EQ(Field(window, IDC_COMPOSE_BODY), c.body.empty() ? "Kept body" : c.body);
        EXPECT_EQ(boxes->boxes.size(), c.box ? 1u : 0u);
        ASSERT_TRUE(IsWindow(window));
    }
    // The body sent is the one shown.
    SetDlgItemTextA(window, IDC_COMPOSE_BODY, "");
    DropFile(window, dir + "page.htm");
    Click(window, IDC_COMPOSE_SEND);
    // The window closes on result 0, so the check uses the sender's copy. The empty part between
    // the body and the type is the copy-to field.
    EXPECT_NE(g_sends.fields.find("|<P>Dropped page</P>||text/html|"), std::string::npos) << g_sends.fields;
}

TEST_F(Compose, ControlsFollowTheWindowSize)
{
    ASSERT_TRUE(StartMail());
    HWND window = OpenWithSender(COMPOSE_MAIL, 0);
    ASSERT_TRUE(window);
    auto clientRect = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(window, id), &r);
        // Converts the two corners from screen to client coordinates by treating the RECT as two
        // points.
        MapWindowPoints(nullptr, window, (POINT*)&r, 2);
        return r;
    };
    for (SIZE size : {SIZE{640, 480}, SIZE{420, 360}}) {
        // This sets the outer size. The expected positions come from the client area read next, so
        // they do not depend on the border or caption height.
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(window, &client);
        const int cx = client.right, cy = client.bottom;
        RECT send = clientRect(IDC_COMPOSE_SEND), cancel = clientRect(IDC_COMPOSE_CANCEL);
        RECT body = clientRect(IDC_COMPOSE_BODY), label = clientRect(IDC_COMPOSE_BODY_LABEL);
        // Two buttons share the width with three equal gaps. With cx = 400 and bw = 75, g is 250 /
        // 3 = 83, so Send starts at 83 and Cancel at 75 + 166 = 241; the rounding is left over on
        // the right.
        const int bw = send.right - send.left, bh = send.bottom - send.top, g = (cx - 2 * bw) / 3;
        EXPECT_EQ(send.left, g);
        EXPECT_EQ(send.top, cy - bh - 5);
        EXPECT_EQ(cancel.left, bw + 2 * g);
        EXPECT_EQ(body.left, 10);
        EXPECT_EQ(body.right - body.left, cx - 20);
        // Send's top is at cy - bh - 5, so the body ends 5 pixels above the buttons.
        EXPECT_EQ(body.bottom, cy - bh - 10);
        EXPECT_GE(body.top, label.bottom);
        // These boxes reach to 5 pixels from the right edge, while the body, 10 + cx - 20, stops
        // at 10.
        for (int id : {IDC_COMPOSE_FROM, IDC_COMPOSE_RECIPIENT, IDC_COMPOSE_SUBJECT, IDC_COMPOSE_COPY_TO,
                       IDC_COMPOSE_TYPE})
            EXPECT_EQ(clientRect(id).right, cx - 5) << id;
    }
}

} // namespace
