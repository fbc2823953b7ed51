/*
 * Centres a window over its parent, or over the desktop when the parent is missing or has no
 * readable rectangle, without changing its size.
 */
#include "support.h"

void DialogCenterOverParent(HWND window, HWND parent)
{
    RECT own, over;
    if (!GetWindowRect(window, &own))
        return;
    if (!parent || !GetWindowRect(parent, &over))
        GetWindowRect(GetDesktopWindow(), &over);
    int width = own.right - own.left, height = own.bottom - own.top;
    // A parent from 100 to 500 and a window 200 wide give 300 - 100 = 200.
    int left = (over.left + over.right) / 2 - width / 2;
    int top = (over.top + over.bottom) / 2 - height / 2;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // Child windows are placed in their parent's client coordinates.
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        POINT origin = {left, top};
        ScreenToClient(GetParent(window), &origin);
        left = origin.x;
        top = origin.y;
    }
    MoveWindow(window, left, top, width, height, TRUE);
}
