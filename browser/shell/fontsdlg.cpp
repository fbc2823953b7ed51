// Before windows.h: the view brings in winsock2.h.
#include "ws11.h"
#include "fontsdlg.h"
#include "configdlg.h"
#include "htmlstream.h"
#include "mainfrm.h"
#include "services.h"
#include "settingsres.h"
#include "style.h"
#include "view.h"
#include "afxdlgs.h"
#include "profile.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The product is taken in 64 bits, so no LONG times 11 or 9 overflows before the division. A
// height of -13 at 11 tenths gives -143 / 10 = -14, and at 9 tenths that -14 gives -126 / 10 =
// -12, so enlarging and then reducing need not lead back to the start.
int32_t scaled(LONG value, int tenths)
{
    long long result = (long long)value * tenths / 10;  // cut towards zero
    return result > INT_MAX ? INT_MAX : result < INT_MIN ? INT_MIN : (int32_t)result;
}

} // namespace

void Fonts_scale(LOGFONTA& font, int tenths)
{
    // The sign survives the scaling, which matters because a negative lfHeight asks for a
    // character height and a positive one for a cell height. A width of 0 stays 0 and so still
    // leaves the width to the font mapper.
    font.lfHeight = scaled(font.lfHeight, tenths);
    font.lfWidth = scaled(font.lfWidth, tenths);
}

void Fonts_write(LPCSTR style, const LOGFONTA& font, LPCSTR settingsFile)
{
    char section[96];
    std::snprintf(section, sizeof section, "%s Font", style ? style : "");
    // lstrcpynA cuts the name to the buffer and always ends it, so a face name that fills
    // lfFaceName without a terminator is still written as a proper string.
    char face[LF_FACESIZE + 1];
    lstrcpynA(face, font.lfFaceName, sizeof face);
    Profile_writeString(section, "FaceName", face, settingsFile);
    // The values are widened to long because several of these fields are single bytes, which have
    // to come out as decimal numbers and not as characters.
    const struct {
        LPCSTR key;
        long value;
    } numbers[] = {{"PitchAndFamily", font.lfPitchAndFamily}, {"Height", font.lfHeight},
                   {"Width", font.lfWidth},       {"CharSet", font.lfCharSet},
                   {"Escapement", font.lfEscapement}, {"Weight", font.lfWeight},
                   {"Italic", font.lfItalic},     {"Underline", font.lfUnderline}};
    for (const auto& n : numbers) {
        // The longest 32-bit number, -2147483648, needs 11 characters and the terminator, so 16
        // bytes hold any value here.
        char text[16];
        std::snprintf(text, sizeof text, "%ld", n.value);
        Profile_writeString(section, n.key, text, settingsFile);
    }
}

BEGIN_MESSAGE_MAP(CFontsDlg, CDialog)
    ON_WM_DRAWITEM()
    ON_CBN_SELCHANGE(IDC_FONTS_STYLE, OnStyleChosen)
    ON_BN_CLICKED(IDC_FONTS_CHANGE, OnChangeFont)
    ON_BN_CLICKED(IDC_FONTS_ENLARGE, OnEnlargeAll)
    ON_BN_CLICKED(IDC_FONTS_REDUCE, OnReduceAll)
    ON_BN_CLICKED(IDC_FONTS_HELP, OnHelp)
END_MESSAGE_MAP()

CFontsDlg::CFontsDlg(CWnd* parent) : CDialog(IDD_FONTS, parent) {}

CFontsDlg::~CFontsDlg() = default;

int CFontsDlg::DoModal()
{
    int result = CDialog::DoModal();
    Settings_setHelpContext(0);
    return result;
}

BOOL CFontsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HtmlStyles_ensure();
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FONTS_STYLE);
    // One index serves the list entry, the style name and the working copy. Selected and OnOK rely
    // on that, so the list must be filled in table order.
    for (int i = 0; i < FONTS_STYLE_COUNT; ++i) {
        ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)Style_names[i]);
        // The buttons change only these copies. Nothing reaches the settings file before OnOK, so
        // Cancel has nothing to undo.
        Style_loadFont(&m_fonts[i], Style_names[i]);
    }
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    Settings_setHelpContext(HELP_CONTEXT_FONTS_OPEN);
    return TRUE;
}

int CFontsDlg::Selected() const
{
    // The list is not sorted: an entry's index is its style's.
    LRESULT index = ::SendDlgItemMessageA(m_hWnd, IDC_FONTS_STYLE, CB_GETCURSEL, 0, 0);
    return index >= 0 && index < FONTS_STYLE_COUNT ? (int)index : -1;
}

void CFontsDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // The handler gets the owner-draw messages of the dialog's other controls too and passes those
    // on.
    if (id != IDC_FONTS_SAMPLE || !item) {
        Default();
        return;
    }
    HDC dc = item->hDC;
    RECT field = item->rcItem;
    ::FillRect(dc, &field, ::GetSysColorBrush(COLOR_WINDOW));
    const int style = Selected();
    // The field has been filled by now, so with no style selected the sample shows as an empty
    // box.
    if (style < 0)
        return;
    HFONT font = ::CreateFontIndirectA(&m_fonts[style]);
    // Without a font the text is drawn in whatever font the DC already has.
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextA(dc, "AaBbCc", -1, &field, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, colour);
    ::SetBkMode(dc, mode);
    // The old font goes back first, since a font must not be deleted while it is selected into a
    // DC.
    if (font) {
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
}

void CFontsDlg::RepaintSample()
{
    if (HWND sample = ::GetDlgItem(m_hWnd, IDC_FONTS_SAMPLE))
        ::InvalidateRect(sample, nullptr, TRUE);
    Invalidate();
}

void CFontsDlg::OnStyleChosen()
{
    RepaintSample();
}

void CFontsDlg::OnChangeFont()
{
    const int style = Selected();
    StyleRecord* record = style < 0 ? nullptr : StyleSheet_find(StyleSheet_get(), Style_names[style]);
    if (!record)
        return;
    // The common dialog works on a copy, and the style's font is replaced only when it ends with
    // OK.
    LOGFONTA copy = m_fonts[style];
    // Lines that keep their breaks line up only in a fixed-pitch font.
    const DWORD flags = record->fill ? CF_BOTH : (CF_SCREENFONTS | CF_FIXEDPITCHONLY);
    CFontDialog dialog(&copy, flags, nullptr, this);
    Settings_setHelpContext(HELP_CONTEXT_FONTS);
    const int result = dialog.DoModal();
    Settings_setHelpContext(0);
    if (result == IDOK)
        dialog.GetCurrentFont(&m_fonts[style]);
    RepaintSample();
}

// Every style is scaled, not just the one selected, and only the sample shows the result until OK.
void CFontsDlg::Scale(int tenths)
{
    for (LOGFONTA& font : m_fonts)
        Fonts_scale(font, tenths);
    RepaintSample();
}

void CFontsDlg::OnEnlargeAll()
{
    Scale(11);
}

void CFontsDlg::OnReduceAll()
{
    Scale(9);
}

void CFontsDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_FONTS, HELP_CONTEXT);
}

void CFontsDlg::OnOK()
{
    // The base call ends the modal loop but the fonts live in the object, so they can still be
    // written afterwards.
    CDialog::OnOK();
    LPCSTR file = Shell_settingsFile();
    for (int i = 0; i < FONTS_STYLE_COUNT; ++i)
        Fonts_write(Style_names[i], m_fonts[i], file);
    StyleSheet_buildFonts();
    if (CMainFrame* frame = CMainFrame::Main()) {
        if (CWinvindeView* view = frame->ActiveView())
            view->ClearTracking();
        // This only marks the windows for painting. RDW_ALLCHILDREN is needed to reach the windows
        // inside the frame, and the painting itself happens after the fonts were built above.
        frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}
