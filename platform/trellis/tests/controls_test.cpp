// TRELLIS's control classes in a template of a data-file module, run as the
// programs run their dialogs, clicked and typed at with xdotool, and looked
// at on the screen and through WM_PRINTCLIENT.
#include "trellis.h"
#include "qortest.h"
#include "tlhost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives the control classes through a dialog whose procedure, rigProc, records queries and clicks
// and answers TLN_PAINTING as the test's Rig says. The fixture loads the library and the template
// module once for the suite. A test then opens the dialog modelessly, or runs a body inside its
// modal loop, and calls pump to have posted messages and real input handled. Results are read from
// messages, from a Snapshot's bitmap or from a screenshot. Because rigProc reaches the Rig through
// g_rig, that pointer must be set for as long as a dialog lives.
enum {
    kName = 300, kNameEdit, kOptions, kEcho, kWrap, kText, kBinary, kPanel, kHold, kSwatch1, kSwatch2, kMeter,
    kSampleArea, kSample, kRight
};
constexpr UINT kRunBody = WM_APP + 1;

const COLORREF kOff = RGB(200, 0, 0), kOn = RGB(0, 160, 0);
// Indexed by the state of a swatch query, so the colour on the screen tells which state was asked:
// the checked and focus bits together give 0 to 3.
const COLORREF kSwatchStates[4] = {RGB(0, 0, 160), RGB(0, 200, 200), RGB(160, 0, 160), RGB(250, 160, 0)};
const COLORREF kSampleText = RGB(255, 0, 0), kSampleBack = RGB(255, 255, 0), kParentBack = RGB(150, 200, 255);

// The caller owns the bitmap and deletes it. It is selected out of the DC before the return,
// because a bitmap can be selected into one DC at a time and the control needs it in its own.
HBITMAP solid(int width, int height, COLORREF color)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

struct Asked {
    int id;
    WORD state, kind;
};

// How the dialog answers the indicator's query: with no call at all, with a bitmap, with a null
// handle, with a handle of another kind, or by destroying the control that asks.
enum class Answer { none, picture, null, notABitmap, destroy };

// What the dialog of a test does and saw.
struct Rig {
    // Grows with every query of every control; a test that wants the queries of one paint clears
    // it just before.
    std::vector<Asked> asked;
    std::vector<int> clicked;
    Answer hold = Answer::picture;
    HBITMAP holdPictures[2]{};
    HBITMAP swatchPictures[4]{};
    HBRUSH sampleBrush = nullptr;
    HBRUSH parentBrush = nullptr;
    std::function<void(HWND)> body;

    size_t askedFor(int id, WORD kind, WORD state) const
    {
        size_t n = 0;
        for (const Asked& a : asked)
            n += a.id == id && a.kind == kind && a.state == state;
        return n;
    }
};
Rig* g_rig;

TLSETBUTTONBITMAPPROC g_setPicture;
TLSETTEXTCOLORPROC g_setTextColor;
TLSETBKBRUSHPROC g_setBrush;

// Answers TRELLIS as the Telnet front end's status bar and Colors dialog
// do; the sample's brush is made afresh for every paint, the old one deleted.
void answerPainting(HWND dialog, HWND control, WORD state, WORD kind)
{
    Rig& rig = *g_rig;
    int id = GetDlgCtrlID(control);
    rig.asked.push_back({id, state, kind});
    if (kind == TLPK_INDICATOR && id == kHold) {
        switch (rig.hold) {
        case Answer::none:
            break;
        case Answer::picture:
            // The mask keeps the index within the two pictures. A checked indicator asks with
            // state 1 and gets the kOn picture, an unchecked one the kOff picture.
            g_setPicture(control, rig.holdPictures[state & 1]);
            break;
        case Answer::null:
            g_setPicture(control, nullptr);
            break;
        case Answer::notABitmap:
            // A valid GDI handle that is no bitmap, so the control has to find out its kind and
            // not just whether it is null.
            g_setPicture(control, (HBITMAP)GetStockObject(GRAY_BRUSH));
            break;
        case Answer::destroy:
            // This runs inside the control's own SendMessage, so the control is gone when the call
            // returns to it; TrellisAskParent reports that as FALSE.
            DestroyWindow(control);
            break;
        }
    } else if (kind == TLPK_SWATCH && (id == kSwatch1 || id == kSwatch2) && state < 4) {
        g_setPicture(control, rig.swatchPictures[state]);
    } else if (kind == TLPK_SAMPLE) {
        // Any static or canvas in the dialog asks with this kind, so the brush is replaced on each
        // of their paints. Both controls get the new brush before the old one is deleted; in the
        // other order they would hold a deleted handle for a while.
        HBRUSH fresh = CreateSolidBrush(kSampleBack);
        g_setTextColor(GetDlgItem(dialog, kSample), nullptr, kSampleText);
        g_setBrush(GetDlgItem(dialog, kSampleArea), fresh);
        g_setBrush(GetDlgItem(dialog, kSample), fresh);
        if (rig.sampleBrush)
            DeleteObject(rig.sampleBrush);
        rig.sampleBrush = fresh;
    }
}

INT_PTR CALLBACK rigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Topmost, so that no other window covers the dialog when a screenshot is taken or xdotool
        // clicks at a screen point.
        SetWindowPos(dialog, HWND_TOPMOST, 120, 100, 0, 0, SWP_NOSIZE);
        // Posted rather than called, so the body runs from the message loop once the dialog has
        // been created, and may pump messages or end the dialog. In a modeless test the body is
        // empty and the message merely shows the window.
        PostMessageA(dialog, kRunBody, 0, 0);
        return TRUE;
    case kRunBody:
        ShowWindow(dialog, SW_SHOW);  // a modal dialog shows itself only once its queue is empty
        if (g_rig->body)
            g_rig->body(dialog);
        return TRUE;
    case TLN_PAINTING:
        answerPainting(dialog, (HWND)wParam, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // A dialog procedure returns the brush of a WM_CTLCOLOR message directly as its result.
        // FALSE leaves the other controls to the dialog manager's default, so kRight alone shows
        // the parent's colour.
        if (GetDlgCtrlID((HWND)lParam) == kRight)
            return (INT_PTR)g_rig->parentBrush;
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != IDOK)
            g_rig->clicked.push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// A control drawn by WM_PRINTCLIENT into a 32-bit bitmap first filled with `under`.
class Snapshot {
public:
    // The default `under` is a colour that the tests give to no control, so a pixel that still has
    // it was not painted.
    explicit Snapshot(HWND control, COLORREF under = RGB(255, 0, 255))
    {
        RECT r;
        GetClientRect(control, &r);
        width = r.right;
        height = r.bottom;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, so that pixel (x, y) is bits_[y
        // * width + x]; 32-bit rows need no padding.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(under);
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
        // TrellisPaint draws into the DC passed here and calls no BeginPaint, so a snapshot leaves
        // the window's update region as it was. The control still asks its parent first where its
        // class does so, which adds to rig.asked.
        SendMessageA(control, WM_PRINTCLIENT, (WPARAM)dc_, PRF_CLIENT);
        // GDI may batch its drawing; the pixels can be read through bits_ only after a flush.
        GdiFlush();
    }
    ~Snapshot()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF at(int x, int y) const
    {
        // A pixel of the bitmap holds red in bits 16 to 23, a COLORREF holds it in the lowest
        // byte. So 0x00C80000 in the bitmap becomes RGB(200, 0, 0), which is 0x000000C8.
        DWORD p = bits_[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of `color` in [left, right) x [top, bottom).
    int count(COLORREF color, int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += at(x, y) == color;
        return n;
    }
    int count(COLORREF color) const { return count(color, 0, 0, width, height); }
    bool operator==(const Snapshot& other) const
    {
        // Sizes come first: the loop below indexes both bitmaps by this one's width and height.
        if (width != other.width || height != other.height)
            return false;
        for (int i = 0; i < width * height; ++i)
            if (bits_[i] != other.bits_[i])
                return false;
        return true;
    }
    int width = 0, height = 0;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};

// Colours at screen points of a screenshot, read by one ImageMagick run.
std::vector<COLORREF> screenPixels(const std::string& shot, const std::vector<POINT>& points)
{
    // Three numbers for each point, in the order red, green, blue. ImageMagick gives a channel as
    // 0 to 1, so it is scaled and rounded: 200 / 255 becomes 200.5 after adding the half and is
    // cut to 200.
    std::string format;
    for (POINT p : points) {
        std::string at = "p{" + std::to_string(p.x) + "," + std::to_string(p.y) + "}";
        for (const char* c : {".r", ".g", ".b"})
            format += "%[fx:int(255*" + at + c + "+0.5)] ";
    }
    std::string out;
    qortest::RunHost("convert " + qortest::ShellQuote(shot) + " -format " + qortest::ShellQuote(format) + " info:",
                     &out);
    std::vector<COLORREF> colors;
    const char* s = out.c_str();
    for (size_t i = 0; i < points.size(); ++i) {
        char* end;
        long r = strtol(s, &end, 10), g = strtol(end, &end, 10), b = strtol(end, &end, 10);
        // strtol leaves `end` where it began when it finds no number, so this ends the loop once
        // the output is used up.
        if (end == s)
            break;
        colors.push_back(RGB(r, g, b));
        s = end;
    }
    // The result has one entry for each point even if the command failed, so callers may index it;
    // CLR_INVALID equals no colour a pixel can have.
    colors.resize(points.size(), CLR_INVALID);
    return colors;
}

// A plain sum from 0 to 765, good enough to tell the light side of a 3-D edge from its dark side
// without knowing the exact system colours.
int brightness(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

class Controls : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = tltest::LoadTrellis();
        ASSERT_TRUE(library_);
        module_ = tltest::LoadTemplates();
        ASSERT_TRUE(module_);
        dialogBoxParam_ = (TLDIALOGBOXPARAMPROC)(void*)GetProcAddress(library_, "TLDIALOGBOXPARAM");
        createDialogParam_ = (TLCREATEDIALOGPARAMPROC)(void*)GetProcAddress(library_, "TLCREATEDIALOGPARAM");
        g_setPicture = (TLSETBUTTONBITMAPPROC)(void*)GetProcAddress(library_, "TLSETBUTTONBITMAP");
        g_setTextColor = (TLSETTEXTCOLORPROC)(void*)GetProcAddress(library_, "TLSETTEXTCOLOR");
        g_setBrush = (TLSETBKBRUSHPROC)(void*)GetProcAddress(library_, "TLSETBKBRUSH");
        ASSERT_TRUE(dialogBoxParam_ && createDialogParam_ && g_setPicture && g_setTextColor && g_setBrush);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary((HMODULE)module_);
        FreeLibrary(library_);
    }

    void SetUp() override
    {
        // Must come before any dialog is made, since rigProc uses the pointer without testing it.
        g_rig = &rig;
        rig.holdPictures[0] = solid(30, 16, kOff);
        rig.holdPictures[1] = solid(30, 16, kOn);
        for (int i = 0; i < 4; ++i)
            rig.swatchPictures[i] = solid(16, 16, kSwatchStates[i]);
        rig.parentBrush = CreateSolidBrush(kParentBack);
    }
    void TearDown() override
    {
        // A test that fails between its mousedown and its mouseup would otherwise leave the button
        // held for the next one.
        qortest::Xdotool("mouseup 1");
        // The dialog goes before the bitmaps and brushes its controls still refer to, and before
        // g_rig is cleared, because messages sent during destruction still reach rigProc.
        if (dialog)
            DestroyWindow(dialog);
        for (HBITMAP b : rig.holdPictures)
            DeleteObject(b);
        for (HBITMAP b : rig.swatchPictures)
            DeleteObject(b);
        DeleteObject(rig.sampleBrush);
        DeleteObject(rig.parentBrush);
        g_rig = nullptr;
    }

    // The template as a modeless dialog on the screen, with the focus in it.
    void openModeless()
    {
        dialog = createDialogParam_(module_, "CONTROLS", nullptr, rigProc, 0);
        ASSERT_TRUE(dialog);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        // A condition that is never true makes pump run for its full time; here that lets
        // activation and the first paints finish.
        pump([] { return false; }, 150);
    }

    // Messages as a modeless dialog's loop takes them: keys through the dialog
    // manager. Bounded even when paints never stop coming.
    bool pump(const std::function<bool()>& done, DWORD waitMs = 5000)
    {
        DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            // The time is checked for each message too, as PeekMessageA goes on returning WM_PAINT
            // while a window stays invalid. The unsigned subtraction stays right when the tick
            // count wraps around.
            while (GetTickCount() - start <= waitMs && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // IsDialogMessageA has already dispatched what it accepts; dispatching again would
                // deliver the message twice.
                if (dialog && IsDialogMessageA(dialog, &msg))
                    continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // Tested before the deadline, so a condition met by the last messages still counts as
            // reached.
            if (done())
                return true;
            if (GetTickCount() - start > waitMs)
                return false;
            // Wakes for new input or after 10 ms, whichever is first, so the condition and the
            // deadline are looked at again even when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    UINT check(int id) const { return (UINT)SendMessageA(item(id), BM_GETCHECK, 0, 0); }
    // A screen point in a control, `dx` from its left edge (its middle when -1).
    POINT inside(int id, int dx = -1) const
    {
        RECT r;
        GetWindowRect(item(id), &r);
        return {dx < 0 ? (r.left + r.right) / 2 : r.left + dx, (r.top + r.bottom) / 2};
    }
    static std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    static inline HMODULE library_;
    static inline HINSTANCE module_;
    static inline TLDIALOGBOXPARAMPROC dialogBoxParam_;
    static inline TLCREATEDIALOGPARAMPROC createDialogParam_;
    Rig rig;
    HWND dialog = nullptr;
};

TEST_F(Controls, SettersAreBoundByOrdinalAndRefuseOtherWindows)
{
    struct {
        int ordinal;
        const char* name;
    } exports[] = {{TRELLIS_ORD_TLSETBUTTONBITMAP, "TLSETBUTTONBITMAP"},
                   {TRELLIS_ORD_TLSETTEXTCOLOR, "TLSETTEXTCOLOR"},
                   {TRELLIS_ORD_TLSETBKBRUSH, "TLSETBKBRUSH"}};
    for (auto e : exports) {
        FARPROC byOrdinal = GetProcAddress(library_, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_TRUE(byOrdinal) << e.name;
        EXPECT_EQ(byOrdinal, GetProcAddress(library_, e.name)) << e.name;
    }

    openModeless();
    HWND button = CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, dialog, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HBITMAP picture = rig.holdPictures[0];
    HBRUSH brush = rig.parentBrush;
    // No window, a window of a system class, the dialog itself and a number that is no window. The
    // setters refuse the first and last because IsWindow or the null test fails, the others
    // because their class atom is not in the library's table.
    for (HWND w : {(HWND) nullptr, button, dialog, (HWND)(LONG_PTR)0x123456}) {
        EXPECT_FALSE(g_setPicture(w, picture));
        EXPECT_FALSE(g_setTextColor(w, nullptr, kSampleText));
        EXPECT_FALSE(g_setBrush(w, brush));
    }
    // Pictures are for buttons; colours and brushes for every class.
    for (int id : {kName, kOptions, kMeter})
        EXPECT_FALSE(g_setPicture(item(id), picture)) << id;
    for (int id : {kName, kOptions, kEcho, kText, kMeter}) {
        EXPECT_TRUE(g_setTextColor(item(id), nullptr, kSampleText)) << id;
        EXPECT_TRUE(g_setBrush(item(id), brush)) << id;
    }
    EXPECT_TRUE(g_setPicture(item(kEcho), picture));
    EXPECT_TRUE(g_setPicture(item(kText), picture));
}

// Runs without TLINIT, as the Telnet front end's first templates do.
TEST_F(Controls, ATemplateOfEveryClassRunsModallyAndShowsThePicturesAsked)
{
    // The body runs inside the modal loop, before dialogBoxParam_ returns. Storing the handle in
    // the fixture lets item, inside and pump work on this dialog.
    rig.body = [&](HWND d) {
        dialog = d;
        CheckDlgButton(d, kHold, BST_CHECKED);
        CheckRadioButton(d, kSwatch1, kSwatch2, kSwatch1);
        // As the mail client's status bar drives its meter.
        EXPECT_EQ(SendDlgItemMessageA(d, kMeter, TLM_GETRANGE, 0, 0), 100);
        EXPECT_EQ(SendDlgItemMessageA(d, kMeter, TLM_SETRANGE, 10, 0), 100);
        EXPECT_EQ(SendDlgItemMessageA(d, kMeter, TLM_SETPOS, 5, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kMeter, TLM_GETRANGE, 0, 0), 10);
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pump([&] { return rig.askedFor(kHold, TLPK_INDICATOR, 1) && rig.askedFor(kSwatch1, TLPK_SWATCH, 1); });
        pump([] { return false; }, 200);

        // A sample whose brush is new at every paint still settles.
        size_t asked = rig.asked.size();
        pump([] { return false; }, 300);
        EXPECT_EQ(rig.asked.size(), asked);

        std::string shot = qortest::Screenshot("trellis-controls");
        ASSERT_FALSE(shot.empty());
        RECT meter, options, panel, area;
        GetWindowRect(item(kMeter), &meter);
        GetWindowRect(item(kOptions), &options);
        GetWindowRect(item(kPanel), &panel);
        GetWindowRect(item(kSampleArea), &area);
        // Position 5 of 10 fills half the meter. A tenth of the width in from either end is
        // therefore well inside the bar or the rest, and away from the centred text: at width 200
        // the points are 20 and 180, the bar ends near 100.
        int mid = (meter.top + meter.bottom) / 2, w = meter.right - meter.left;
        int optionsMid = (options.top + options.bottom) / 2, panelMid = (panel.top + panel.bottom) / 2;
        std::vector<COLORREF> seen = screenPixels(
            shot, {inside(kHold), inside(kSwatch1), inside(kSwatch2), {meter.left + w / 10, mid},
                   {meter.right - w / 10, mid}, {area.left + 3, area.bottom - 4}, {options.left, optionsMid},
                   {options.right - 1, optionsMid}, {panel.left, panelMid}, {panel.right - 1, panelMid}});
        EXPECT_EQ(seen[0], kOn);
        EXPECT_EQ(seen[1], kSwatchStates[TLPS_CHECKED]);
        EXPECT_EQ(seen[2], kSwatchStates[0]);
        EXPECT_EQ(seen[3], GetSysColor(COLOR_HIGHLIGHT));  // half a bar
        EXPECT_EQ(seen[4], GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(seen[5], kSampleBack);
        // The outermost left and right columns are compared, halfway down, where neither a caption
        // nor a corner can be hit.
        EXPECT_LT(brightness(seen[6]), brightness(seen[7])) << "a sunken frame is dark at its top left";
        EXPECT_GT(brightness(seen[8]), brightness(seen[9])) << "a raised one light";

        // The meter's text over both halves, inverted over the bar.
        Snapshot m(item(kMeter));
        // Text in the highlight colour must appear left of the middle and none in the window
        // colour, which shows that each of the two text passes is clipped to its part. One pixel
        // on each side is left out for the frame.
        int half = m.width / 2;
        EXPECT_GT(m.count(GetSysColor(COLOR_HIGHLIGHTTEXT), 1, 1, half, m.height - 1), 0);
        EXPECT_EQ(m.count(GetSysColor(COLOR_WINDOWTEXT), 1, 1, half, m.height - 1), 0);
        EXPECT_GT(m.count(GetSysColor(COLOR_WINDOWTEXT), half, 1, m.width - 1, m.height - 1), 0);

        EXPECT_TRUE(rig.askedFor(kSample, TLPK_SAMPLE, 0));
        EXPECT_TRUE(rig.askedFor(kOptions, TLPK_SAMPLE, 0));
        for (const Asked& a : rig.asked)
            EXPECT_NE(a.id, kMeter) << "the meter asks nothing";
        // Getting 77 back from dialogBoxParam_ shows that the dialog ended here and was not closed
        // or refused in some other way.
        EndDialog(d, 77);
    };
    EXPECT_EQ(dialogBoxParam_(module_, "CONTROLS", nullptr, rigProc, 0), 77);
    // The modal call has already destroyed the window, so TearDown must not do it again.
    dialog = nullptr;
}

TEST_F(Controls, ClicksCheckOptionsAndPassThroughTheCanvasAroundThem)
{
    openModeless();
    CheckRadioButton(dialog, kText, kBinary, kText);
    // The rows run in order on one dialog and each starts from what the last one left: the second
    // click on kEcho takes it from 1 back to 0. The four states are checked after every click, so
    // a change to the wrong control shows as well.
    struct Case {
        int id;
        UINT echo, wrap, text, binary;
    } cases[] = {
        {kEcho, 1, 0, 1, 0},    // lies on the Options canvas, which comes first in the template
        {kEcho, 0, 0, 1, 0},
        {kWrap, 0, 0, 1, 0},    // a manual check box only tells its parent
        {kBinary, 0, 0, 0, 1},  // an option unchecks the others of its group
        {kText, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        size_t clicks = rig.clicked.size();
        ASSERT_EQ(qortest::Xdotool("mousemove " + at(inside(c.id, 6)) + " click 1"), 0);
        // The click travels through the window system and arrives later, so the states may be read
        // only after the parent has had its notification.
        ASSERT_TRUE(pump([&] { return rig.clicked.size() > clicks; })) << c.id;
        EXPECT_EQ(rig.clicked.back(), c.id);
        EXPECT_EQ(check(kEcho), c.echo) << c.id;
        EXPECT_EQ(check(kWrap), c.wrap) << c.id;
        EXPECT_EQ(check(kText), c.text) << c.id;
        EXPECT_EQ(check(kBinary), c.binary) << c.id;
        EXPECT_EQ(GetFocus(), item(c.id));
    }

    // Pressed, then released elsewhere: no click.
    size_t clicks = rig.clicked.size();
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(inside(kEcho, 6)) + " mousedown 1"), 0);
    // Waits until the press has been handled; moving away earlier could test a press that never
    // reached the control.
    ASSERT_TRUE(pump([&] { return SendMessageA(item(kEcho), BM_GETSTATE, 0, 0) & BST_PUSHED; }));
    std::string shot = qortest::Screenshot("trellis-pressed");
    // The release happens over another control, yet the pushed state of kEcho must end, so kEcho
    // has to hear of a release outside its own rectangle.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(inside(kRight)) + " mouseup 1"), 0);
    ASSERT_TRUE(pump([&] { return !(SendMessageA(item(kEcho), BM_GETSTATE, 0, 0) & BST_PUSHED); }));
    // Nothing signals a click that does not come, so a wrong notification gets 100 ms to arrive
    // before the count is compared.
    pump([] { return false; }, 100);
    EXPECT_EQ(rig.clicked.size(), clicks);
    EXPECT_EQ(check(kEcho), 0u);
}

TEST_F(Controls, KeysToggleMoveThroughOptionsAndFollowMnemonics)
{
    openModeless();
    CheckRadioButton(dialog, kText, kBinary, kText);
    // Sends a real key to whichever window has the focus, then pumps until the effect shows; FALSE
    // after pump's five seconds means the key had no such effect.
    auto press = [&](const char* keys, const std::function<bool()>& done) {
        EXPECT_EQ(qortest::Xdotool(std::string("key ") + keys), 0);
        return pump(done);
    };
    SetFocus(item(kEcho));
    EXPECT_TRUE(press("space", [&] { return check(kEcho) == 1; }));
    // The mnemonic works like a click: kEcho was checked by the space bar above and is now
    // unchecked again.
    EXPECT_TRUE(press("alt+e", [&] { return check(kEcho) == 0; }));
    EXPECT_TRUE(press("alt+n", [&] { return GetFocus() == item(kNameEdit); })) << "a label's mnemonic";
    size_t clicks = rig.clicked.size();
    EXPECT_TRUE(press("alt+w", [&] { return rig.clicked.size() > clicks; }));
    EXPECT_EQ(check(kWrap), 0u);

    // Tab goes into the options at the checked one; arrows move and check.
    SetFocus(item(kWrap));
    EXPECT_TRUE(press("Tab", [&] { return GetFocus() == item(kText); }));
    EXPECT_TRUE(press("Right", [&] { return GetFocus() == item(kBinary) && check(kBinary) == 1; }));
    EXPECT_EQ(check(kText), 0u);
    // The same Tab from the same place now has to land on kBinary, which the arrow key checked, so
    // the way into the group follows the check and not the order in the template.
    SetFocus(item(kWrap));
    EXPECT_TRUE(press("Tab", [&] { return GetFocus() == item(kBinary); }));
}

// The picture the parent gives for the state asked, or a normal button.
TEST_F(Controls, PicturesFollowTheAnswersAndTheStates)
{
    openModeless();
    HWND hold = item(kHold);
    rig.hold = Answer::none;
    Snapshot normal(hold);  // the dialog answered with its picture when it was shown
    EXPECT_EQ(normal.count(kOff) + normal.count(kOn), 0);
    // Each snapshot asks the parent afresh, and neither answer supplies a usable picture, so the
    // result must match the button drawn without one, pixel for pixel.
    for (Answer a : {Answer::null, Answer::notABitmap}) {
        rig.hold = a;
        EXPECT_TRUE(Snapshot(hold) == normal);
    }

    rig.hold = Answer::picture;
    for (UINT state : {1u, 0u}) {
        CheckDlgButton(dialog, kHold, state);
        // Cleared after the state is set, so the count of exactly one covers the snapshot's own
        // query and nothing earlier.
        rig.asked.clear();
        Snapshot s(hold);
        EXPECT_EQ(rig.askedFor(kHold, TLPK_INDICATOR, (WORD)state), 1u);
        EXPECT_EQ(s.at(s.width / 2, s.height / 2), state ? kOn : kOff);
        EXPECT_EQ(s.at(0, 0), GetSysColor(COLOR_BTNFACE)) << "centred on the dialog's background";
    }

    // All four combinations of the two state bits. The state asked is also the index into
    // kSwatchStates, so the middle pixel proves that the picture drawn belongs to that query.
    struct {
        UINT check;
        bool focus;
        WORD state;
    } swatch[] = {{0, false, 0}, {1, false, TLPS_CHECKED}, {0, true, TLPS_FOCUS}, {1, true, TLPS_CHECKED | TLPS_FOCUS}};
    for (auto c : swatch) {
        SendMessageA(item(kSwatch1), BM_SETCHECK, c.check, 0);
        SetFocus(c.focus ? item(kSwatch1) : item(kNameEdit));
        rig.asked.clear();
        Snapshot s(item(kSwatch1));
        EXPECT_EQ(rig.askedFor(kSwatch1, TLPK_SWATCH, c.state), 1u) << c.state;
        EXPECT_EQ(s.at(s.width / 2, s.height / 2), kSwatchStates[c.state]) << c.state;
    }

    // A parent that destroys the control while it is asked.
    rig.hold = Answer::destroy;
    // UpdateWindow sends WM_PAINT at once, so the query, the parent's DestroyWindow and the
    // control's way out all happen inside that call. A control that went on using its record would
    // fail here.
    InvalidateRect(hold, nullptr, FALSE);
    UpdateWindow(hold);
    EXPECT_FALSE(IsWindow(hold));
}

// The mail client's meter: made by CreateWindow on its status bar, its
// range asked before it is set.
TEST_F(Controls, TheMeterFillsItsRangeAndClipsThePosition)
{
    openModeless();
    // The size of the template's meter is reused so that the two can be compared pixel by pixel at
    // the end.
    RECT field;
    GetClientRect(item(kMeter), &field);
    HWND meter = CreateWindowExA(0, TL_METER, "", WS_CHILD | WS_VISIBLE | TLMS_SUNKEN | TLMS_TEXT, 10, 150,
                                 field.right, field.bottom, dialog, (HMENU)10103, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(meter);
    // `result` is the value the message returns, `range` and `pos` what holds afterwards, and each
    // row continues from the one before. Setting range 4 at position 25000 pulls the position down
    // to 4; the next row's (WPARAM)-1 is clipped to the range and leaves it at 4, so the old value
    // returned is 4 too.
    struct Case {
        UINT message;
        WPARAM value;
        LRESULT result;
        DWORD range, pos;
    } cases[] = {
        {TLM_GETRANGE, 0, 100, 100, 0},
        {TLM_SETRANGE, 10, 100, 10, 0},
        {TLM_SETPOS, 5, 0, 10, 5},
        {TLM_SETPOS, 15, 5, 10, 10},  // above the range: a full bar
        {TLM_SETRANGE, 0, 10, 0, 0},  // no range: no bar
        {TLM_SETPOS, 3, 0, 0, 0},
        {TLM_SETRANGE, 100000, 0, 100000, 0},
        {TLM_SETPOS, 25000, 0, 100000, 25000},
        {TLM_SETRANGE, 4, 100000, 4, 4},
        {TLM_SETPOS, (WPARAM)-1, 4, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(meter, c.message, c.value, 0), c.result) << c.message << " " << c.value;
        EXPECT_EQ(SendMessageA(meter, TLM_GETRANGE, 0, 0), (LRESULT)c.range);
        Snapshot s(meter);
        int inner = s.width - 2;  // inside the sunken frame
        // The meter's own rounding, downwards: an inner width of 198 at 25000 of 100000 gives 49.5
        // and so 49 pixels. The 64-bit product keeps large positions from overflowing.
        int filled = c.range ? (int)((long long)inner * c.pos / c.range) : 0;
        // One row just inside the frame is counted, so the number of highlighted pixels is the
        // bar's length. The window text is still empty and can hide none of them.
        EXPECT_EQ(s.count(GetSysColor(COLOR_HIGHLIGHT), 1, 1, s.width - 1, 2), filled) << c.message << " " << c.value;
    }

    // Its text in the dialog's font, as a template's meter has it.
    SetWindowTextA(meter, "Receiving messages");
    SendMessageA(meter, TLM_SETRANGE, 10, 0);
    SendMessageA(meter, TLM_SETPOS, 5, 0);
    SendMessageA(item(kMeter), TLM_SETRANGE, 10, 0);
    SendMessageA(item(kMeter), TLM_SETPOS, 5, 0);
    // This meter never got a WM_SETFONT, so TrellisFont has to ask the dialog for its font;
    // another font would make the two pictures differ.
    EXPECT_TRUE(Snapshot(meter) == Snapshot(item(kMeter)));
}

TEST_F(Controls, StaticsAlignAndTakeTheirParentsAndTheirOwnColours)
{
    openModeless();
    // The first and last columns a text covers.
    auto columns = [](const Snapshot& s) {
        // The bottom right pixel stands for the background, so text must not reach that corner. A
        // control without any text gives first = width and last = -1.
        COLORREF back = s.at(s.width - 1, s.height - 1);
        int first = s.width, last = -1;
        for (int x = 0; x < s.width; ++x)
            for (int y = 0; y < s.height; ++y)
                if (s.at(x, y) != back) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    Snapshot left(item(kName)), right(item(kRight)), sample(item(kSample));
    EXPECT_LE(columns(left).first, 2);
    EXPECT_GE(columns(right).second, right.width - 3);
    auto [first, last] = columns(sample);
    // Compares the free columns on both sides: at width 100, text from 30 to 69 leaves 30 on the
    // left and 100 - 1 - 69 = 30 on the right.
    EXPECT_LE(std::abs(first - (sample.width - 1 - last)), 2) << "centred";

    EXPECT_EQ(right.at(0, 0), kParentBack) << "the parent's WM_CTLCOLORSTATIC brush";
    EXPECT_GT(right.count(GetSysColor(COLOR_WINDOWTEXT)), 0);
    EXPECT_EQ(sample.at(0, 0), kSampleBack);
    EXPECT_GT(sample.count(kSampleText), 0);
    EnableWindow(item(kRight), FALSE);
    Snapshot greyed(item(kRight));
    EXPECT_EQ(greyed.count(GetSysColor(COLOR_WINDOWTEXT)), 0);
    EXPECT_GT(greyed.count(GetSysColor(COLOR_GRAYTEXT)), 0);

    // The area fills around the sample lying on it, never over it.
    Snapshot area(item(kSampleArea), RGB(255, 0, 255));
    RECT text;
    GetWindowRect(item(kSample), &text);
    MapWindowPoints(nullptr, item(kSampleArea), (POINT*)&text, 2);
    // The canvas clips out its visible siblings before it fills, so the snapshot's first colour is
    // still there where the sample lies.
    EXPECT_EQ(area.at(text.left + 1, text.top + 1), RGB(255, 0, 255));
    EXPECT_EQ(area.at(4, area.height - 4), kSampleBack);

    // A colour set outside a paint shows; the same colour again costs no paint.
    UpdateWindow(dialog);
    RECT dirty;
    g_setTextColor(item(kName), nullptr, kSampleText);
    EXPECT_TRUE(GetUpdateRect(item(kName), &dirty, FALSE));
    // Painting empties the update region, so whatever the last check finds could only come from
    // the second, identical call.
    UpdateWindow(item(kName));
    g_setTextColor(item(kName), nullptr, kSampleText);
    EXPECT_FALSE(GetUpdateRect(item(kName), &dirty, FALSE));
}

} // namespace
