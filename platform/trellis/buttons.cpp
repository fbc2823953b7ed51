// TLCheckBox and TLRadioButton: the button styles' check and click
// behaviour, drawn as a normal button or, when the parent gives one for the
// state asked, as a picture (an indicator, a colour swatch).
#include "controls.h"
#include "trellis.h"

namespace {

constexpr int kBox = 13;  // the check box and the radio circle
constexpr int kGap = 4;   // between them and the text

// The type is a number in the low style bits, not a set of flags, so it is compared with == and
// never tested bit by bit.
LONG typeOf(HWND control)
{
    return GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
}

// The highest state the button can take. A radio button never has the third one, whatever its type
// bits say.
UINT maxCheck(HWND control, bool radio)
{
    LONG type = typeOf(control);
    return !radio && (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
}

void setCheck(HWND control, TrellisControl* c, WPARAM value, bool radio)
{
    // A value beyond the range is cut down, not refused: 2 sent to a plain check box becomes 1.
    UINT check = value > maxCheck(control, radio) ? maxCheck(control, radio) : (UINT)value;
    if (radio) {
        // Tab goes into a group of options at the checked one.
        LONG style = GetWindowLongA(control, GWL_STYLE);
        LONG wanted = check ? style | WS_TABSTOP : style & ~WS_TABSTOP;
        if (wanted != style)
            SetWindowLongA(control, GWL_STYLE, wanted);
    }
    // An unchanged state causes no repaint. The background need not be erased, as paint fills the
    // whole client area itself.
    if (check != c->check) {
        c->check = check;
        InvalidateRect(control, nullptr, FALSE);
    }
}

// The other automatic options of the group, which runs from the control
// before this one that starts it up to the next that starts another.
void uncheckGroup(HWND control)
{
    HWND start = control;
    // Walks back to the nearest sibling with WS_GROUP, which may be the control itself, or to the
    // first sibling when none has it. With A and D starting groups in A B C D, a click on C starts
    // at A, unchecks A and B and stops at D.
    while (!(GetWindowLongA(start, GWL_STYLE) & WS_GROUP)) {
        HWND before = GetWindow(start, GW_HWNDPREV);
        if (!before)
            break;
        start = before;
    }
    for (HWND s = start; s; s = GetWindow(s, GW_HWNDNEXT)) {
        if (s != start && (GetWindowLongA(s, GWL_STYLE) & WS_GROUP))
            break;
        // The type bits mean something else in other window classes, so the window is also asked
        // whether it is a radio button. BM_SETCHECK sends no BN_CLICKED, so the parent hears only
        // of the clicked one.
        if (s != control && typeOf(s) == BS_AUTORADIOBUTTON && (SendMessageA(s, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessageA(s, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void click(HWND control, TrellisControl* c, bool radio)
{
    // Only the automatic types change their own state. For the others the parent gets BN_CLICKED
    // and sets the check itself.
    LONG type = typeOf(control);
    if (radio && type == BS_AUTORADIOBUTTON) {
        setCheck(control, c, BST_CHECKED, radio);
        uncheckGroup(control);
    } else if (!radio && type == BS_AUTOCHECKBOX) {
        setCheck(control, c, c->check ? BST_UNCHECKED : BST_CHECKED, radio);
    } else if (!radio && type == BS_AUTO3STATE) {
        // Goes round 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        setCheck(control, c, (c->check + 1) % 3, radio);
    }
    // The parent may destroy the control here: nothing of it is touched after.
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED), (LPARAM)control);
}

// The picture centred; false when it cannot be drawn (not a bitmap, or
// selected into another DC), so the button is drawn as it is.
bool drawPicture(HDC dc, HBITMAP picture, const RECT& r)
{
    BITMAP bm;
    // GetObject fills a whole BITMAP only for a bitmap; for any other handle the size does not
    // match.
    if (GetObjectA(picture, sizeof bm, &bm) != sizeof bm)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    HGDIOBJ old = SelectObject(memory, picture);
    if (!old) {
        DeleteDC(memory);
        return false;
    }
    // A picture 16 wide in a control 40 wide starts at 12. A larger one gets a negative offset and
    // loses the same amount on both sides.
    int x = r.left + (r.right - r.left - bm.bmWidth) / 2;
    int y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    // The picture must leave the DC before the DC is deleted; while selected, it could not be
    // drawn through another one.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void paint(HWND control, TrellisControl* c, HDC dc, bool radio)
{
    RECT r;
    GetClientRect(control, &r);
    HBRUSH parentBrush = TrellisPrepareDC(control, c, dc);
    // The control's own brush wins over the one from the parent. The fill comes first, so it also
    // shows around a picture smaller than the control.
    FillRect(dc, &r, c->brush ? c->brush : parentBrush);
    if (c->picture && drawPicture(dc, c->picture, r))
        return;

    bool leftText = GetWindowLongA(control, GWL_STYLE) & BS_LEFTTEXT;
    int top = r.top + (r.bottom - r.top - kBox) / 2;
    int left = leftText ? r.right - kBox : r.left;
    RECT box{left, top, left + kBox, top + kBox};
    UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (c->check == BST_CHECKED)
        state |= DFCS_CHECKED;
    // Replaces the state instead of adding to it, because the third state has a button kind of its
    // own. Pushed and inactive are added afterwards so that they apply to it too.
    if (c->check == BST_INDETERMINATE)
        state = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (c->pushed)
        state |= DFCS_PUSHED;
    if (!IsWindowEnabled(control))
        state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);

    RECT text = r;
    if (leftText)
        text.right -= kBox + kGap;
    else
        text.left += kBox + kGap;
    std::string caption = TrellisWindowText(control);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    DrawTextA(dc, caption.c_str(), (int)caption.size(), &text, format);
    if (GetFocus() == control && !caption.empty()) {
        RECT measured = text;
        DrawTextA(dc, caption.c_str(), (int)caption.size(), &measured, format | DT_CALCRECT);
        int height = measured.bottom - measured.top;
        // DT_CALCRECT measures from the top and ignores the vertical centring, so the rectangle is
        // moved to where the text was drawn. Text 16 high in a control 30 high lies from 7 to 23.
        measured.top = text.top + (text.bottom - text.top - height) / 2;
        measured.bottom = measured.top + height;
        InflateRect(&measured, 2, 1);
        IntersectRect(&measured, &measured, &r);
        DrawFocusRect(dc, &measured);
    }
}

void paintCheckBox(HWND control, TrellisControl* c, HDC dc)
{
    paint(control, c, dc, false);
}

void paintRadioButton(HWND control, TrellisControl* c, HDC dc)
{
    paint(control, c, dc, true);
}

void redraw(HWND control)
{
    InvalidateRect(control, nullptr, FALSE);
}

// Serves both classes, with `radio` telling them apart. Messages that TrellisCommonMessage handles
// end there and never reach the switch.
LRESULT buttonProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, bool radio)
{
    LRESULT result;
    if (TrellisCommonMessage(control, message, wParam, lParam, &result))
        return result;
    TrellisControl* c = TrellisControlOf(control);
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        WORD state = (WORD)c->check;
        // The parent is told a radio button's state as flags, while a check box passes its check
        // value as it is.
        if (radio)
            state = (c->check ? TLPS_CHECKED : 0) | (GetFocus() == control ? TLPS_FOCUS : 0);
        // Asked before each painting, since the picture depends on the state. When the answer is
        // false, nothing more is done with the control.
        if (!TrellisAskParent(control, state, radio ? TLPK_SWATCH : TLPK_INDICATOR))
            return 0;
        return TrellisPaint(control, message, wParam, radio ? paintRadioButton : paintCheckBox);
    }
    case WM_GETDLGCODE:
        return radio ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
    case WM_LBUTTONDOWN:
        if (GetFocus() != control)
            SetFocus(control);
        // With the capture, the release arrives even when the mouse has left the control.
        SetCapture(control);
        c->tracking = true;
        c->pushed = true;
        redraw(control);
        return 0;
    case WM_MOUSEMOVE:
        if (c->tracking) {
            RECT r;
            GetClientRect(control, &r);
            // The coordinates are signed: left of the control the low word may be 0xFFFB, which
            // has to be read as -5 and not as 65531.
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            bool inside = PtInRect(&r, pt);
            if (inside != c->pushed) {
                c->pushed = inside;
                redraw(control);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (c->tracking) {
            RECT r;
            GetClientRect(control, &r);
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
            // finds nothing to cancel.
            c->tracking = false;
            c->pushed = false;
            ReleaseCapture();
            redraw(control);
            // The click comes last because the parent may destroy the control in it. A release
            // outside the control is no click.
            if (PtInRect(&r, pt))
                click(control, c, radio);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture during a press: the button comes up again without a
        // click.
        if (c->tracking) {
            c->tracking = false;
            c->pushed = false;
            redraw(control);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !(lParam & 0x40000000)) {  // not a repeat
            c->spaceDown = true;
            c->pushed = true;
            redraw(control);
            return 0;
        }
        break;
    case WM_KEYUP:
        // spaceDown shows that the key went down here. A space pressed in another control and
        // released in this one does not click.
        if (wParam == VK_SPACE && c->spaceDown) {
            c->spaceDown = false;
            if (c->pushed && !c->tracking) {
                c->pushed = false;
                redraw(control);
                click(control, c, radio);
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        redraw(control);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus cancels a press by key or mouse. `tracking` is left to ReleaseCapture,
        // whose WM_CAPTURECHANGED clears it.
        c->spaceDown = false;
        c->pushed = false;
        if (c->tracking)
            ReleaseCapture();
        redraw(control);
        return 0;
    case BM_GETCHECK:
        return c->check;
    case BM_SETCHECK:
        setCheck(control, c, wParam, radio);
        return 0;
    case BM_GETSTATE:
        return c->check | (c->pushed ? BST_PUSHED : 0) | (GetFocus() == control ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (c->pushed != (wParam != 0)) {
            c->pushed = wParam != 0;
            redraw(control);
        }
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(control)) {
            if (GetFocus() != control)
                SetFocus(control);
            // SetFocus runs handlers of other windows, which may destroy this control. The click
            // goes on only if the handle still belongs to the same record.
            if (IsWindow(control) && TrellisControlOf(control) == c)
                click(control, c, radio);
        }
        return 0;
    }
    return DefWindowProcA(control, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK TrellisCheckBoxProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return buttonProc(control, message, wParam, lParam, false);
}

LRESULT CALLBACK TrellisRadioButtonProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    return buttonProc(control, message, wParam, lParam, true);
}
