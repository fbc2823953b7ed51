// GDI objects, device contexts and menus (part of afxwin.h).
#pragma once
#include "afxmsg.h"

// GDI objects

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    // Deletes whatever handle is still held. A wrapper around a handle with another owner must be
    // detached before it dies, as TempMap::Clear does.
    ~CGdiObject() override { DeleteObject(); }
    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The creating calls below end here, so a failed GDI call gives FALSE and leaves m_hObject as
    // it was. A former handle is not deleted: an object that already holds one needs DeleteObject
    // or Detach first.
    BOOL Attach(HGDIOBJ h) { if (!h) return FALSE; m_hObject = h; return TRUE; }
    // Ownership passes to the caller, who has to delete the handle.
    HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = nullptr; return h; }
    BOOL DeleteObject();
    int GetObject(int nCount, void* lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
    // Windows allows DeleteObject on stock objects without harm, so the destructor needs no
    // special case for them.
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    // The wrapper belongs to a map and lives until AfxDeleteTempObjects, so the pointer is for use
    // at once and not for keeping.
    static CGdiObject* FromHandle(HGDIOBJ h);
};

// This class and the other kinds of GDI object add no data members. They must stay so: FromHandle
// casts a plain CGdiObject from the shared map, and an added member would not exist in it.
class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // A constructor cannot report failure; GetSafeHandle returns null if the pen was not made.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    operator HPEN() const { return (HPEN)m_hObject; }
    static CPen* FromHandle(HPEN h) { return (CPen*)CGdiObject::FromHandle(h); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // explicit keeps a COLORREF, which is a plain number, from turning into a brush unnoticed.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    // The body has to follow CBitmap, whose members are not known yet at this point.
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    static CBrush* FromHandle(HBRUSH h) { return (CBrush*)CGdiObject::FromHandle(h); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
    // A positive nHeight is the height of the character cell, a negative one that of the
    // characters themselves. Windows matches the nearest font when this one is selected, so TRUE
    // does not prove that the named face exists.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename)
    {
        return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                    cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                    nPitchAndFamily, lpszFacename));
    }
    // Returns the number of bytes stored, 0 on failure.
    int GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }
    operator HFONT() const { return (HFONT)m_hObject; }
    static CFont* FromHandle(HFONT h) { return (CFont*)CGdiObject::FromHandle(h); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    BOOL LoadBitmap(UINT nIDResource) { return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource))); }
    BOOL LoadBitmap(LPCSTR lpszResourceName) { return Attach(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName)); }
    // Rows in lpBits are padded to 16 bits: a monochrome row of 9 pixels takes 2 bytes, one of 17
    // pixels takes 4.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    // pDC decides the colour format. A fresh memory DC holds a monochrome bitmap and would give
    // another one, so pass the DC of the window or screen.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    static CBitmap* FromHandle(HBITMAP h) { return (CBitmap*)CGdiObject::FromHandle(h); }
};

// The brush can be deleted without affecting the bitmap, which stays with its own wrapper.
inline BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)pBitmap->m_hObject)); }

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    BOOL CreatePalette(const LOGPALETTE* lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
    // For a palette GetObject stores a 16-bit entry count. n starts at 0, so a failed call counts
    // as an empty palette.
    int GetEntryCount() const { WORD n = 0; GetObject(sizeof n, &n); return n; }
    UINT GetPaletteEntries(UINT nStart, UINT nCount, LPPALETTEENTRY e) const { return ::GetPaletteEntries((HPALETTE)m_hObject, nStart, nCount, e); }
    // New entries show on a device only after the palette has been realized again.
    UINT SetPaletteEntries(UINT nStart, UINT nCount, const PALETTEENTRY* e) { return ::SetPaletteEntries((HPALETTE)m_hObject, nStart, nCount, e); }
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
    static CPalette* FromHandle(HPALETTE h) { return (CPalette*)CGdiObject::FromHandle(h); }
};

// Holds two handles but owns one: the destructor and DeleteDC free m_hDC alone. Attach makes both
// the same, and the setters below can part them.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // Unlike CGdiObject::Attach this stores a null as well, so after a failed creation both
    // handles are null.
    BOOL Attach(HDC h) { m_hDC = m_hAttribDC = h; return h != nullptr; }
    // Drops both handles but returns only the output one; an attribute DC set apart must be kept
    // by whoever set it.
    HDC Detach() { HDC h = m_hDC; m_hDC = m_hAttribDC = nullptr; return h; }
    BOOL DeleteDC();
    // Without pDC the new DC matches the screen. It starts with a bitmap of one pixel, so a real
    // one has to be selected before drawing.
    BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
    BOOL CreateDC(LPCSTR drv, LPCSTR dev, LPCSTR port, const DEVMODEA* dm) { return Attach(::CreateDCA(drv, dev, port, dm)); }
    // An information context answers questions about the device but cannot draw.
    BOOL CreateIC(LPCSTR drv, LPCSTR dev, LPCSTR port, const DEVMODEA* dm) { return Attach(::CreateICA(drv, dev, port, dm)); }
    static CDC* FromHandle(HDC h);

    // An object goes into the output DC and, when it is another, the
    // attribute DC too, so that measuring sees what is drawn.
    HGDIOBJ SelectObject(HGDIOBJ h);
    // p must not be null here or in the overloads below. The result wraps the former object, which
    // should be selected back before the new one is deleted, since GDI does not delete a pen or
    // brush that is still in a DC.
    CPen* SelectObject(CPen* p) { return CPen::FromHandle((HPEN)SelectObject(p->m_hObject)); }
    CBrush* SelectObject(CBrush* p) { return CBrush::FromHandle((HBRUSH)SelectObject(p->m_hObject)); }
    CFont* SelectObject(CFont* p) { return CFont::FromHandle((HFONT)SelectObject(p->m_hObject)); }
    CBitmap* SelectObject(CBitmap* p) { return CBitmap::FromHandle((HBITMAP)SelectObject(p->m_hObject)); }
    CGdiObject* SelectStockObject(int nIndex) { return CGdiObject::FromHandle(SelectObject(::GetStockObject(nIndex))); }
    CPalette* SelectPalette(CPalette* p, BOOL bForceBackground);
    // Returns how many entries were mapped anew; a result above 0 usually calls for a repaint.
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

    // The attribute DC answers questions (text sizes, metrics, device
    // capabilities); output goes to m_hDC. Both are the same unless set apart.
    void SetAttribDC(HDC h) { m_hAttribDC = h; }
    // Forgets the handle without freeing it. Measuring has no DC to ask until SetAttribDC or
    // Attach gives one.
    void ReleaseAttribDC() { m_hAttribDC = nullptr; }
    // ~CDC deletes the handle set here, so one with another owner has to be taken out with
    // ReleaseOutputDC first.
    void SetOutputDC(HDC h) { m_hDC = h; }
    void ReleaseOutputDC() { m_hDC = nullptr; }
    // Set while the DC draws for a printer or a print preview.
    BOOL IsPrinting() const { return m_bPrinting; }
    // Attach and Detach leave this alone, so whoever sets it also has to clear it.
    BOOL m_bPrinting = FALSE;

    // This and the other setters return the former value, which lets a caller put it back.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int n) { return ::SetBkMode(m_hDC, n); }
    int SetMapMode(int n) { return ::SetMapMode(m_hDC, n); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    UINT SetTextAlign(UINT n) { return ::SetTextAlign(m_hDC, n); }
    int SetROP2(int n) { return ::SetROP2(m_hDC, n); }
    int GetDeviceCaps(int n) const { return ::GetDeviceCaps(m_hAttribDC, n); }
    int SetStretchBltMode(int n) { return ::SetStretchBltMode(m_hDC, n); }
    // Saves the state of the output DC alone. RestoreDC(-1) goes back to the latest save; a
    // positive number goes back to that save and discards the later ones.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
    CPoint SetViewportOrg(int x, int y) { POINT p; ::SetViewportOrgEx(m_hDC, x, y, &p); return p; }
    CPoint SetWindowOrg(int x, int y) { POINT p; ::SetWindowOrgEx(m_hDC, x, y, &p); return p; }
    CPoint GetViewportOrg() const { POINT p; ::GetViewportOrgEx(m_hDC, &p); return p; }
    void DPtoLP(LPPOINT p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }
    void LPtoDP(LPPOINT p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    // A RECT is read as two points, left-top and right-bottom. In a mapping mode whose y axis
    // points up, top can come out larger than bottom.
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, (LPPOINT)r, 2); }
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, (LPPOINT)r, 2); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    // Clipping can only shrink this way; SaveDC before it and RestoreDC after it bring the former
    // region back.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

    BOOL TextOut(int x, int y, LPCSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
    BOOL TextOut(int x, int y, const CString& s) { return TextOut(x, y, s, s.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT o, LPCRECT r, LPCSTR s, UINT n, LPINT dx) { return ::ExtTextOutA(m_hDC, x, y, o, r, s, n, dx); }
    // n may be -1 for a zero-terminated string. With DT_CALCRECT nothing is drawn and r receives
    // the size needed.
    int DrawText(LPCSTR s, int n, LPRECT r, UINT f) { return ::DrawTextA(m_hDC, s, n, r, f); }
    // Tabs expand to the stops given, or every eight average character
    // widths without them, counted from nTabOrigin.
    CSize TabbedTextOut(int x, int y, LPCSTR s, int n, int nTabPositions, LPINT lpnTabStopPositions, int nTabOrigin)
    {
        // Width and height come back as 16-bit halves, so a width of 70000 would read as 4464.
        // GetTabbedTextExtent is the call for measuring long runs.
        LONG r = ::TabbedTextOutA(m_hDC, x, y, s, n, nTabPositions, lpnTabStopPositions, nTabOrigin);
        return CSize(LOWORD(r), HIWORD(r));
    }
    // z starts at zero, so a failed call gives an empty size and not stray values.
    CSize GetTextExtent(LPCSTR s, int n) const { SIZE z = {0, 0}; ::GetTextExtentPoint32A(m_hAttribDC, s, n, &z); return z; }
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    // 32-bit sizes: the 16-bit words of GetTabbedTextExtent's result would cut
    // a long run's width.
    CSize GetTabbedTextExtent(LPCSTR s, int n, int nTabPositions, LPINT lpnTabStopPositions) const;
    // One measuring of the first n characters: the widths of the prefixes in
    // lpnDx (lpnDx[i]: characters 0 to i), the whole size in *lpSize. With
    // lpnFit, *lpnFit is how many fit into nMaxExtent and only their widths
    // are given; without it, every prefix's.
    BOOL GetTextExtentExPoint(LPCSTR s, int n, int nMaxExtent, LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize) const
    {
        // With characters 7 wide and nMaxExtent 20, *lpnFit becomes 2 and lpnDx receives 7 and 14.
        return ::GetTextExtentExPointA(m_hAttribDC, s, n, nMaxExtent, lpnFit, lpnDx, lpSize);
    }
    BOOL GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hAttribDC, tm); }
    CPoint MoveTo(int x, int y) { POINT p; ::MoveToEx(m_hDC, x, y, &p); return p; }
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // The end point itself is not drawn; joined lines fill it with the start of the next one.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // Drawn with the selected pen and filled with the selected brush.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    // b must not be null. The right column and bottom row of r stay unpainted, so rectangles that
    // share an edge do not overlap.
    void FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, (HBRUSH)b->m_hObject); }
    void FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, (HBRUSH)b->m_hObject); }
    // Inverting the same rectangle twice restores it; DrawFocusRect works by XOR and is removed
    // the same way.
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // src may be null for operations without a source, such as PATCOPY. StretchBlt always reads
    // src and needs one.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) { return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop); }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) { return ::StretchBlt(m_hDC, x, y, w, h, src->m_hDC, xs, ys, ws, hs, rop); }
    int SetDIBitsToDevice(int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT uStartScan, UINT cScanLines,
                          const void* lpvBits, const BITMAPINFO* lpbmi, UINT fuColorUse)
    {
        return ::SetDIBitsToDevice(m_hDC, x, y, w, h, xSrc, ySrc, uStartScan, cScanLines, lpvBits, lpbmi, fuColorUse);
    }
    int StretchDIBits(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const void* lpBits,
                      const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop)
    {
        return ::StretchDIBits(m_hDC, x, y, w, h, xSrc, ySrc, wSrc, hSrc, lpBits, lpbmi, iUsage, rop);
    }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    // A print job runs StartDoc, then StartPage and EndPage around each page, then EndDoc;
    // AbortDoc ends it early. A result of 0 or less means failure.
    int StartDoc(LPDOCINFOA d) { return ::StartDocA(m_hDC, d); }
    int EndDoc() { return ::EndDoc(m_hDC); }
    int StartPage() { return ::StartPage(m_hDC); }
    int EndPage() { return ::EndPage(m_hDC); }
    int AbortDoc() { return ::AbortDoc(m_hDC); }
};

// Meant for WM_PAINT: BeginPaint marks the invalid area as drawn, and m_ps.rcPaint tells which
// part needed it. It should live only as long as the painting.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;
protected:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
protected:
    // Kept from construction, because ReleaseDC needs the same window that GetDC was given.
    HWND m_hWnd;
};

// Covers the whole window with its caption and borders; the origin is the window's corner and not
// that of the client area.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;
protected:
    HWND m_hWnd;
};

// Menus

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() = default;
    // Destroys the menu still held. A menu given to a window is destroyed by that window, so it
    // has to be detached from the wrapper first.
    ~CMenu() override { DestroyMenu(); }
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU h);
    BOOL Attach(HMENU h) { m_hMenu = h; return h != nullptr; }
    HMENU Detach() { HMENU h = m_hMenu; m_hMenu = nullptr; return h; }
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT nID) { return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID))); }
    BOOL LoadMenu(LPCSTR name) { return Attach(::LoadMenuA(AfxGetResourceHandle(), name)); }
    // The handle is detached before it is destroyed, so a second call or the destructor finds
    // nothing. Submenus go with their menu.
    BOOL DestroyMenu() { if (!m_hMenu) return FALSE; HMENU h = Detach(); return ::DestroyMenu(h); }
    // With MF_POPUP id carries a submenu handle, which is why it is as wide as a pointer.
    BOOL AppendMenu(UINT f, UINT_PTR id = 0, LPCSTR s = nullptr) { return ::AppendMenuA(m_hMenu, f, id, s); }
    BOOL InsertMenu(UINT pos, UINT f, UINT_PTR id = 0, LPCSTR s = nullptr) { return ::InsertMenuA(m_hMenu, pos, f, id, s); }
    BOOL ModifyMenu(UINT pos, UINT f, UINT_PTR id = 0, LPCSTR s = nullptr) { return ::ModifyMenuA(m_hMenu, pos, f, id, s); }
    // Leaves a submenu alive for further use, while DeleteMenu destroys it with its item.
    BOOL RemoveMenu(UINT pos, UINT f) { return ::RemoveMenu(m_hMenu, pos, f); }
    BOOL DeleteMenu(UINT pos, UINT f) { return ::DeleteMenu(m_hMenu, pos, f); }
    // f also says how id is read: as a command with MF_BYCOMMAND, as a position with
    // MF_BYPOSITION.
    UINT CheckMenuItem(UINT id, UINT f) { return ::CheckMenuItem(m_hMenu, id, f); }
    UINT EnableMenuItem(UINT id, UINT f) { return ::EnableMenuItem(m_hMenu, id, f); }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    // Gives -1 for an item that opens a submenu and 0 for a separator; CFrameWnd::OnInitMenuPopup
    // skips both.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    UINT GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
    int GetMenuString(UINT id, LPSTR s, int n, UINT f) const { return ::GetMenuStringA(m_hMenu, id, s, n, f); }
    // An item without a submenu gives null. The wrapper is a temporary one and does not own the
    // submenu.
    CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
    BOOL TrackPopupMenu(UINT f, int x, int y, CWnd* pWnd, LPCRECT r = nullptr);
};
