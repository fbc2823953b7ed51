// Control bars on the common controls: they join their frame in creation
// order, hand their commands and notifications to it and take their state
// from its command route at idle time.
#include "afximpl.h"
#include "afxext.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

static void initCommonControls()
{
    static bool done;
    if (!done) {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&icc);
        done = true;
    }
}

CControlBar::~CControlBar()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
}

void CControlBar::JoinFrame(CWnd* pParentWnd, DWORD dwStyle)
{
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    if (!m_dwStyle)
        m_dwStyle = CBRS_ALIGN_TOP;
    CWnd* frame = pParentWnd;
    if (frame && !frame->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        frame = frame->GetParentFrame();
    m_pDockSite = (CFrameWnd*)frame;
    if (m_pDockSite)
        m_pDockSite->AddControlBar(this);
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return m_sizeDefault;
}

void CControlBar::PostNcDestroy()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IDLEUPDATECMDUI:
        if (IsVisible()) {
            CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame();
            if (target)
                OnUpdateCmdUI(target, (BOOL)wParam);
        }
        return 0;
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
        // The frame answers for the bar's controls.
        HWND owner = ::GetParent(m_hWnd);
        if (owner)
            return ::SendMessageA(owner, message, wParam, lParam);
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// CToolBar

namespace {
class ToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        ::SendMessageA(m_pOther->m_hWnd, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    }
    void SetCheck(int nCheck) override
    {
        ::SendMessageA(m_pOther->m_hWnd, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? TRUE : FALSE, 0));
    }
    void SetText(LPCSTR) override {}
};
}

CToolBar::~CToolBar()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    delete[] m_pIDs;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    initCommonControls();
    DWORD style = (dwStyle & (WS_VISIBLE | WS_CHILD)) | WS_CHILD | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                  CCS_NOPARENTALIGN | CCS_NORESIZE;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, style, 0, 0, 0, 0, SafeHwnd(pParentWnd),
                        (HMENU)(UINT_PTR)nID))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    JoinFrame(pParentWnd, dwStyle);
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName)
{
    HBITMAP bmp = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION);
    if (!bmp)
        return FALSE;
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = bmp;
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    delete[] m_pIDs;
    m_pIDs = nullptr;
    m_nCount = 0;
    if (nIDCount > 0 && lpIDArray) {
        m_pIDs = new UINT[nIDCount];
        for (int i = 0; i < nIDCount; ++i)
            m_pIDs[i] = lpIDArray[i];
        m_nCount = nIDCount;
    }
    Rebuild();
    return TRUE;
}

void CToolBar::Rebuild()
{
    if (!m_hWnd)
        return;
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    HIMAGELIST old = m_hImages;
    m_hImages = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, 16, 16);
    if (m_hBitmap)
        ImageList_AddMasked(m_hImages, m_hBitmap, RGB(192, 192, 192));
    SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_hImages);
    if (old)
        ImageList_Destroy(old);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(m_sizeImage.cx, m_sizeImage.cy));
    int image = 0;
    for (int i = 0; i < m_nCount; ++i) {
        TBBUTTON b = {};
        b.idCommand = (int)m_pIDs[i];
        if (m_pIDs[i] == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 6;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = image++;
        }
        SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(m_sizeButton.cx, m_sizeButton.cy));
    m_sizeDefault = CSize(0, m_sizeButton.cy + 6);
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    Invalidate();
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_pIDs[i] == nIDFind)
            return i;
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pIDs[nIndex] : ID_SEPARATOR;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    SendMessage(TB_GETITEMRECT, nIndex, (LPARAM)lpRect);
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    UINT id = GetItemID(nIndex);
    if (id == ID_SEPARATOR)
        return TBBS_SEPARATOR;
    UINT style = 0;
    LRESULT state = SendMessage(TB_GETSTATE, id);
    if (!(state & TBSTATE_ENABLED))
        style |= TBBS_DISABLED;
    if (state & TBSTATE_CHECKED)
        style |= TBBS_CHECKED;
    return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    UINT id = GetItemID(nIndex);
    if (id == ID_SEPARATOR)
        return;
    BYTE state = 0;
    if (!(nStyle & TBBS_DISABLED))
        state |= TBSTATE_ENABLED;
    if (nStyle & TBBS_CHECKED)
        state |= TBSTATE_CHECKED;
    SendMessage(TB_SETSTATE, id, MAKELPARAM(state, 0));
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    nID = GetItemID(nIndex);
    nStyle = GetButtonStyle(nIndex);
    iImage = 0;
    for (int i = 0; i < nIndex && i < m_nCount; ++i)
        if (m_pIDs[i] != ID_SEPARATOR)
            ++iImage;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    m_pIDs[nIndex] = nID;
    Rebuild();
    SetButtonStyle(nIndex, nStyle);
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL)
{
    int h = m_nHeight ? m_nHeight : m_sizeButton.cy + 6;
    return CSize(0, h);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    ToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = m_nCount;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pIDs[i] == ID_SEPARATOR)
            continue;
        state.m_nIndex = i;
        state.m_nID = m_pIDs[i];
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}

// CStatusBar

namespace {
class StatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle(m_nIndex);
        UINT wanted = bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        if (wanted != style)
            bar->SetPaneStyle(m_nIndex, wanted);
    }
    void SetCheck(int nCheck) override
    {
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle(m_nIndex);
        UINT wanted = nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        if (wanted != style)
            bar->SetPaneStyle(m_nIndex, wanted);
    }
    void SetText(LPCSTR lpszText) override { ((CStatusBar*)m_pOther)->SetPaneText(m_nIndex, lpszText); }
};
}

CStatusBar::~CStatusBar()
{
    if (m_hWnd)
        DestroyWindow();
    delete[] m_pPanes;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    initCommonControls();
    DWORD style = (dwStyle & WS_VISIBLE) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, style, 0, 0, 0, 0, SafeHwnd(pParentWnd),
                        (HMENU)(UINT_PTR)nID))
        return FALSE;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    m_nHeight = tm.tmHeight + tm.tmExternalLeading + 8;
    if (m_nHeight < 20)
        m_nHeight = 20;
    m_sizeDefault = CSize(0, m_nHeight);
    JoinFrame(pParentWnd, (dwStyle & CBRS_ALIGN_ANY) ? dwStyle : CBRS_BOTTOM);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    delete[] m_pPanes;
    m_pPanes = nullptr;
    m_nCount = 0;
    if (nIDCount <= 0)
        return TRUE;
    m_pPanes = new Pane[nIDCount];
    m_nCount = nIDCount;
    BOOL ok = TRUE;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
    for (int i = 0; i < nIDCount; ++i) {
        Pane& p = m_pPanes[i];
        p.nID = lpIDArray[i];
        p.nStyle = SBPS_NORMAL;
        p.cxWidth = 0;
        if (p.nID == ID_SEPARATOR) {
            p.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
        } else {
            if (!p.text.LoadString(p.nID))
                ok = FALSE;
            SIZE sz = {0, 0};
            ::GetTextExtentPoint32A(dc, p.text, p.text.GetLength(), &sz);
            p.cxWidth = sz.cx;
        }
    }
    if (m_nCount && m_pPanes[0].nID == ID_SEPARATOR)
        m_pPanes[0].nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    ApplyParts();
    return ok;
}

void CStatusBar::ApplyParts()
{
    if (!m_hWnd || m_nCount == 0)
        return;
    CRect client;
    GetClientRect(&client);
    int fixed = 0;
    for (int i = 0; i < m_nCount; ++i)
        if (!(m_pPanes[i].nStyle & SBPS_STRETCH))
            fixed += m_pPanes[i].cxWidth + 10;
    int stretch = client.Width() - fixed - 16;
    if (stretch < 0)
        stretch = 0;
    int* edges = new int[m_nCount];
    int x = 0;
    for (int i = 0; i < m_nCount; ++i) {
        x += (m_pPanes[i].nStyle & SBPS_STRETCH) ? stretch : m_pPanes[i].cxWidth + 10;
        edges[i] = i == m_nCount - 1 ? -1 : x;
    }
    SendMessage(SB_SETPARTS, m_nCount, (LPARAM)edges);
    delete[] edges;
    for (int i = 0; i < m_nCount; ++i)
        ShowPane(i);
}

void CStatusBar::ShowPane(int nIndex)
{
    Pane& p = m_pPanes[nIndex];
    UINT type = (p.nStyle & SBPS_NOBORDERS) ? SBT_NOBORDERS : (p.nStyle & SBPS_POPOUT) ? SBT_POPOUT : 0;
    LPCSTR text = (p.nStyle & SBPS_DISABLED) ? "" : (LPCSTR)p.text;
    SendMessage(SB_SETTEXTA, nIndex | type, (LPARAM)text);
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        ApplyParts();
    return r;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_pPanes[i].nID == nIDFind)
            return i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    SendMessage(SB_GETRECT, nIndex, (LPARAM)lpRect);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return FALSE;
    m_pPanes[nIndex].text = lpszNewText;
    ShowPane(nIndex);
    if (bUpdate)
        UpdateWindow();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return CString();
    return m_pPanes[nIndex].text;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = GetItemID(nIndex);
    nStyle = GetPaneStyle(nIndex);
    cxWidth = nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].cxWidth : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    m_pPanes[nIndex].nID = nID;
    m_pPanes[nIndex].nStyle = nStyle;
    m_pPanes[nIndex].cxWidth = cxWidth;
    ApplyParts();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    m_pPanes[nIndex].nStyle = nStyle;
    ShowPane(nIndex);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(0, m_nHeight);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    StatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = m_nCount;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pPanes[i].nID == ID_SEPARATOR)
            continue;
        state.m_nIndex = i;
        state.m_nID = m_pPanes[i].nID;
        state.DoUpdate(pTarget, FALSE);
    }
}

// CDialogBar

CDialogBar::~CDialogBar()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, SafeHwnd(pParentWnd), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h)
        return FALSE;
    ::SetWindowLongPtrA(h, GWLP_ID, nID);
    ModifyStyle(0, WS_CLIPSIBLINGS);
    CRect r;
    GetWindowRect(&r);
    m_sizeDefault = CSize(r.Width(), r.Height());
    if (nStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNOACTIVATE);
    JoinFrame(pParentWnd, nStyle);
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    return TRUE;
}

BOOL CDialogBar::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    UpdateDialogControls(pTarget, bDisableIfNoHandler);
}
