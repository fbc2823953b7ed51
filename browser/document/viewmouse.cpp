// The mouse on the page: the pointer and the status line over links, a
// click that follows, copies or asks about a link, the drag of a link with
// its drop on this window or on another program, and a right click that
// fetches a picture.
#include "ws11.h"
#include "view.h"
#include "docres.h"
#include "filedrop.h"
#include "forms.h"
#include "hooks.h"
#include "loadstate.h"
#include "options.h"
#include "services.h"
#include "url.h"
#include "winmem.h"

#include <cstring>
#include <string>

namespace {

HCURSOR g_hand;
HCURSOR g_arrow;

HCURSOR resourceCursor(UINT id)
{
    HCURSOR cursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    return cursor ? cursor : ::LoadCursorA(nullptr, IDC_ARROW);
}

// The point on an image map's picture, kept inside the picture.
CPoint mapPoint(const CMyImage* image, CPoint at)
{
    long x = at.x - image->displaySize.x, y = at.y - image->displaySize.y;
    x = x < 0 ? 0 : x > image->width ? image->width : x;
    y = y < 0 ? 0 : y > image->height ? image->height : y;
    return CPoint((int)x, (int)y);
}

CMyImage* mapImage(CHyperTextObj* element)
{
    if (!element || element->kind != ELEMENT_IMAGE || !element->object)
        return nullptr;
    CMyImage* image = (CMyImage*)element->object;
    return image->isMap ? image : nullptr;
}

CString withPoint(LPCSTR href, CPoint p)
{
    CString text;
    text.Format("%s?%d,%d", href, p.x, p.y);
    return text;
}

HWND topLevel(HWND window)
{
    return window ? ::GetAncestor(window, GA_ROOT) : nullptr;
}

// The referring page of one click: a copy, since the click's load may
// delete the document it names (a reload of the page shown).
class ClickReferrer {
public:
    explicit ClickReferrer(CWinvindeDoc* doc)
    {
        if (doc && doc->GetAddress()) {
            copy_ = doc->GetAddress();
            referringAddress = copy_;
        }
    }
    ~ClickReferrer() { referringAddress = nullptr; }

private:
    CString copy_;
};

void lookahead(CWinvindeView* view, CString address)
{
    if (address.Left(4) != "http") {
        ErrorBox_showId(IDS_NO_LOOKAHEAD, 0);
        return;
    }
    requestMethod = REQUEST_HEAD;
    view->LoadDocument(address, FALSE, FALSE, 0, nullptr);
    requestMethod = REQUEST_GET;
}

} // namespace

CHyperTextObj* CWinvindeView::ElementAt(HitRegionList& regions, CPoint client, CPoint* at)
{
    CPoint scrolled = GetDeviceScrollPosition();
    *at = CPoint(client.x + scrolled.x, client.y + scrolled.y);
    return regions.Find(*at);
}

BOOL CWinvindeView::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    // The scroll bars and borders keep their own pointers.
    if (hitTest == HTCLIENT && currentCursor) {
        ::SetCursor(currentCursor);
        return TRUE;
    }
    return CScrollView::OnSetCursor(window, hitTest, message);
}

void CWinvindeView::OnMouseMove(UINT flags, CPoint point)
{
    if (!Document_mainWindow())
        return;
    if (loadBusy) {
        CScrollView::OnMouseMove(flags, point);
        return;
    }
    CPoint at;
    CHyperTextObj* element = ElementAt(anchorRegions, point, &at);
    const BOOL anchorCursor = (browserOptions.flags & OPT_ANCHOR_CURSOR) != 0;
    if (element && element->href) {
        if (!g_hand)
            g_hand = resourceCursor(IDC_ANCHOR_HAND);
        if (anchorCursor) {
            ::SetCursor(g_hand);
            currentCursor = g_hand;
        }
        if (browserOptions.flags & OPT_SHOW_URLS) {
            CMyImage* map = mapImage(element);
            Status_setText(map ? (LPCSTR)withPoint(*element->href, mapPoint(map, at)) : (LPCSTR)*element->href);
        }
    } else {
        if (!g_arrow)
            g_arrow = ::LoadCursorA(nullptr, IDC_ARROW);
        if (anchorCursor) {
            ::SetCursor(g_arrow);
            currentCursor = g_arrow;
        }
        Status_setText("");
    }
    CScrollView::OnMouseMove(flags, point);
}

BOOL CWinvindeView::DragLink(CPoint* drop)
{
    HCURSOR allowed = resourceCursor(IDC_DRAG_DROP), refused = resourceCursor(IDC_DRAG_NO_DROP);
    HCURSOR before = ::SetCursor(allowed);
    SetCapture();
    const HWND own = topLevel(m_hWnd);
    const HWND fileManager = ::FindWindowA("WFS_Frame", nullptr);
    BOOL released = FALSE;
    MSG msg;
    for (;;) {
        // A capture taken away (another window activated, a box) ends the
        // drag without a drop: no button-up would come to this loop.
        if (::GetCapture() != m_hWnd)
            break;
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: its loop must see the quit too.
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        if (got < 0)
            break;
        if (msg.message == WM_LBUTTONUP) {
            CPoint p((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
            ::ClientToScreen(msg.hwnd, &p);
            *drop = p;
            released = TRUE;
            break;
        }
        if (msg.message == WM_MOUSEMOVE) {
            POINT cursor;
            ::GetCursorPos(&cursor);
            HWND over = topLevel(::WindowFromPoint(cursor));
            BOOL accepts = over && (over == own || over == fileManager ||
                                    (::GetWindowLongPtrA(over, GWL_EXSTYLE) & WS_EX_ACCEPTFILES));
            ::SetCursor(accepts ? allowed : refused);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(before);
    return released;
}

void CWinvindeView::OnLButtonDown(UINT flags, CPoint point)
{
    if (HWND main = Document_mainWindow())
        ::SetFocus(main);
    CPoint at;
    CHyperTextObj* element = ElementAt(anchorRegions, point, &at);
    if (!element)
        return;
    CString address = element->href ? *element->href : CString();
    if (CMyImage* map = mapImage(element)) {
        if (map->formElement) {
            // An image input submits its form with where it was hit; the
            // load may free the page, so nothing of it is read afterwards.
            const CPoint hit = mapPoint(map, at);
            CString x, y;
            x.Format("%d", hit.x);
            y.Format("%d", hit.y);
            FormValue px(0, map->inputName + ".x", x), py(0, map->inputName + ".y", y);
            CObList pairs;
            pairs.AddTail(&px);
            pairs.AddTail(&py);
            map->formElement->Submit(&pairs);
            return;
        }
        if (element->href)
            address = withPoint(*element->href, mapPoint(map, at));
    }
    if (address.IsEmpty())
        return;
    ClickReferrer referrer(GetDocument());

    const BOOL control = (flags & MK_CONTROL) != 0, shift = (flags & MK_SHIFT) != 0;
    if (control && shift) {
        if (!::OpenClipboard(m_hWnd))
            return;
        // An older text in another format would be pasted instead.
        ::EmptyClipboard();
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, address.GetLength() + 1);
        char* text = block ? (char*)::GlobalLock(block) : nullptr;
        if (text) {
            std::memcpy(text, (LPCSTR)address, address.GetLength());
            ::GlobalUnlock(block);
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        } else if (block) {
            ::GlobalFree(block);
        }
        ::CloseClipboard();
        return;
    }
    if (control) {
        address.MakeLower();
        lookahead(this, address);
        return;
    }
    CPoint drop;
    if (!DragLink(&drop))
        return;
    HWND target = topLevel(::WindowFromPoint(drop));
    if (!target)
        return;
    if (target == topLevel(m_hWnd))
        LoadDocument(address, shift || loadToDiskMode, FALSE, 0, nullptr);
    else
        DropLink(address, target, drop);
}

void CWinvindeView::DropLink(CString url, HWND target, CPoint point)
{
    FileDropSaver saver;
    saver.localFile = [](LPCSTR link, int n) { return std::string((LPCSTR)NewsUrl_localFile(link, (int16_t)n)); };
    // A save that failed removed its file and said so.
    saver.save = [this](LPCSTR link, LPCSTR path) {
        CString file = path;
        LoadDocument(link, TRUE, FALSE, 0, &file);
        return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    };
    FileDrop_link(url, target, point, saver);
}

void CWinvindeView::OnRButtonDown(UINT flags, CPoint point)
{
    CPoint at;
    CHyperTextObj* element = ElementAt(imageRegions, point, &at);
    CWinvindeDoc* doc = GetDocument();
    ClickReferrer referrer(doc);
    if (!element || element->kind != ELEMENT_IMAGE || !element->object)
        return;
    CMyImage* image = (CMyImage*)element->object;
    if (image->bitmap)
        return;
    if (flags & MK_CONTROL) {
        char* absolute = Url_parse(image->GetSource(), referringAddress ? referringAddress : "", URL_ALL);
        CString address = absolute ? absolute : "";
        winmem_free(absolute);
        lookahead(this, address);
        return;
    }
    if (doc && InlineImage_reuse(doc->firstElement, image)) {
        image->fetchResult = 0;
    } else {
        CDC* dc = GetDC();
        const uint16_t options = browserOptions.flags;
        browserOptions.flags |= OPT_INLINE_IMAGES;
        // The fetch's own result: a picture that failed keeps its ALT text.
        image->fetchResult = (uint16_t)InlineImage_fetch(element, this, dc);
        browserOptions.flags = (uint16_t)((browserOptions.flags & ~OPT_INLINE_IMAGES) | (options & OPT_INLINE_IMAGES));
        ReleaseDC(dc);
    }
    ClearTracking();
    Repaint();
}
