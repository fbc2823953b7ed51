// Before windows.h: the frame brings in winsock2.h.
#include "ws11.h"
#include "configdlg.h"
#include "app.h"
#include "dialogs.h"
#include "doccache.h"
#include "fontsdlg.h"
#include "history.h"
#include "mainfrm.h"
#include "options.h"
#include "proxydlg.h"
#include "services.h"
#include "settingsres.h"
#include "startup.h"
#include "view.h"
#include "viewersdlg.h"
#include "afxdlgs.h"
#include "profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The largest cache of documents the settings file can hold (a 16-bit
// count), and of kilobytes whose bytes fit the cache's 32-bit limit.
const uint32_t kMostDocuments = 32767;
// This is 4194303, whose 4294966272 bytes still fit 32 bits; one kilobyte more would wrap to 0.
const uint32_t kMostKilobytes = 0xFFFFFFFFu / 1024;
const uint32_t kMostRemembered = 32767;
const double kMostRedrawSeconds = 10000.0;

LPCSTR yesNo(int on)
{
    return on ? "yes" : "no";
}

void writeKey(LPCSTR section, LPCSTR key, LPCSTR value)
{
    Profile_writeString(section, key, value, Shell_settingsFile());
}

void writeNumber(LPCSTR section, LPCSTR key, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lu", (unsigned long)value);
    writeKey(section, key, text);
}

} // namespace

// Reads the number at the start of the text and ignores what follows: "12abc" gives 12, "2.9"
// gives 2 and "-3" gives 0. The limit is compared as a double before the cast, because converting
// a double too large for uint32_t is undefined.
uint32_t Config_readNumber(LPCSTR text, uint32_t most)
{
    char* end = nullptr;
    double value = std::strtod(text ? text : "", &end);
    if (!end || end == text || !(value > 0.0))  // nothing read, NaN, zero or negative
        return 0;
    return value >= (double)most ? most : (uint32_t)value;
}

// A parsed 2.5 becomes 2500. The cap of 10000 seconds keeps the product at 10,000,000 at most,
// well inside int32_t.
int32_t Config_redrawMs(LPCSTR text)
{
    double seconds = ParseClampedFloat(text);
    if (seconds >= kMostRedrawSeconds)
        seconds = kMostRedrawSeconds;
    return (int32_t)(seconds * 1000.0);
}

// One decimal is kept, so 2540 ms shows as "2.5", and pressing OK on that unchanged text parses
// 2.5 seconds again, not 2.54.
std::string Config_redrawText(int32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.01f", ms * 0.001);
    return text;
}

// The limit means bytes in memory mode and documents otherwise. Bytes are rounded down to whole
// kilobytes, so 1536 gives "1"; a document count is read from the low 16 bits as a signed number,
// which is why entries are capped at 32767.
std::string Config_cacheText(int mode, uint32_t limit)
{
    char text[16];
    if (mode == DOCCACHE_MEMORY)
        std::snprintf(text, sizeof text, "%lu", (unsigned long)(limit / 1024));
    else
        std::snprintf(text, sizeof text, "%d", (int)(int16_t)(limit & 0xFFFF));
    return text;
}

// The current mode decides the unit of the text and the key it is stored under, and the mode
// itself is not changed. In memory mode "512" sets a limit of 524288 bytes and stores "512". The
// stored number is the parsed one, so text without a number stores 0.
void Config_applyCache(LPCSTR text, LPCSTR settingsFile)
{
    if (DocCache_mode() == DOCCACHE_MEMORY) {
        uint32_t kilobytes = Config_readNumber(text, kMostKilobytes);
        DocCache_configure(DOCCACHE_MEMORY, kilobytes * 1024);
        char number[16];
        std::snprintf(number, sizeof number, "%lu", (unsigned long)kilobytes);
        Profile_writeString("Document Caching", "Memory", number, settingsFile);
        return;
    }
    uint32_t documents = Config_readNumber(text, kMostDocuments);
    DocCache_configure(DOCCACHE_COUNT, documents);
    char number[16];
    std::snprintf(number, sizeof number, "%lu", (unsigned long)documents);
    Profile_writeString("Document Caching", "Number", number, settingsFile);
}

// Writes red, green and blue in decimal, in that order, although a COLORREF holds red in its
// lowest byte: RGB(0, 0, 255) gives "0,0,255".
std::string Config_colorText(COLORREF color)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

// Goes through the application object when there is one and otherwise sets the context directly.
// OnLinkColor passes 0 to clear it.
void Settings_setHelpContext(DWORD context)
{
    if (CQorVindelApp* app = Browser_app())
        app->SetDialogHelpContext(context);
    else
        Dialog_setHelpContext(context);
}

BEGIN_MESSAGE_MAP(CConfigDlg, CDialog)
    ON_BN_CLICKED(IDC_CONFIG_VIEWERS, OnViewers)
    ON_BN_CLICKED(IDC_CONFIG_LINK_COLOR, OnLinkColor)
    ON_BN_CLICKED(IDC_CONFIG_FONTS, OnFonts)
    ON_BN_CLICKED(IDC_CONFIG_PROXIES, OnProxyServers)
    ON_BN_CLICKED(IDC_CONFIG_HELP, OnHelp)
END_MESSAGE_MAP()

CConfigDlg::CConfigDlg(CWnd* parent) : CDialog(IDD_CONFIGURATION, parent)
{
    LPCSTR file = Shell_settingsFile();
    // With a frame, the boxes show which bars are visible now, which can differ from the settings
    // file if a bar was switched since. The file is asked only when there is no frame.
    if (CMainFrame* frame = CMainFrame::Main()) {
        m_toolbar = frame->m_toolBar.IsVisible();
        m_statusBar = frame->m_statusBar.IsVisible();
        m_titleBar = frame->m_titleBar.IsVisible();
        m_urlBar = frame->m_urlBar.IsVisible();
    } else {
        m_toolbar = Settings_ruleB("Main", "Toolbar", "yes", file);
        m_statusBar = Settings_ruleB("Main", "Status bar", "yes", file);
        m_titleBar = Settings_ruleB("Main", "Title Display", "yes", file);
        m_urlBar = Settings_ruleB("Main", "URL Display", "yes", file);
    }
    const uint16_t flags = browserOptions.flags;
    // The comparison turns a mask result into plain 0 or 1, the values a check box exchange works
    // with.
    m_savePosition = (flags & OPT_SAVE_POSITION) != 0;
    m_images = (flags & OPT_INLINE_IMAGES) != 0;
    m_showUrls = (flags & OPT_SHOW_URLS) != 0;
    m_underline = (flags & OPT_ANCHOR_UNDERLINE) != 0;
    m_logo = (flags & OPT_LOGO_ANIMATION) != 0;
    m_sound = (flags & OPT_8BIT_SOUND) != 0;
    m_autoloadHome = Settings_ruleA("Main", "Autoload Home Page", "no", file, 128);
    m_homePage = Settings_read("Main", "Home Page", "", file).c_str();
    m_email = browserOptions.emailAddress.c_str();
    m_smtpServer = Settings_read("Services", "SMTP_Server", "", file).c_str();
    m_newsServer = Settings_read("Services", "NNTP_Server", "", file).c_str();
    // The text depends on the cache mode, so OnInitDialog changes the field's label to match in
    // memory mode.
    m_cache = Config_cacheText(DocCache_mode(), DocCache_limit()).c_str();
    char remember[16];
    std::snprintf(remember, sizeof remember, "%d", UrlHistory_rememberCount());
    m_remember = remember;
    m_redraw = Config_redrawText(redrawTime).c_str();
}

// The numeric fields are exchanged as plain text and are not checked here; OnOK parses and limits
// them.
void CConfigDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_CONFIG_TOOLBAR, m_toolbar);
    DDX_Check(pDX, IDC_CONFIG_STATUS_BAR, m_statusBar);
    DDX_Check(pDX, IDC_CONFIG_TITLE_BAR, m_titleBar);
    DDX_Check(pDX, IDC_CONFIG_URL_BAR, m_urlBar);
    DDX_Check(pDX, IDC_CONFIG_SAVE_POSITION, m_savePosition);
    DDX_Check(pDX, IDC_CONFIG_IMAGES, m_images);
    DDX_Check(pDX, IDC_CONFIG_SHOW_URLS, m_showUrls);
    DDX_Check(pDX, IDC_CONFIG_UNDERLINE, m_underline);
    DDX_Check(pDX, IDC_CONFIG_LOGO, m_logo);
    DDX_Check(pDX, IDC_CONFIG_SOUND, m_sound);
    DDX_Check(pDX, IDC_CONFIG_AUTOLOAD_HOME, m_autoloadHome);
    DDX_Text(pDX, IDC_CONFIG_HOME_PAGE, m_homePage);
    DDX_Text(pDX, IDC_CONFIG_EMAIL, m_email);
    DDX_Text(pDX, IDC_CONFIG_SMTP_SERVER, m_smtpServer);
    DDX_Text(pDX, IDC_CONFIG_NEWS_SERVER, m_newsServer);
    DDX_Text(pDX, IDC_CONFIG_CACHE, m_cache);
    DDX_Text(pDX, IDC_CONFIG_REMEMBER, m_remember);
    DDX_Text(pDX, IDC_CONFIG_REDRAW, m_redraw);
}

BOOL CConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // In memory mode the cache is bounded by its size, which the field shows.
    if (DocCache_mode() == DOCCACHE_MEMORY)
        SetDlgItemText(IDC_CONFIG_CACHE_LABEL, "Cache Size (KB):");
    return TRUE;
}

// Applies the fields to the running browser first and then writes them to the settings file. Up to
// the data exchange nothing has changed, so a failed exchange leaves the dialog open and the
// options untouched.
void CConfigDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const uint16_t shown = OPT_8BIT_SOUND | OPT_LOGO_ANIMATION | OPT_ANCHOR_UNDERLINE | OPT_INLINE_IMAGES |
                           OPT_SAVE_POSITION | OPT_SHOW_URLS;
    // Only the six bits that have a check box are cleared and rebuilt; the other option bits pass
    // through unchanged. A new check box for a flag needs its bit in the mask, or unticking it
    // would have no effect.
    uint16_t flags = browserOptions.flags & (uint16_t)~shown;
    if (m_sound)
        flags |= OPT_8BIT_SOUND;
    if (m_logo)
        flags |= OPT_LOGO_ANIMATION;
    if (m_underline)
        flags |= OPT_ANCHOR_UNDERLINE;
    if (m_images)
        flags |= OPT_INLINE_IMAGES;
    if (m_savePosition)
        flags |= OPT_SAVE_POSITION;
    if (m_showUrls)
        flags |= OPT_SHOW_URLS;
    browserOptions.flags = flags;

    LPCSTR file = Shell_settingsFile();
    Config_applyCache(m_cache, file);
    // The count is limited to 32767 and goes only to the settings file below; nothing here hands
    // it to the running history.
    const uint32_t remember = Config_readNumber(m_remember, kMostRemembered);
    redrawTime = Config_redrawMs(m_redraw);

    if (CMainFrame* frame = CMainFrame::Main()) {
        const struct {
            CControlBar* bar;
            int shown;
        } bars[] = {{&frame->m_toolBar, m_toolbar}, {&frame->m_statusBar, m_statusBar},
                    {&frame->m_titleBar, m_titleBar}, {&frame->m_urlBar, m_urlBar}};
        // Bars without a window are skipped. SW_SHOWNOACTIVATE shows a bar without taking the
        // activation away from this dialog.
        for (const auto& b : bars)
            if (b.bar->m_hWnd)
                b.bar->ShowWindow(b.shown ? SW_SHOWNOACTIVATE : SW_HIDE);
        // Showing or hiding a bar changes the room left for the view, so the layout is worked out
        // again after all four are set.
        frame->RecalcLayout();
        frame->Invalidate();
    }

    // The first four keys are the ones the constructor reads when there is no frame, so a key
    // renamed here must be renamed there too.
    const struct {
        LPCSTR key;
        int on;
    } checks[] = {{"Toolbar", m_toolbar},          {"Status bar", m_statusBar},
                  {"Title Display", m_titleBar},   {"URL Display", m_urlBar},
                  {"Display Inline Images", m_images}, {"Show URLs", m_showUrls},
                  {"Anchor Underline", m_underline}, {"Logo Animation", m_logo},
                  {"Save Last Position", m_savePosition}, {"Use 8-bit Sound", m_sound},
                  {"Autoload Home Page", m_autoloadHome}};
    for (const auto& c : checks)
        writeKey("Main", c.key, yesNo(c.on));
    // The copy in memory is updated along with the file because the constructor takes the address
    // from browserOptions, while it reads the home page and servers from the file.
    browserOptions.emailAddress = (LPCSTR)m_email;
    writeKey("Main", "E-mail", m_email);
    writeKey("Main", "Home Page", m_homePage);
    writeKey("Services", "NNTP_Server", m_newsServer);
    writeKey("Services", "SMTP_Server", m_smtpServer);
    writeNumber("Main", "Remember Last", remember);
    writeKey("Main", "Redraw Time", m_redraw);
    EndDialog(IDOK);
}

void CConfigDlg::OnViewers()
{
    CViewersDlg dialog(this);
    dialog.DoModal();
}

// The chosen colour takes effect and is saved at once, so cancelling the configuration dialog
// afterwards does not undo it.
void CConfigDlg::OnLinkColor()
{
    CColorDialog dialog(browserOptions.anchorColor, 0, nullptr);
    Settings_setHelpContext(HELP_CONTEXT_LINK_COLOR);
    const int result = dialog.DoModal();
    // The help context is cleared before the result is tested, so that a cancelled colour dialog
    // does not leave it set.
    Settings_setHelpContext(0);
    if (result != IDOK)
        return;
    browserOptions.anchorColor = dialog.GetColor();
    writeKey("Settings", "Anchor Color", Config_colorText(browserOptions.anchorColor).c_str());
}

void CConfigDlg::OnFonts()
{
    CFontsDlg dialog(this);
    dialog.DoModal();
}

void CConfigDlg::OnProxyServers()
{
    CProxyServersDlg dialog(this);
    dialog.DoModal();
}

void CConfigDlg::OnHelp()
{
    // HELP_CONTEXT makes WinHelp take the first argument as a topic's context number. Without an
    // application object the button does nothing.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_CONFIGURATION, HELP_CONTEXT);
}
