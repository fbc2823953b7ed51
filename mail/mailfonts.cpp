// Font records and the font chooser, and the placements of the frame and
// its children, all kept in [MAIL] of QORWIN.INI.
#include "mailapp.h"

#include "outliner.h"
#include "profile.h"

#include <commdlg.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ties a window class to its font setting. FontKeyOf finds a row by class name, and both
// MailFontKeyForClass and MailChooseFont work from that row.
struct FontKey {
    const char* className;
    const char* key;
    const char* fallback;
    // When set, the chooser adds CF_FIXEDPITCHONLY and so offers monospaced fonts only.
    bool fixedPitch;
    int target;  // control id inside the window, 0 the window itself
};
// Each fallback must itself be a valid four-field record, because MailReadFontKey parses it by the
// same rules as a stored setting.
const FontKey kFontKeys[] = {
    {MAIL_MAILBOX_CLASS, "listbox_font", "MS Sans Serif, 10, 400, 0", false, 101},
    {MAIL_VIEW_CLASS, "viewwindow_font", "Courier New, 9, 400, 0", true, 0},
    {MAIL_COMPOSE_CLASS, "composewindow_font", "Courier New, 9, 400, 0", true, 1002},
    {"address book", "addressbook_font", "MS Sans Serif, 10, 400, 0", false, 101},
};

// Links a window class to the setting that holds its placement. The frame saves itself under the
// literal name "frame_window", so that string in OnClose and the one in this table must stay
// equal.
struct PlacementKey {
    const char* className;
    const char* key;
};
const PlacementKey kPlacementKeys[] = {
    {MAIL_FRAME_CLASS, "frame_window"},   {MAIL_MAILBOX_CLASS, "list_window"},
    {MAIL_VIEW_CLASS, "view_window"},     {MAIL_COMPOSE_CLASS, "compose_window"},
    {"address book", "address_book"},
};

// The match is exact and case-sensitive. A null or unknown class gives null, which callers take to
// mean that the window has no font of its own.
const FontKey* FontKeyOf(LPCSTR className)
{
    for (const FontKey& k : kFontKeys)
        if (className && std::strcmp(k.className, className) == 0)
            return &k;
    return nullptr;
}

// Falls back to 96 when there is no device context or the reported value is not positive, so that
// point sizes never scale to zero height.
int PixelsPerInch(HWND window)
{
    HDC dc = GetDC(window);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(window, dc);
    return dpi > 0 ? dpi : 96;
}

// A field of digits only, at most `width` of them.
bool Number(const std::string& field, size_t width, int* value)
{
    // The width limit also guards the arithmetic below: the callers allow three digits at most, so
    // n cannot exceed 999.
    if (field.empty() || field.size() > width)
        return false;
    int n = 0;
    for (char c : field) {
        if (!std::isdigit((unsigned char)c))
            return false;
        n = n * 10 + (c - '0');
    }
    *value = n;
    return true;
}

// Fields cut at the commas, blanks after a comma skipped.
std::vector<std::string> Fields(const char* text)
{
    std::vector<std::string> out;
    std::string field;
    const char* p = text;
    for (;;) {
        // The end of the text closes a field just as a comma does. Empty text therefore gives one
        // empty field, and "a,,b" gives three with the middle one empty.
        if (*p == ',' || *p == '\0') {
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
                field.pop_back();
            out.push_back(field);
            field.clear();
            if (!*p)
                break;
            ++p;
            while (*p == ' ' || *p == '\t')
                ++p;
            continue;
        }
        field += *p++;
    }
    return out;
}

// Starts from a zeroed LOGFONT, so the fields not set here ask for defaults. A negative lfHeight
// requests character height without internal leading: 10 points at 96 pixels per inch gives -13,
// and 9 points gives -12.
void FillFont(HWND window, const char* face, int points, int weight, int italic, LOGFONTA* font)
{
    std::memset(font, 0, sizeof *font);
    lstrcpynA(font->lfFaceName, face, LF_FACESIZE);
    font->lfHeight = -MulDiv(points, PixelsPerInch(window), 72);
    font->lfWeight = weight;
    font->lfItalic = (BYTE)(italic ? 1 : 0);
    font->lfCharSet = DEFAULT_CHARSET;
    font->lfOutPrecision = 0;
}

} // namespace

int MailParseFontSpec(HWND window, LPCSTR text, LOGFONTA* font)
{
    if (!text || !*text || !font)
        return 0;
    // A record without its four fields, or with fields longer than the
    // record allows, is not a font: the caller takes its default.
    std::vector<std::string> f = Fields(text);
    int size, weight, italic;
    if (f.size() < 4 || f[0].empty() || f[0].size() > LF_FACESIZE - 1 || !Number(f[1], 3, &size)
        || !Number(f[2], 3, &weight) || !Number(f[3], 1, &italic) || size == 0 || italic > 1)
        return 0;
    // The output is written only after every field has passed, so a rejected record leaves the
    // caller's LOGFONT untouched. Fields beyond the fourth are ignored.
    FillFont(window, f[0].c_str(), size, weight, italic, font);
    return 1;
}

// The font is also selected into the window when there is one. WM_SETFONT does not hand over
// ownership, so the caller must keep the handle alive while the window uses it and delete it
// afterwards.
HFONT MailCreateFont(HWND window, LPCSTR face, int weight, int italic, int points)
{
    LOGFONTA lf;
    FillFont(window, face ? face : "", points, weight, italic, &lf);
    HFONT font = CreateFontIndirectA(&lf);
    if (font && window)
        SendMessageA(window, WM_SETFONT, (WPARAM)font, FALSE);
    return font;
}

// Writes the form that MailParseFontSpec reads back. The size comes in tenths of a point and loses
// its fraction, so 105 is stored as 10.
std::string MailFontRecord(const LOGFONTA& font, int pointSize10)
{
    char face[LF_FACESIZE];
    lstrcpynA(face, font.lfFaceName, LF_FACESIZE);
    char text[LF_FACESIZE + 40];
    std::snprintf(text, sizeof text, "%s, %d, %d, %d", face, pointSize10 / 10, (int)font.lfWeight,
                  font.lfItalic ? 1 : 0);
    return text;
}

// The three outputs are set only when the class is known; on false they keep what they held.
bool MailFontKeyForClass(LPCSTR className, const char** key, const char** fallback, bool* fixedPitch)
{
    const FontKey* k = FontKeyOf(className);
    if (!k)
        return false;
    *key = k->key;
    *fallback = k->fallback;
    *fixedPitch = k->fixedPitch;
    return true;
}

int MailReadFontKey(HWND window, const char* key, const char* fallback, LOGFONTA* font)
{
    std::string setting = MailSetting("MAIL", key, 78);
    // A missing setting arrives as text that does not parse, so it takes the same path to the
    // fallback as a damaged one.
    if (MailParseFontSpec(window, setting.c_str(), font))
        return 1;
    return MailParseFontSpec(window, fallback, font);
}

void MailChooseFont(HWND frame)
{
    if (!g_app.mdiClient)
        return;
    HWND child = (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0);
    char className[32];
    if (!child || !GetClassNameA(child, className, sizeof className))
        return;
    const FontKey* k = FontKeyOf(className);
    if (!k)
        return;
    // The font belongs to a control inside the child for rows with a target id, and to the child
    // window itself for rows with 0.
    HWND target = k->target ? GetDlgItem(child, k->target) : child;
    if (!target)
        return;
    LOGFONTA lf;
    // The current record seeds the dialog through CF_INITTOLOGFONTSTRUCT. The dialog then writes
    // the choice back into the same lf, which is why lf is used for both the setting and the new
    // font.
    if (!MailReadFontKey(target, k->key, k->fallback, &lf))
        return;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = frame;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | (k->fixedPitch ? CF_FIXEDPITCHONLY : 0);
    cf.nSizeMin = 0;
    cf.nSizeMax = 30;
    cf.nFontType = REGULAR_FONTTYPE;
    cf.iPointSize = 80;
    // Zero covers both Cancel and a dialog error; either way the setting and the window stay as
    // they were.
    if (!ChooseFontA(&cf))
        return;
    MailWriteSetting("MAIL", k->key, MailFontRecord(lf, cf.iPointSize).c_str());
    HFONT font = CreateFontIndirectA(&lf);
    if (!font)
        return;
    // The old handle must be fetched before WM_SETFONT, since afterwards the control would report
    // the new one. It may be deleted only once the control has let go of it.
    HFONT old = (HFONT)SendMessageA(target, WM_GETFONT, 0, 0);
    SendMessageA(target, WM_SETFONT, (WPARAM)font, TRUE);
    bool mailbox = std::strcmp(className, MAIL_MAILBOX_CLASS) == 0;
    if (mailbox) {
        // The tree shares the list's font; the old one stays with the window.
        if (HWND tree = GetDlgItem(child, 100))
            OLSETFONT(tree, font);
    } else if (old) {
        DeleteObject(old);
    }
    // Id 101 marks the list controls of the mailbox and the address book. Their row height is set
    // from the new font's measured height, with a floor of 14 pixels.
    if (k->target == 101) {
        HDC dc = GetDC(target);
        HGDIOBJ was = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The previous font goes back into the device context before release, so the new one is
        // not left selected there.
        SelectObject(dc, was);
        ReleaseDC(target, dc);
        SendMessageA(target, LB_SETITEMHEIGHT, 0, tm.tmHeight < 14 ? 14 : tm.tmHeight);
    }
    InvalidateRect(target, nullptr, TRUE);
}

// ---- Placements -------------------------------------------------------------------------------

bool MailParsePlacement(const char* text, RECT* rect, int* show)
{
    std::vector<std::string> f = Fields(text ? text : "");
    // The order is left, top, right, bottom, show command, as in "10, 20, 650, 500, 1". Further
    // fields are ignored.
    if (f.size() < 5)
        return false;
    long v[5];
    for (int i = 0; i < 5; ++i) {
        const std::string& s = f[(size_t)i];
        size_t at = s[0] == '-' ? 1 : 0;
        // Rejects an empty field and a lone minus sign. Seven characters at most, sign included,
        // keeps every value well inside the range of a long.
        if (s.size() <= at || s.size() > 7)
            return false;
        for (size_t j = at; j < s.size(); ++j)
            if (!std::isdigit((unsigned char)s[j]))
                return false;
        v[i] = std::strtol(s.c_str(), nullptr, 10);
    }
    RECT r = {(LONG)v[0], (LONG)v[1], (LONG)v[2], (LONG)v[3]};
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    // A rectangle that lies wholly off every screen cannot be reached: as missing.
    RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    // The virtual screen spans all monitors and its origin can be negative, so the right and
    // bottom edges are counted from that origin.
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT both;
    if (!IntersectRect(&both, &r, &screen))
        return false;
    *rect = r;
    *show = (int)v[4];
    return true;
}

int MailSavePlacement(HWND window, LPCSTR key)
{
    if (!IsWindow(window))
        return 0;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(window, &wp))
        return 0;
    char text[80];
    // rcNormalPosition is the restored rectangle even while the window is minimized or maximized,
    // so the record keeps a usable size along with the show state.
    std::snprintf(text, sizeof text, "%ld, %ld, %ld, %ld, %u", wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                  wp.rcNormalPosition.right, wp.rcNormalPosition.bottom, wp.showCmd);
    return Profile_writeString("MAIL", key, text, "QORWIN.INI");
}

// Returns the saved show command, or -1 when nothing usable is stored; in that case rect is not
// written.
int MailLoadPlacement(LPCSTR className, RECT* rect)
{
    const char* key = nullptr;
    for (const PlacementKey& k : kPlacementKeys)
        if (className && std::strcmp(k.className, className) == 0)
            key = k.key;
    if (!key)
        return -1;
    std::string text = MailSetting("MAIL", key, 39);
    RECT saved;
    int show;
    if (text.empty() || !MailParsePlacement(text.c_str(), &saved, &show))
        return -1;
    bool another = false;
    if (g_app.mdiClient && std::strcmp(className, MAIL_FRAME_CLASS) != 0) {
        for (HWND child = GetWindow(g_app.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32];
            // Owned windows under the MDI client, such as icon titles, are not documents and do
            // not count.
            if (GetWindow(child, GW_OWNER))
                continue;
            if (GetClassNameA(child, name, sizeof name) && std::strcmp(name, className) == 0)
                another = true;
        }
    }
    if (another) {
        // A second window of the same class keeps the saved size but lets Windows pick the place,
        // so it does not cover the first. The size travels as an offset: a width of 640 is stored
        // as CW_USEDEFAULT + 640, and MailCreateChild subtracts it again.
        rect->left = rect->top = CW_USEDEFAULT;
        rect->right = CW_USEDEFAULT + (saved.right - saved.left);
        rect->bottom = CW_USEDEFAULT + (saved.bottom - saved.top);
    } else {
        *rect = saved;
    }
    return show;
}
