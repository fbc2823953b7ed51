// The settings dialogs in the browser program started in this process from
// its one wiring: Configuration from the frame's command, Fonts, the
// External Viewer Configuration and Proxy Servers, answered as a person
// fills them in; the settings file read back, a viewer of our own run by
// the next load of its type, and the next load sent through tinyproxy.
#include "browsertest.h"
#include "afxdlgs.h"
#include "configdlg.h"
#include "dialogres.h"
#include "dialogs.h"
#include "doccache.h"
#include "fontsdlg.h"
#include "funnel.h"
#include "options.h"
#include "proxy.h"
#include "proxydlg.h"
#include "qorvdlres.h"
#include "settingsres.h"
#include "style.h"
#include "viewcmds.h"
#include "viewersdlg.h"

#include <functional>
#include <map>
#include <set>

namespace {

// Replaces the control's whole text in one call, so whatever the dialog had filled in is gone; no
// key strokes are imitated.
void Type(HWND dialog, int id, const std::string& text)
{
    ::SetDlgItemTextA(dialog, id, text.c_str());
}

// Posted, not sent: the call returns at once and the dialog acts on the press after the running
// handler has returned. Several presses are handled in the order they were made, so a handler puts
// the closing one last. A press made before a Click that opens another dialog could be taken by
// that dialog's message loop.
void Press(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}

// A button clicked at once: what it opens has ended when this returns.
void Click(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}

// CheckDlgButton changes the mark without sending the dialog a WM_COMMAND, so the dialog learns of
// it when it reads the box, for instance on OK.
void Tick(HWND dialog, int id, bool on)
{
    ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// CB_SETCURSEL does not send CBN_SELCHANGE by itself, so the notice is sent by hand. Because it is
// sent and not posted, the dialog has filled its other fields for the new choice by the time this
// returns, and Text can read them.
void Choose(HWND dialog, int combo, int index)
{
    ::SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, index, 0);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), (LPARAM)::GetDlgItem(dialog, combo));
}

// After a dialog opened from another one: that one's button, pressed
// once this dialog has ended (its own presses are ahead in the queue).
void PressOwner(HWND dialog, int id)
{
    // The owner is the window that was active as parent when the dialog opened: another dialog, or
    // the frame when the test opened it directly.
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    char name[16] = "";
    ::GetClassNameA(owner, name, sizeof name);
    // "#32770" is the window class of standard dialog boxes. With no owner, or one of another
    // class such as the frame, nothing is pressed, so a stray IDCANCEL never reaches a window that
    // is not a dialog.
    if (owner && lstrcmpA(name, "#32770") == 0)
        Press(owner, id);
}

std::string Text(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    // One character more than the text, because GetWindowTextA also writes a terminating zero. An
    // empty field gives a buffer of one.
    std::string text((size_t)::GetWindowTextLengthA(control) + 1, '\0');
    // The count returned leaves out the zero, so the resize cuts it off; it also corrects the
    // length when GetWindowTextLengthA reported more than there was.
    text.resize((size_t)::GetWindowTextA(control, text.data(), (int)text.size()));
    return text;
}

std::string Caption(HWND window)
{
    // Captions longer than 255 characters would be cut, which is ample for the dialog names the
    // handlers are looked up by.
    char text[256] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// Every key of a settings file: "section|key" (lower case) to its value.
std::map<std::string, std::string> Keys(const std::string& path)
{
    // Reads the file as text and not through the profile functions, so that keys can be listed
    // without knowing their names. Under [Viewers], the line TYPE0=image/x-paint becomes
    // "viewers|type0" with the value "image/x-paint".
    std::map<std::string, std::string> keys;
    std::string data = qortest::ReadFile(path), section;
    size_t at = 0;
    while (at < data.size()) {
        size_t end = data.find('\n', at);
        // The last line may lack its line feed; then the rest of the data is taken and the
        // position moves to the end, which stops the loop.
        std::string line = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? data.size() : end + 1;
        // Files are written with CR LF; a CR left here would end up in the values and make
        // comparisons fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line[0] == '[') {
            // For "[Main]" the bracket is found at 5, so four characters from 1 are taken: "Main".
            // Keys before the first header get an empty section name.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = section + "|" + line.substr(0, equals);
        // Profile names are matched without regard to case, so a key rewritten in other capitals
        // must count as the same key. The value keeps its case.
        for (char& c : key)
            c = (char)std::tolower((unsigned char)c);
        // The line is split at its first equals sign, so a value may hold more of them. When a key
        // occurs twice in a section, emplace keeps the first.
        keys.emplace(key, line.substr(equals + 1));
    }
    return keys;
}

// The keys whose values differ between two readings (new ones included).
std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after)
{
    std::set<std::string> changed;
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        // A key counts as changed when it is new or its value differs; one written again with the
        // same value does not.
        if (old == before.end() || old->second != value)
            changed.insert(key);
    }
    // The second pass finds keys that disappeared. The added " (gone)" keeps such a name from
    // matching a list of permitted keys, so losing even a listed key is reported.
    for (const auto& [key, value] : before)
        if (!after.count(key))
            changed.insert(key + " (gone)");
    return changed;
}

// Answers each dialog by its caption; a dialog no one expects is cancelled.
struct Answers {
    // Handlers by exact caption. A running handler may set the entry for another caption, since a
    // map insert leaves the other entries in place; replacing its own entry would destroy the
    // function being run.
    std::map<std::string, std::function<void(HWND)>> by;
    std::vector<std::string> seen;
    // Declared last, so the map and the list exist before the first dialog can be answered and
    // outlive the answerer. It holds this object's address, so an Answers must stay where it was
    // made.
    qortest::DialogAnswerer answerer{[this](HWND dialog) {
        std::string caption = Caption(dialog);
        // Noted before the handler runs, so a dialog opened from within a handler is listed after
        // the one that opened it.
        seen.push_back(caption);
        auto handler = by.find(caption);
        if (handler != by.end())
            handler->second(dialog);
        else
            Press(dialog, IDCANCEL);
    }};
};

// The common dialogs answered in this process.
struct CommonDialogs {
    std::function<BOOL(AfxCommonDialogKind, void*)> answer;
    static BOOL Run(void* context, AfxCommonDialogKind kind, void* data)
    {
        auto* self = (CommonDialogs*)context;
        // An empty function answers FALSE, which is how the common dialogs report that the user
        // cancelled.
        return self->answer ? self->answer(kind, data) : FALSE;
    }
    explicit CommonDialogs(std::function<BOOL(AfxCommonDialogKind, void*)> a) : answer(std::move(a))
    {
        // The hook keeps a plain pointer to this object, so it has to stay alive and in place for
        // as long as a common dialog may be opened.
        AfxSetCommonDialogProc(Run, this);
    }
    // Taken out again at the end of the scope, or a later common dialog would call into a
    // destroyed object.
    ~CommonDialogs() { AfxSetCommonDialogProc(nullptr, nullptr); }
};

// The help contexts the funnel is asked to open.
struct HelpCalls {
    // One entry for each help request, in the order made, so a test can compare the whole list.
    std::vector<ULONG_PTR> contexts;
    static BOOL Record(void* context, HWND, LPCSTR, UINT, ULONG_PTR data)
    {
        ((HelpCalls*)context)->contexts.push_back(data);
        return TRUE;
    }
    HelpCalls() { Funnel_SetHelpProc(Record, this); }
    ~HelpCalls() { Funnel_SetHelpProc(nullptr, nullptr); }
};

class Settings : public BrowserTest {
protected:
    // Sent, so a modal dialog opened by the command has run and closed before this returns. The
    // handlers must therefore be set up first, and the checks can follow directly.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
    std::string Value(const char* section, const char* key)
    {
        // Large enough for the type names and viewer lines of just over 2000 characters used
        // below; a shorter buffer would cut them.
        char text[4096] = "";
        // The default "(none)" comes back for a missing key, while a key present with no value
        // gives "". Several checks below depend on that difference.
        GetPrivateProfileStringA(section, key, "(none)", text, sizeof text, settings.c_str());
        return text;
    }
    // A document count of 10, put in front of the settings by the tests that do not use memory
    // mode. The dialog then shows "10" and the cache limit starts at 10.
    const std::string cached = Ini("Document Caching", "Number", "10");
};

TEST(SettingsParts, NumberFieldsRedrawTimesAndViewerLines)
{
    // Each text goes through both readers. Negative, empty and non-numeric texts give 0 in both,
    // and fractions are cut for counts but kept for times: "2.75" is 2 and 2750 ms. "1e40" reaches
    // the limit as a count but is no time at all. "99999" seconds would be 99999000 ms and is held
    // at 10000000.
    struct {
        const char* text;
        uint32_t number;  // at most 32767
        int32_t redrawMs;
    } numbers[] = {{"12", 12, 12000},        {"-5", 0, 0},       {"abc", 0, 0},          {"", 0, 0},
                   {"1e40", 32767, 0},       {"99999", 32767, 10000000}, {"100", 100, 100000},
                   {"2.75", 2, 2750},        {" 7 ", 7, 7000},   {"-3", 0, 0},           {"nan", 0, 0}};
    for (const auto& n : numbers) {
        EXPECT_EQ(Config_readNumber(n.text, 32767), n.number) << n.text;
        EXPECT_EQ(Config_redrawMs(n.text), n.redrawMs) << n.text;
    }
    EXPECT_EQ(Config_redrawText(1500), "1.5");
    EXPECT_EQ(Config_redrawText(10000000), "10000.0");
    // The view reads the kept text with the same bound.
    std::string ini = qortest::FreshDir("settings_redraw") + "r.ini";
    qortest::WriteFile(ini, Ini("Main", "Redraw Time", "99999"));
    EXPECT_EQ(View_readRedrawTime(ini.c_str()), 10000000);

    EXPECT_EQ(Config_cacheText(DOCCACHE_COUNT, 10), "10");
    // The cache limit is held in bytes and shown in kilobytes: 2048 * 1024 bytes appear as "2048".
    EXPECT_EQ(Config_cacheText(DOCCACHE_MEMORY, 2048u * 1024), "2048");
    // Three gigabytes are 3221225472 bytes, beyond a signed 32-bit number, so this fails if the
    // limit is ever treated as signed. Divided by 1024 it is 3145728.
    EXPECT_EQ(Config_cacheText(DOCCACHE_MEMORY, 3u * 1024 * 1024 * 1024), "3145728");
    EXPECT_EQ(Config_colorText(RGB(200, 0, 100)), "200,0,100");

    // The dialog shows the command up to the " %s", so "VIEW.EXE -x %s -y" appears as "VIEW.EXE
    // -x". A line that is nothing but "%s" has no command before it and stays whole.
    struct {
        const char* line;
        const char* shown;
    } lines[] = {{"C:\\WIN\\PBRUSH.EXE %s", "C:\\WIN\\PBRUSH.EXE"}, {"C:\\PLAY.EXE", "C:\\PLAY.EXE"},
                 {"%s", "%s"}, {"VIEW.EXE -x %s -y", "VIEW.EXE -x"}, {"", ""}};
    for (const auto& l : lines)
        EXPECT_EQ(Viewers_shownCommand(l.line), l.shown) << l.line;

    const std::vector<std::string> types = {"image/gif", "audio/x-wav"};
    // Type names are keys in the Viewers section themselves, so they must not clash with telnet,
    // tn3270 or the numbered TYPE keys, in any case. TYPE without digits after it is free.
    // "IMAGE/GIF" repeats a listed type, and "a=b" or "[x]" would be read as something else in a
    // settings file.
    struct {
        const char* name;
        bool accepted;
    } names[] = {{"video/mpeg", true}, {"IMAGE/GIF", false}, {"", false},      {"Telnet", false},
                 {"tn3270", false},    {"type7", false},     {"TYPE", true},   {"TYPEx", true},
                 {"a=b", false},       {"[x]", false}};
    for (const auto& n : names)
        EXPECT_EQ(Viewers_acceptableName(n.name, types), n.accepted) << n.name;

    LOGFONTA font = {};
    font.lfHeight = 20;
    font.lfWidth = -13;
    // The factor is in tenths: 20 * 11 / 10 = 22, then 24.2 is cut to 24. Going down again by 9
    // gives 21.6, cut to 21, so enlarging and reducing do not cancel out.
    Fonts_scale(font, 11);
    EXPECT_EQ(font.lfHeight, 22);
    Fonts_scale(font, 11);
    EXPECT_EQ(font.lfHeight, 24);
    EXPECT_EQ(font.lfWidth, -15);  // -14.3, then -15.4: cut towards zero
    Fonts_scale(font, 9);
    EXPECT_EQ(font.lfHeight, 21);
    // 2000000000 * 11 / 10 is 2200000000, above INT_MAX, so the result has to stop at the limit
    // and not wrap to a negative height.
    font.lfHeight = 2000000000;
    Fonts_scale(font, 11);
    EXPECT_EQ(font.lfHeight, INT_MAX);
}

TEST_F(Settings, ConfigurationOkWritesTheListedKeysAndKeepsWhatItDoesNotShow)
{
    ASSERT_TRUE(Start("", cached + "[Main]\r\nExtended News Parsing=no\r\nE-mail=old@example.org\r\n" +
                              Ini("Services", "SMTP_Server", "mail.example.org") + Ini("Other", "Kept", "1")));
    ASSERT_FALSE(browserOptions.flags & OPT_EXTENDED_NEWS);
    // Turned on by its own menu command, so the program differs from the "no" in the starting
    // file. Had the dialog taken its options from that file again, this flag would be lost.
    Command(ID_EXTENDED_NEWS);
    // These two options have no control in the dialog. The value is compared again after OK to
    // show that the flags it does set are merged in and the others left alone.
    const uint16_t hidden = browserOptions.flags & (OPT_EXTENDED_NEWS | OPT_ANCHOR_CURSOR);
    ASSERT_TRUE(hidden & OPT_EXTENDED_NEWS);
    ASSERT_TRUE(frame->m_toolBar.IsVisible());
    // Read after the menu command, so anything that command wrote is not counted against the
    // dialog.
    const auto before = Keys(settings);

    Answers answers;
    // The fields are copied out inside the handler, because the dialog's windows are gone once the
    // command returns.
    std::string shownCache, shownRedraw, shownEmail, shownSmtp;
    answers.by["Configuration"] = [&](HWND d) {
        shownCache = Text(d, IDC_CONFIG_CACHE);
        shownRedraw = Text(d, IDC_CONFIG_REDRAW);
        shownEmail = Text(d, IDC_CONFIG_EMAIL);
        shownSmtp = Text(d, IDC_CONFIG_SMTP_SERVER);
        Tick(d, IDC_CONFIG_TOOLBAR, false);
        Tick(d, IDC_CONFIG_SOUND, true);
        Type(d, IDC_CONFIG_CACHE, "-5");
        Type(d, IDC_CONFIG_REDRAW, "99999");
        Type(d, IDC_CONFIG_EMAIL, "new@example.org");
        Press(d, IDOK);
    };
    Command(ID_CONFIGURATION);
    // If the dialog did not appear, or another came with it, the checks below would mean nothing,
    // so the test stops here.
    ASSERT_EQ(answers.seen, std::vector<std::string>{"Configuration"});
    EXPECT_EQ(shownCache, "10");
    EXPECT_EQ(shownRedraw, "1.5");
    EXPECT_EQ(shownEmail, "old@example.org");
    EXPECT_EQ(shownSmtp, "mail.example.org");

    // The keys OK may write, in the form Keys gives them. The two loops below check both
    // directions: nothing outside the list changed, and each listed key is in the file afterwards
    // even if its value stayed the same.
    const std::set<std::string> listed = {
        "main|toolbar", "main|status bar", "main|title display", "main|url display", "main|display inline images",
        "main|show urls", "main|anchor underline", "main|logo animation", "main|save last position",
        "main|use 8-bit sound", "main|autoload home page", "main|e-mail", "main|home page", "services|nntp_server",
        "services|smtp_server", "document caching|number", "main|remember last", "main|redraw time"};
    const auto after = Keys(settings);
    for (const std::string& key : Changed(before, after))
        EXPECT_TRUE(listed.count(key)) << key << " changed";
    for (const std::string& key : listed)
        EXPECT_TRUE(after.count(key)) << key << " not written";
    EXPECT_EQ(Value("Main", "Toolbar"), "no");
    EXPECT_EQ(Value("Main", "Status bar"), "yes");
    EXPECT_EQ(Value("Main", "Use 8-bit Sound"), "yes");
    EXPECT_EQ(Value("Main", "Autoload Home Page"), "no");
    EXPECT_EQ(Value("Main", "E-mail"), "new@example.org");
    // The count is written as it was understood, so "-5" becomes "0". The redraw time is kept as
    // typed: the file says "99999" while the running program holds it at 10000000 ms.
    EXPECT_EQ(Value("Document Caching", "Number"), "0");
    EXPECT_EQ(Value("Main", "Redraw Time"), "99999");
    EXPECT_EQ(Value("Main", "Remember Last"), "5");

    EXPECT_EQ(browserOptions.flags & (OPT_EXTENDED_NEWS | OPT_ANCHOR_CURSOR), hidden);
    EXPECT_TRUE(browserOptions.flags & OPT_8BIT_SOUND);
    EXPECT_EQ(browserOptions.emailAddress, "new@example.org");
    EXPECT_EQ(DocCache_mode(), DOCCACHE_COUNT);
    EXPECT_EQ(DocCache_limit(), 0u);
    EXPECT_EQ(redrawTime, 10000000);
    EXPECT_FALSE(frame->m_toolBar.IsVisible());
    EXPECT_TRUE(frame->m_statusBar.IsVisible());

    // Redraw times beyond 16 bits of milliseconds, and texts that are no number.
    const struct {
        // 100 seconds are 100000 ms, more than 65535. The text goes to the file unchanged even
        // where it is no number and the time in use becomes 0.
        const char* typed;
        int32_t ms;
    } redraws[] = {{"100", 100000}, {"-3", 0}, {"letters", 0}, {"0.25", 250}};
    for (const auto& r : redraws) {
        answers.by["Configuration"] = [&](HWND d) {
            Type(d, IDC_CONFIG_REDRAW, r.typed);
            Press(d, IDOK);
        };
        Command(ID_CONFIGURATION);
        EXPECT_EQ(redrawTime, r.ms) << r.typed;
        EXPECT_EQ(Value("Main", "Redraw Time"), r.typed);
    }
}

TEST_F(Settings, ConfigurationCancelLeavesTheFileAndTheProgramAsTheyWere)
{
    ASSERT_TRUE(Start("", cached + Ini("Main", "Home Page", "http://home.example/")));
    // The whole file is compared byte for byte, so a rewrite with equal values but another order
    // or spacing would be noticed too.
    const std::string bytes = qortest::ReadFile(settings);
    const uint16_t flags = browserOptions.flags;
    const int32_t redraw = redrawTime;
    Answers answers;
    std::string home;
    answers.by["Configuration"] = [&](HWND d) {
        home = Text(d, IDC_CONFIG_HOME_PAGE);
        Tick(d, IDC_CONFIG_TOOLBAR, false);
        Tick(d, IDC_CONFIG_IMAGES, false);
        Type(d, IDC_CONFIG_CACHE, "3");
        Type(d, IDC_CONFIG_REDRAW, "9");
        Type(d, IDC_CONFIG_HOME_PAGE, "http://elsewhere/");
        Press(d, IDCANCEL);
    };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(home, "http://home.example/");
    EXPECT_EQ(qortest::ReadFile(settings), bytes);
    EXPECT_EQ(browserOptions.flags, flags);
    EXPECT_EQ(redrawTime, redraw);
    // Checked apart from the file: a typed "3" must not reach the running cache either.
    EXPECT_EQ(DocCache_limit(), 10u);
    EXPECT_TRUE(frame->m_toolBar.IsVisible());
}

TEST_F(Settings, MemoryModeShowsAndTakesKilobytes)
{
    // Type=Memory selects the mode and Memory gives its size in kilobytes. The usual count setting
    // is left out, so that a Number key found later could only have come from the dialog.
    ASSERT_TRUE(Start("", "[Document Caching]\r\nType=Memory\r\nMemory=2048\r\n"));
    // 2048 KB are 2097152 bytes. Reading, showing and writing back must end at the same number, or
    // each OK would change the size by a factor of 1024.
    ASSERT_EQ(DocCache_limit(), 2048u * 1024);
    Answers answers;
    std::vector<std::string> shown;
    std::string label;
    answers.by["Configuration"] = [&](HWND d) {
        shown.push_back(Text(d, IDC_CONFIG_CACHE));
        label = Text(d, IDC_CONFIG_CACHE_LABEL);
        Press(d, IDOK);
    };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(shown, std::vector<std::string>{"2048"});
    EXPECT_EQ(label, "Cache Size (KB):");
    EXPECT_EQ(DocCache_mode(), DOCCACHE_MEMORY);
    EXPECT_EQ(DocCache_limit(), 2048u * 1024);
    EXPECT_EQ(Value("Document Caching", "Memory"), "2048");
    // In memory mode the field's value belongs to the Memory key; writing it as Number would leave
    // 2048 as a document count.
    EXPECT_EQ(Value("Document Caching", "Number"), "(none)");

    answers.by["Configuration"] = [&](HWND d) {
        Type(d, IDC_CONFIG_CACHE, "512");
        Press(d, IDOK);
    };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(DocCache_limit(), 512u * 1024);
    EXPECT_EQ(Value("Document Caching", "Memory"), "512");
}

TEST_F(Settings, ANewLinkColourIsKeptAndRepaintsTheLinks)
{
    ASSERT_TRUE(Start("", cached));
    ASSERT_TRUE(Load(ServePage("links.html", "<P><A HREF=\"other.html\">A link long enough to be seen</A> and text.")));
    const COLORREF chosen = RGB(200, 0, 100);
    COLORREF offered = 0;
    DWORD contextMeanwhile = 0;
    // Stands in for the colour dialog: notes the colour offered and the help context in force
    // meanwhile, then puts the choice where the real dialog would and reports OK.
    CommonDialogs colours([&](AfxCommonDialogKind kind, void* data) -> BOOL {
        if (kind != afxChooseColor)
            return FALSE;
        auto* cc = (CHOOSECOLORA*)data;
        offered = cc->rgbResult;
        contextMeanwhile = Dialog_helpContext();
        cc->rgbResult = chosen;
        return TRUE;
    });
    Answers answers;
    answers.by["Configuration"] = [&](HWND d) {
        // Both presses are queued. The colour is answered within the first, so it is already
        // chosen when OK is handled.
        Press(d, IDC_CONFIG_LINK_COLOR);
        Press(d, IDOK);
    };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(offered, RGB(0, 0, 255));
    EXPECT_EQ(contextMeanwhile, (DWORD)HELP_CONTEXT_LINK_COLOR);
    EXPECT_EQ(Dialog_helpContext(), 0u);
    EXPECT_EQ(browserOptions.anchorColor, chosen);
    EXPECT_EQ(Value("Settings", "Anchor Color"), "200,0,100");
    // A waiting update region shows that a repaint was asked for. It has to be looked at before
    // messages are pumped, since painting would empty it.
    EXPECT_TRUE(GetUpdateRect(view->m_hWnd, nullptr, FALSE)) << "the page is not repainted";

    // The page drawn now has its link in the new colour.
    CRect client;
    view->GetClientRect(&client);
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, and 32 bits per pixel keep the chosen colour
    // exact, which the comparison by equality below needs.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.Width(), -client.Height(), 1, 32, BI_RGB};
    void* bits = nullptr;
    CDC dc;
    dc.Attach(CreateCompatibleDC(nullptr));
    HBITMAP bitmap = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc.m_hDC, bitmap);
    // Called before OnDraw as the framework does when painting, so the view can set up the device
    // context for its scroll position.
    view->OnPrepareDC(&dc);
    view->OnDraw(&dc);
    long linked = 0;
    // Only pixels of exactly the chosen colour count; smoothed letter edges blended with the
    // background do not, so the limit below is set low.
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x)
            linked += GetPixel(dc.m_hDC, x, y) == chosen;
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. Detach then
    // takes the handle from the CDC, whose destructor would otherwise delete it again.
    SelectObject(dc.m_hDC, old);
    DeleteObject(bitmap);
    DeleteDC(dc.Detach());
    EXPECT_GT(linked, 50);
}

TEST_F(Settings, FontsEnlargeReduceAndChangeThenOkRedrawsThePage)
{
    // One positive and one negative height, so scaling is seen with both signs. The remaining
    // styles are not in the file and start from the program's own values.
    ASSERT_TRUE(Start("", cached + "[Normal Font]\r\nFaceName=Arial\r\nHeight=20\r\nWeight=400\r\n"
                               "[Example Font]\r\nFaceName=Courier New\r\nHeight=-13\r\nPitchAndFamily=49\r\n"));
    ASSERT_TRUE(Load(ServePage("fonts.html", "<P>Some words to lay out.")));
    Answers answers;
    std::vector<std::string> styles;
    DWORD contextOpen = 0;
    answers.by["Fonts"] = [&](HWND d) {
        HWND combo = GetDlgItem(d, IDC_FONTS_STYLE);
        // The handler runs once for each of the two rounds below, so the list is emptied to hold a
        // single reading.
        styles.clear();
        for (int i = 0; i < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char name[64] = "";
            SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)name);
            styles.push_back(name);
        }
        contextOpen = Dialog_helpContext();
        Press(d, IDC_FONTS_ENLARGE);
        Press(d, IDOK);
    };
    // Each round opens a new dialog, which must start from the height the last one saved: 20
    // becomes 22 and then 24. The Example font goes from -13 through -14 to -15, each step cut
    // towards zero.
    for (const char* height : {"22", "24"}) {
        CFontsDlg fonts;
        EXPECT_EQ(fonts.DoModal(), IDOK);
        EXPECT_EQ(Value("Normal Font", "Height"), height);
    }
    ASSERT_EQ(styles.size(), 14u);
    EXPECT_EQ(styles.front(), "Normal");
    EXPECT_EQ(styles.back(), "Preformatted");
    EXPECT_EQ(contextOpen, (DWORD)HELP_CONTEXT_FONTS_OPEN);
    EXPECT_EQ(Dialog_helpContext(), 0u);
    // Every style gets its nine keys; the other values are the ones read.
    EXPECT_EQ(Value("Normal Font", "FaceName"), "Arial");
    EXPECT_EQ(Value("Normal Font", "Weight"), "400");
    EXPECT_EQ(Value("Example Font", "Height"), "-15");
    EXPECT_EQ(Value("Example Font", "PitchAndFamily"), "49");
    for (const char* key : {"FaceName", "PitchAndFamily", "Height", "Width", "CharSet", "Escapement", "Weight",
                            "Italic", "Underline"})
        EXPECT_NE(Value("Heading7 Font", key), "(none)") << key;
    // The style sheet in use must have the new height too, not just the file. The pointer is kept
    // and read again after later dialogs, so OK has to update this record in place.
    StyleRecord* normal = StyleSheet_find(StyleSheet_get(), "Normal");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->logFont.lfHeight, 24);

    // Change Font, then Cancel: nothing is written, and Help is the default again.
    const std::string bytes = qortest::ReadFile(settings);
    std::vector<DWORD> flags;
    std::vector<std::string> faces;
    std::vector<DWORD> contexts;
    CommonDialogs fontDialogs([&](AfxCommonDialogKind kind, void* data) -> BOOL {
        if (kind != afxChooseFont)
            return FALSE;
        auto* cf = (CHOOSEFONTA*)data;
        flags.push_back(cf->Flags);
        faces.push_back(cf->lpLogFont->lfFaceName);
        contexts.push_back(Dialog_helpContext());
        // Writes into the LOGFONT the dialog handed over, as the real font dialog does. What
        // becomes of it depends on OK or Cancel in the Fonts dialog.
        lstrcpynA(cf->lpLogFont->lfFaceName, "Liberation Serif", LF_FACESIZE);
        cf->lpLogFont->lfHeight = -30;
        return TRUE;
    });
    answers.by["Fonts"] = [&](HWND d) {
        // Clicks are used so that each font change is finished before the next style is chosen;
        // with posted presses both would apply to the last choice. Index 12 is the style before
        // the last of the fourteen.
        Choose(d, IDC_FONTS_STYLE, 12);  // Example
        Click(d, IDC_FONTS_CHANGE);
        Choose(d, IDC_FONTS_STYLE, 0);
        Click(d, IDC_FONTS_CHANGE);
        Press(d, IDCANCEL);
    };
    {
        CFontsDlg fonts;
        EXPECT_EQ(fonts.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(qortest::ReadFile(settings), bytes);
    EXPECT_EQ(Dialog_helpContext(), 0u);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(faces, (std::vector<std::string>{"Courier New", "Arial"}));
    EXPECT_EQ(contexts, (std::vector<DWORD>{HELP_CONTEXT_FONTS, HELP_CONTEXT_FONTS}));
    // The font dialog offers only fixed-pitch fonts for the Example style, and has no such limit
    // for Normal.
    EXPECT_TRUE(flags[0] & CF_FIXEDPITCHONLY);
    EXPECT_TRUE(flags[0] & CF_SCREENFONTS);
    EXPECT_FALSE(flags[1] & CF_FIXEDPITCHONLY);

    // The same change kept with OK: the page is laid out anew in the new font.
    answers.by["Fonts"] = [&](HWND d) {
        Click(d, IDC_FONTS_CHANGE);
        Press(d, IDOK);
    };
    // A width below zero means the page is not laid out. The first layout has to be finished, or
    // the -1 checked after OK would prove nothing.
    ASSERT_TRUE(qortest::PumpUntil([&] { return view->layoutWidth >= 0; }));
    HFONT before = normal->screenFont;
    {
        CFontsDlg fonts;
        EXPECT_EQ(fonts.DoModal(), IDOK);
    }
    EXPECT_EQ(Value("Normal Font", "FaceName"), "Liberation Serif");
    EXPECT_EQ(Value("Normal Font", "Height"), "-30");
    EXPECT_EQ(normal->logFont.lfHeight, -30);
    EXPECT_NE(normal->screenFont, before);
    // Read before messages are pumped again: OK only marks the layout as due, and the pump on the
    // next line lets it take place.
    EXPECT_EQ(view->layoutWidth, -1);
    EXPECT_TRUE(qortest::PumpUntil([&] { return view->layoutWidth >= 0; })) << "the page is not laid out again";
}

// TYPEn names a type, and that name is then the key of its command in Viewers and of its endings
// in Suffixes. The middle type's command has no %s, which shows what the dialog adds when it
// saves.
const std::string kViewers =
    "[Viewers]\r\nTYPE0=image/x-paint\r\nimage/x-paint=C:\\WIN\\PBRUSH.EXE %s\r\nTYPE1=audio/x-plain\r\n"
    "audio/x-plain=C:\\PLAY.EXE\r\nTYPE2=video/x-three\r\nvideo/x-three=C:\\V.EXE %s\r\n"
    "[Suffixes]\r\nimage/x-paint=.pnt\r\naudio/x-plain=.pla\r\nvideo/x-three=.vth\r\n";

TEST_F(Settings, ViewersAreShownWrittenBackAndDeletedWithRenumbering)
{
    ASSERT_TRUE(Start("", cached + kViewers));
    Answers answers;
    std::vector<std::string> shown;
    answers.by["External Viewer Configuration"] = [&](HWND d) {
        // The dialog opens on the first type, so this reads its fields before any choice is made;
        // the second entry is read after choosing the next type.
        shown.push_back(Text(d, IDC_VIEWERS_VIEWER) + "|" + Text(d, IDC_VIEWERS_SUFFIXES));
        Choose(d, IDC_VIEWERS_TYPE, 1);
        shown.push_back(Text(d, IDC_VIEWERS_VIEWER) + "|" + Text(d, IDC_VIEWERS_SUFFIXES));
        Type(d, IDC_VIEWERS_TELNET, "c:\\net\\Telnet.exe");
        Press(d, IDOK);
    };
    {
        CViewersDlg viewers;
        EXPECT_EQ(viewers.DoModal(), IDOK);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\WIN\\PBRUSH.EXE|.pnt", "C:\\PLAY.EXE|.pla"}));
    EXPECT_EQ(Value("Viewers", "image/x-paint"), "C:\\WIN\\PBRUSH.EXE %s");
    // The shown command has no %s, and saving adds one. The first type, saved the same way,
    // therefore still has exactly one.
    EXPECT_EQ(Value("Viewers", "audio/x-plain"), "C:\\PLAY.EXE %s");
    EXPECT_EQ(Value("Viewers", "telnet"), "c:\\net\\Telnet.exe");

    // A delete the user does not confirm changes nothing.
    const std::string bytes = qortest::ReadFile(settings);
    // The confirmation box gets this answer. It has to be set before the dialog runs, since Click
    // returns only when the box has been answered.
    boxes->answer = IDCANCEL;
    answers.by["External Viewer Configuration"] = [&](HWND d) {
        Choose(d, IDC_VIEWERS_TYPE, 1);
        Click(d, IDC_VIEWERS_DELETE);
        Press(d, IDCANCEL);
    };
    {
        CViewersDlg viewers;
        viewers.DoModal();
    }
    EXPECT_EQ(qortest::ReadFile(settings), bytes);
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Are you sure you want to delete type \"audio/x-plain\"?");
    EXPECT_EQ(boxes->boxes[0].caption, "Document Type Configuration");
    EXPECT_EQ(boxes->boxes[0].type, (UINT)(MB_ICONSTOP | MB_OKCANCEL));

    boxes->answer = IDOK;
    int left = -1;
    answers.by["External Viewer Configuration"] = [&](HWND d) {
        Choose(d, IDC_VIEWERS_TYPE, 1);
        Click(d, IDC_VIEWERS_DELETE);
        left = (int)SendDlgItemMessageA(d, IDC_VIEWERS_TYPE, CB_GETCOUNT, 0, 0);
        // After the delete the dialog shows the first type again, so OK saves that one and not the
        // fields of the type just removed.
        shown.push_back(Text(d, IDC_VIEWERS_VIEWER));
        Press(d, IDOK);
    };
    {
        CViewersDlg viewers;
        viewers.DoModal();
    }
    EXPECT_EQ(left, 2);
    EXPECT_EQ(shown.back(), "C:\\WIN\\PBRUSH.EXE");
    const auto keys = Keys(settings);
    // The types after the deleted one move down, so the numbers stay without a gap. The freed last
    // number is left as an empty value, while the type's own two keys are removed; at() fails the
    // test if a key is missing.
    EXPECT_EQ(keys.at("viewers|type0"), "image/x-paint");
    EXPECT_EQ(keys.at("viewers|type1"), "video/x-three");
    EXPECT_EQ(keys.at("viewers|type2"), "");
    EXPECT_FALSE(keys.count("viewers|audio/x-plain"));
    EXPECT_FALSE(keys.count("suffixes|audio/x-plain"));
    // The other types are as they were, and Close saved the one shown unchanged.
    EXPECT_EQ(keys.at("viewers|image/x-paint"), "C:\\WIN\\PBRUSH.EXE %s");
    EXPECT_EQ(keys.at("viewers|video/x-three"), "C:\\V.EXE %s");
}

TEST_F(Settings, ViewersTakeAThousandTypesGapsLongLinesAndRefuseNamesTheListOwns)
{
    std::string ini = "[Viewers]\r\n";
    const std::string longViewer = "C:\\" + std::string(2000, 'v') + ".EXE";
    const std::string longType = "application/x-" + std::string(2000, 't');
    for (int i = 0; i < 1000; ++i) {
        // One very long type name at number 7 and one very long command at number 3 show that
        // neither is cut by a fixed buffer, on reading or on writing back.
        std::string type = i == 7 ? longType : "application/x-t" + std::to_string(i);
        ini += "TYPE" + std::to_string(i) + "=" + type + "\r\n";
        ini += type + "=" + (i == 3 ? longViewer : "C:\\T" + std::to_string(i) + ".EXE") + " %s\r\n";
    }
    // Number 1000 is missing. Reading stops at the first gap, so this type is not among the
    // thousand listed at first.
    ini += "TYPE1001=application/x-after-the-gap\r\n";
    ASSERT_TRUE(Start("", cached + ini));
    Answers answers;
    int count = 0;
    std::string viewer3, type7;
    answers.by["External Viewer Configuration"] = [&](HWND d) {
        count = (int)SendDlgItemMessageA(d, IDC_VIEWERS_TYPE, CB_GETCOUNT, 0, 0);
        Choose(d, IDC_VIEWERS_TYPE, 3);
        viewer3 = Text(d, IDC_VIEWERS_VIEWER);
        char name[4096] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is asked for first. A name that would
        // not fit leaves the buffer empty, and the comparison fails instead of the memory being
        // overrun.
        if (SendDlgItemMessageA(d, IDC_VIEWERS_TYPE, CB_GETLBTEXTLEN, 7, 0) < (LRESULT)sizeof name)
            SendDlgItemMessageA(d, IDC_VIEWERS_TYPE, CB_GETLBTEXT, 7, (LPARAM)name);
        type7 = name;
        // The first two names belong to the section's own keys, the third is already listed, and
        // the last is accepted.
        for (const char* typed : {"TYPE5", "telnet", "application/x-t9", "application/x-new"}) {
            // The text is captured by value, and the entry for the inner dialog is set anew before
            // each Click, which returns when that dialog and a refusal box have ended.
            answers.by["New Document Type"] = [typed](HWND entry) {
                Type(entry, IDC_TEXT_ENTRY, typed);
                Press(entry, IDOK);
            };
            Click(d, IDC_VIEWERS_ADD);
        }
        // The first type deleted: the thousand after it move down.
        Choose(d, IDC_VIEWERS_TYPE, 0);
        Click(d, IDC_VIEWERS_DELETE);
        Press(d, IDOK);
    };
    {
        CViewersDlg viewers;
        viewers.DoModal();
    }
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(viewer3, longViewer);
    EXPECT_EQ(type7, longType);
    // Three names refused with a box each; the fourth takes the first free number.
    ASSERT_EQ(boxes->boxes.size(), 4u);
    EXPECT_NE(boxes->boxes[0].text.find("\"TYPE5\""), std::string::npos) << boxes->boxes[0].text;
    // The new type filled the gap, so the type beyond it joined the list;
    // after the delete both moved down one, and the last number is empty.
    EXPECT_EQ(Value("Viewers", "TYPE999"), "application/x-new");
    EXPECT_EQ(Value("Viewers", "TYPE1000"), "application/x-after-the-gap");
    EXPECT_EQ(Value("Viewers", "TYPE1001"), "");
    EXPECT_EQ(Value("Viewers", "TYPE0"), "application/x-t1");
    EXPECT_EQ(Value("Viewers", "TYPE4"), "application/x-t5");
    EXPECT_EQ(Value("Viewers", "application/x-t0"), "(none)");
    // The empty telnet field is written as an empty value: the key is there, or "(none)" would
    // come back.
    EXPECT_EQ(Value("Viewers", "telnet"), "");
    EXPECT_EQ(Value("Viewers", longType.c_str()), "C:\\T7.EXE %s");
    EXPECT_EQ(Value("Viewers", "application/x-t3"), longViewer + " %s");
}

TEST_F(Settings, ANewTypesViewerRunsOnTheNextLoadOfThatType)
{
    ASSERT_TRUE(Start("", cached));
    // The viewer's command line has to fit the conversion table's field.
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    // Copied to the temporary folder to get a short path for the command line.
    const std::string recorder = std::string(temp) + "qorvrec.exe", log = std::string(temp) + "qorvrec.log";
    ASSERT_TRUE(CopyFileA((qortest::ProgramDir() + "viewerrec.exe").c_str(), recorder.c_str(), FALSE));
    // A log from an earlier run would already hold the text waited for, and the test would pass
    // without a viewer having run.
    DeleteFileA(log.c_str());
    boxes->run = true;

    Answers answers;
    // The spaces around the name must be gone when it reaches the list and the file, as the checks
    // below show.
    answers.by["New Document Type"] = [](HWND entry) {
        Type(entry, IDC_TEXT_ENTRY, " application/x-qortest ");
        Press(entry, IDOK);
    };
    std::string added;
    answers.by["External Viewer Configuration"] = [&](HWND d) {
        Click(d, IDC_VIEWERS_ADD);
        char name[256] = "";
        GetDlgItemTextA(d, IDC_VIEWERS_TYPE, name, sizeof name);
        added = name;
        Type(d, IDC_VIEWERS_SUFFIXES, ".qtx");
        Type(d, IDC_VIEWERS_VIEWER, recorder);
        Press(d, IDOK);
        // Configuration is left with Cancel, yet the new viewer must stay: the viewers dialog has
        // saved its own settings with its OK.
        PressOwner(d, IDCANCEL);
    };
    answers.by["Configuration"] = [&](HWND d) { Press(d, IDC_CONFIG_VIEWERS); };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(answers.seen, (std::vector<std::string>{"Configuration", "External Viewer Configuration",
                                                      "New Document Type"}));
    EXPECT_EQ(added, "application/x-qortest");
    EXPECT_EQ(Value("Viewers", "TYPE0"), "application/x-qortest");
    EXPECT_EQ(Value("Suffixes", "application/x-qortest"), ".qtx");

    const std::string sample = dir + "sample.qtx";
    qortest::WriteFile(sample, "bytes for the recorder");
    Load(View_fileAddress(sample.c_str(), true));
    // The viewer is a process of its own and writes its log some time after the load, so the log
    // is read repeatedly until the sample's contents appear in it.
    ASSERT_TRUE(qortest::PumpUntil([&] { return qortest::ReadFile(log).find("bytes for the recorder") != std::string::npos; },
                                   10000))
        << qortest::ReadFile(log);
    EXPECT_NE(qortest::ReadFile(log).find("sample.qtx\"\n"), std::string::npos) << qortest::ReadFile(log);
    ASSERT_FALSE(boxes->commands.empty());
    // rfind with position 0 tests how the line starts: the recorder's path, a space, then the file
    // name in quotes, so a path with spaces stays one argument.
    EXPECT_EQ(boxes->commands.back().rfind(recorder + " \"", 0), 0u) << boxes->commands.back();
    DeleteFileA(recorder.c_str());
}

TEST_F(Settings, ProxyServersTakeEffectForTheNextLoadAndCancelChangesNothing)
{
    ASSERT_TRUE(Start("", cached + "[proxy information]\r\nftp_proxy=http://ftp-proxy.example/\r\n"));
    const std::string proxy = Base("http_tinyproxy") + "/";
    // The tick count goes into the address, so the line looked for in the proxy's log cannot be
    // one from an earlier request for the same page.
    const std::string tag = std::to_string(GetTickCount());
    const std::string page = ServePage("proxied.html", "<TITLE>Proxied</TITLE><P>through the proxy") + "?dialog=" + tag;
    const std::string proxyLog = ServerFolder("http_tinyproxy") + "log";

    // Cancel first: nothing is written and the table stays.
    const std::string bytes = qortest::ReadFile(settings);
    Answers answers;
    std::vector<std::string> shown;
    bool focused = false;
    answers.by["Proxy Servers"] = [&](HWND d) {
        shown.push_back(Text(d, IDC_PROXY_FTP) + "|" + Text(d, IDC_PROXY_HTTP) + "|" + Text(d, IDC_PROXY_EXCLUDE));
        // The HTTP field must have the focus when the dialog opens, although an FTP proxy is the
        // one already set.
        focused = GetFocus() == GetDlgItem(d, IDC_PROXY_HTTP);
        Type(d, IDC_PROXY_HTTP, proxy);
        Press(d, IDCANCEL);
    };
    {
        CProxyServersDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(focused);
    EXPECT_EQ(qortest::ReadFile(settings), bytes);
    // The typed address must not get into the table used by loads, just as it did not get into the
    // file.
    EXPECT_EQ(proxyTable.proxies[0], "");

    // From the Configuration dialog's button, OK: the next load goes through tinyproxy.
    answers.by["Proxy Servers"] = [&](HWND d) {
        // Reads the same as the first time, which shows that the cancelled text was not kept
        // anywhere the dialog reads from.
        shown.push_back(Text(d, IDC_PROXY_FTP) + "|" + Text(d, IDC_PROXY_HTTP) + "|" + Text(d, IDC_PROXY_EXCLUDE));
        Type(d, IDC_PROXY_HTTP, proxy);
        Type(d, IDC_PROXY_EXCLUDE, "nowhere.example");
        Press(d, IDOK);
        // The owner is cancelled here as well: the proxies are saved and in use by this dialog's
        // own OK.
        PressOwner(d, IDCANCEL);
    };
    answers.by["Configuration"] = [&](HWND d) { Press(d, IDC_CONFIG_PROXIES); };
    Command(ID_CONFIGURATION);
    EXPECT_EQ(answers.seen, (std::vector<std::string>{"Proxy Servers", "Configuration", "Proxy Servers"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"http://ftp-proxy.example/||", "http://ftp-proxy.example/||"}));
    EXPECT_EQ(Value("proxy information", "http_proxy"), proxy);
    EXPECT_EQ(Value("proxy information", "Exclude"), "nowhere.example");
    EXPECT_EQ(Value("proxy information", "ftp_proxy"), "http://ftp-proxy.example/");
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(Shown(), page);
    std::string seen = qortest::ReadFile(proxyLog);
    // A request to a proxy carries the full address in its first line, where one sent straight to
    // the server has only the path. Finding it in the proxy's log shows which way the load went.
    EXPECT_NE(seen.find("GET " + page + " HTTP/1.0"), std::string::npos) << seen;
}

TEST_F(Settings, HelpOpensEachDialogsOwnPage)
{
    ASSERT_TRUE(Start("", cached));
    HelpCalls help;
    Answers answers;
    for (const char* caption : {"Configuration", "Fonts", "External Viewer Configuration", "Proxy Servers"})
        answers.by[caption] = [](HWND d) {
            // Clicked, so the help request is recorded before the dialog is told to close. The
            // contexts therefore come in the order in which the dialogs are opened below.
            Click(d, IDC_DIALOG_HELP);
            Press(d, IDCANCEL);
        };
    Command(ID_CONFIGURATION);
    CFontsDlg().DoModal();
    CViewersDlg().DoModal();
    CProxyServersDlg().DoModal();
    EXPECT_EQ(help.contexts, (std::vector<ULONG_PTR>{HELP_CONTEXT_CONFIGURATION, HELP_CONTEXT_FONTS,
                                                     HELP_CONTEXT_VIEWERS, PROXY_HELP_CONTEXT}));
    // Each dialog must put the context back when it closes, or Help in the main window would open
    // the page of the last dialog.
    EXPECT_EQ(Dialog_helpContext(), 0u);
}

} // namespace
