// The Configuration dialog: the display options, home page, e-mail
// address, servers, cache size, history length and picture redraw
// interval, written into the settings file at OK; with the way to the
// Viewers, Fonts, link colour and Proxy Servers dialogs.
#pragma once
#include "afxwin.h"

#include <cstdint>
#include <string>

// What the dialog's number fields make of their text. A number that cannot
// be read counts as 0, a negative one gives 0, a larger one than `most`
// gives `most`; a fraction is cut.
uint32_t Config_readNumber(LPCSTR text, uint32_t most);
// The redraw field: seconds read as a single-precision number (10000 at
// most) as milliseconds.
int32_t Config_redrawMs(LPCSTR text);
// The redraw interval as the field shows it ("%.01f" seconds).
std::string Config_redrawText(int32_t ms);
// The cache field for the cache's mode: documents in count mode, kilobytes
// in memory mode.
std::string Config_cacheText(int mode, uint32_t limit);
// The field's text taken into the cache (its mode kept) and its key
// written: [Document Caching] Number, or Memory in kilobytes.
void Config_applyCache(LPCSTR text, LPCSTR settingsFile);
// [Settings] Anchor Color as "%d,%d,%d".
std::string Config_colorText(COLORREF color);

// The application's help context while a dialog of the settings runs (0: none).
void Settings_setHelpContext(DWORD context);

class CConfigDlg : public CDialog {
public:
    explicit CConfigDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnViewers();
    void OnLinkColor();
    void OnFonts();
    void OnProxyServers();
    void OnHelp();

    int m_toolbar = 1, m_statusBar = 1, m_titleBar = 1, m_urlBar = 1;
    int m_savePosition = 0, m_images = 0, m_showUrls = 0, m_underline = 0, m_logo = 0, m_sound = 0;
    int m_autoloadHome = 0;
    CString m_homePage, m_email, m_smtpServer, m_newsServer;
    CString m_cache, m_remember, m_redraw;

private:
    DECLARE_MESSAGE_MAP()
};
