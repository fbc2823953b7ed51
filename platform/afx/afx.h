// The class library's core: objects with run-time classes, strings,
// collections, geometry and files. Nothing here throws: failures are
// return values.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <new>

// Declared early because CRuntimeClass holds a pointer to a function returning CObject*.
class CObject;

// Small blocks (up to AFX_POOL_MAX bytes) from the library's pool, larger
// ones from the process heap; a block is freed with the size it was asked
// for. Null when there is no memory.
enum { AFX_POOL_MAX = 256 };
// The size picks the allocator: 256 bytes is still a pool block, 257 goes to the process heap.
// Passing AfxPoolFree another size could therefore return a block to the wrong one.
void* AfxPoolAlloc(size_t size);
void AfxPoolFree(void* block, size_t size);

// Objects of a class with this in its body come from the pool.
#define AFX_POOLED_OBJECT                                                                  \
    static void* operator new(size_t size)                                                \
    {                                                                                      \
        if (void* p = AfxPoolAlloc(size))                                                  \
            return p;                                                                      \
        throw std::bad_alloc();                                                            \
    }                                                                                      \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return AfxPoolAlloc(size); } \
    static void operator delete(void* p, size_t size) noexcept { AfxPoolFree(p, size); }   \
    static void operator delete(void* p, size_t size, const std::nothrow_t&) noexcept { AfxPoolFree(p, size); }
class CArchive;

// The module whose resources the library loads (strings, menus, dialogs),
// and the program's own instance.
HINSTANCE AfxGetResourceHandle();
// Null clears the override, and AfxGetResourceHandle then falls back to the instance handle.
void AfxSetResourceHandle(HINSTANCE hInstResource);
// Usable before WinMain has run: with no application object, or one without its instance yet, it
// yields the executable's module.
HINSTANCE AfxGetInstanceHandle();

// Run-time classes and dynamic creation

struct CRuntimeClass {
    // Points at the literal made from the class name by the macro, so nothing owns or frees it.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF for classes implemented without a schema; IMPLEMENT_SERIAL supplies a number of its
    // own.
    UINT m_wSchema;
    // Null for classes implemented with IMPLEMENT_DYNAMIC.
    CObject* (*m_pfnCreateObject)();
    // The address of another static record, fixed before any constructor runs, so the order in
    // which source files initialise does not matter to it.
    CRuntimeClass* m_pBaseClass;
    // Null in the initialiser; the AFX_CLASSINIT object that follows each record links it in.
    CRuntimeClass* m_pNextClass;

    CObject* CreateObject() const;   // null when the class is not creatable
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
};

// Links a class into the list FromName searches.
struct AFX_CLASSINIT {
    // Runs during static initialisation, so FromName cannot find a class until the statics of its
    // source file have been constructed.
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

// The member's name contains the class name, so using this on a class that lacks its own DECLARE
// macro fails to compile instead of quietly giving the base class's record.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the access level at public: members written after the macro are public until the next
// access specifier.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

// CreateObject is static, so its address fits the plain function pointer in the run-time class.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* CreateObject();

// The class body needs nothing beyond dynamic creation; the schema number enters only in
// IMPLEMENT_SERIAL.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// The brace list fills CRuntimeClass by position, so its order must follow the order of the fields
// there. The record must also stand before the AFX_CLASSINIT object that registers it.
#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, (int)sizeof(class_name), wSchema, pfnNew, RUNTIME_CLASS(base_class_name), nullptr}; \
    static const AFX_CLASSINIT _init_##class_name(&class_name::class##class_name); \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// Needs a default constructor. The plain new picks up the class's own operator new, so a pooled
// class created by name still comes from the pool.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() { return new class_name; } \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* class_name::CreateObject() { return new class_name; } \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

class CObject {
public:
    // Declared by hand because the root has no base class to name in the macros.
    static CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Being virtual, it lets an object be deleted through a CObject pointer. It also makes the
    // compiler pass the real object's size to a pooled operator delete, which AfxPoolFree depends
    // on.
    virtual ~CObject() = default;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    virtual void Serialize(CArchive& ar);

protected:
    CObject() = default;

private:
    // Objects are handled by pointer; copying one by value is a compile error.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// The archive a Serialize override is handed; the suite's classes store
// nothing through it, so it only tells the direction.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    explicit CArchive(UINT nMode) : m_nMode(nMode) {}
    // Store is zero and has no bit to test, so storing is recognised by the load bit being absent.
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsLoading() const { return (m_nMode & load) != 0; }

private:
    UINT m_nMode;
};

// CString: a counted, always terminated character string. Appends grow the
// buffer geometrically, so building a string a character at a time is linear.

class CString {
public:
    // Covers strings made by a single new. Arrays such as those inside AfxArray use new[], which
    // this macro does not replace.
    AFX_POOLED_OBJECT
    CString();
    CString(const CString& src);
    CString(CString&& src) noexcept;
    CString(LPCSTR psz);                 // MAKEINTRESOURCE(id) loads string id
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1);
    ~CString();

    int GetLength() const { return m_nLength; }
    BOOL IsEmpty() const { return m_nLength == 0; }
    void Empty();
    char GetAt(int nIndex) const { return m_pchData[nIndex]; }
    char operator[](int nIndex) const { return m_pchData[nIndex]; }
    // Writes in place without checking the index or changing m_nLength. The index must be below
    // GetLength, which also keeps writes off the shared empty string. Storing a zero makes the
    // text look shorter through LPCSTR while GetLength stays the same.
    void SetAt(int nIndex, char ch) { m_pchData[nIndex] = ch; }
    // The pointer belongs to the string: do not keep it across a change that can move the buffer,
    // or past the string's destruction.
    operator LPCSTR() const { return m_pchData; }

    CString& operator=(const CString& src);
    CString& operator=(CString&& src) noexcept;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);
    // Hands over the stored length, so the source is not measured again.
    CString& operator+=(const CString& s) { Append(s.m_pchData, s.m_nLength); return *this; }
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Null compares as the empty string. lstrcmpA orders by the user's locale rather than by byte
    // value, so a list sorted with this must not be searched with strcmp.
    int Compare(LPCSTR psz) const { return lstrcmpA(m_pchData, psz ? psz : ""); }
    int CompareNoCase(LPCSTR psz) const { return lstrcmpiA(m_pchData, psz ? psz : ""); }
    int Collate(LPCSTR psz) const { return lstrcmpA(m_pchData, psz ? psz : ""); }

    // The count is whatever remains: on a 10-character string Mid(4) asks for 6.
    CString Mid(int nFirst) const { return Mid(nFirst, m_nLength - nFirst); }
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const { return Mid(0, nCount); }
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void TrimLeft();
    void TrimRight();

    int Find(char ch) const;
    int Find(LPCSTR pszSub) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    void Format(LPCSTR pszFormat, ...);
    BOOL LoadString(UINT nID);

    // Direct buffer access: at least nMinBufLength characters plus the
    // terminator; ReleaseBuffer(-1) takes the length from the terminator.
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nNewLength);
    // Must follow any write through GetBuffer. Until then m_nLength still describes the old text,
    // and GetLength and appending from this string would use the stale count.
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra();

private:
    void Append(LPCSTR pch, int n);
    void Assign(LPCSTR pch, int n);
    void Reserve(int nCapacity);

    // An empty string points at a shared terminator rather than holding null, so the readers above
    // dereference it without a test.
    LPSTR m_pchData;
    // Characters before the terminator, which is not counted.
    int m_nLength;
    int m_nCapacity;   // 0: m_pchData is the shared empty string
};

// Equality goes through Compare, so it agrees with the ordering operators and stops at the first
// zero character. AfxList<CString>::Find relies on it.
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
// Locale order, as in Compare.
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }

// Geometry

class CSize : public SIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
};

class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    CPoint(SIZE s) { x = s.cx; y = s.cy; }
    // Unpacks a message's packed coordinates. The casts to short keep the sign: a low word of
    // 0xFFFE becomes -2, not 65534, which matters for monitors left of or above the primary one.
    explicit CPoint(DWORD dw) { x = (short)LOWORD(dw); y = (short)HIWORD(dw); }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    void operator+=(SIZE s) { Offset(s); }
    void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    // Two points differ by a distance, hence a CSize; subtracting a SIZE gives another point.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
};

// Adds no data to RECT, so a CRect can be passed directly to Windows calls. Right and bottom lie
// just outside the area, as Windows expects.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { CopyRect(&r); }
    // The pointer is read at once and must not be null.
    CRect(const RECT* p) { CopyRect(p); }
    // Origin plus extent: (10, 20) with 30 by 40 gives right 40 and bottom 60.
    CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }

    // No 1 is added because right is excluded: 10 to 40 is 30 wide. The result is negative while
    // the sides are in reverse order.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views left and top as a CPoint, so writing to the result moves that corner. This works
    // because POINT has the same two LONGs in the same order; a virtual function or extra field in
    // CPoint would break it.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division rounds toward zero: sides 0 and 5 give 2, sides -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5, 5, 5, 9) has no width and is empty, but it is not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Points on the left and top edges are inside; those on the right and bottom edges are not.
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT p) { left = p->left; top = p->top; right = p->right; bottom = p->bottom; }
    BOOL EqualRect(LPCRECT p) const { return ::EqualRect(this, p); }
    // Each side moves by the full amount, so the width grows by twice dx: 10 to 30 inflated by 5
    // becomes 5 to 35.
    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void NormalizeRect();
    // Returns FALSE and leaves this rectangle empty when the two do not overlap.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    // An empty source is ignored, so a bounding box can be gathered starting from an empty
    // rectangle.
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    void operator=(const RECT& r) { CopyRect(&r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
    void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; ::IntersectRect(&r, this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; ::UnionRect(&r, this, &o); return r; }
};

// Collections. A POSITION is an opaque place in a list (null: none).

struct __POSITION {};
// Really a Node pointer in disguise, converted by AfxList::Pos and N. Nodes never move, so a
// position stays good until its own element is removed.
typedef __POSITION* POSITION;

struct AfxListNode;

// The list every typed list below shares; elements are held by value.
template <class T>
class AfxList {
public:
    explicit AfxList(int nBlockSize = 10) {}
    // Frees the nodes only. In a list of pointers, the objects pointed to remain the caller's to
    // delete.
    ~AfxList() { RemoveAll(); }
    AfxList(const AfxList&) = delete;
    AfxList& operator=(const AfxList&) = delete;

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // Requires a non-empty list; the head pointer is dereferenced unchecked.
    T& GetHead() { return m_pHead->data; }
    const T& GetHead() const { return m_pHead->data; }
    T& GetTail() { return m_pTail->data; }
    const T& GetTail() const { return m_pTail->data; }

    // The value is copied out first because Unlink deletes the node. The list must not be empty.
    T RemoveHead() { Node* n = m_pHead; T v = n->data; Unlink(n); return v; }
    T RemoveTail() { Node* n = m_pTail; T v = n->data; Unlink(n); return v; }
    // On an empty list the null position stays null inside InsertBefore, and the new node becomes
    // both head and tail.
    POSITION AddHead(const T& v) { return InsertBefore(Pos(m_pHead), v); }
    POSITION AddTail(const T& v) { return InsertAfter(Pos(m_pTail), v); }
    // Unlink moves m_pHead along on each pass, and the last one also clears the tail and brings
    // the count to zero.
    void RemoveAll() { while (m_pHead) Unlink(m_pHead); }

    POSITION GetHeadPosition() const { return Pos(m_pHead); }
    POSITION GetTailPosition() const { return Pos(m_pTail); }
    // Steps rPos forward before returning the element; rPos must not be null on entry and becomes
    // null after the last one. To remove elements while walking, save the position before this
    // call and remove by the saved copy, since rPos already points past it.
    T& GetNext(POSITION& rPos) { Node* n = N(rPos); rPos = Pos(n->next); return n->data; }
    const T& GetNext(POSITION& rPos) const { Node* n = N(rPos); rPos = Pos(n->next); return n->data; }
    T& GetPrev(POSITION& rPos) { Node* n = N(rPos); rPos = Pos(n->prev); return n->data; }
    const T& GetPrev(POSITION& rPos) const { Node* n = N(rPos); rPos = Pos(n->prev); return n->data; }
    T& GetAt(POSITION pos) { return N(pos)->data; }
    const T& GetAt(POSITION pos) const { return N(pos)->data; }
    void SetAt(POSITION pos, const T& v) { N(pos)->data = v; }
    // The position is dead afterwards, and so is any reference to its element.
    void RemoveAt(POSITION pos) { Unlink(N(pos)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION pos, const T& v)
    {
        Node* at = N(pos);
        if (!at)
            at = m_pHead;
        // Inserting X before B in A, B builds X with A behind and B ahead. The next two lines then
        // point A and B at X.
        Node* n = new Node{v, at ? at->prev : nullptr, at};
        // No previous node means the new one is the head.
        if (n->prev) n->prev->next = n; else m_pHead = n;
        if (at) at->prev = n; else m_pTail = n;
        ++m_nCount;
        return Pos(n);
    }
    POSITION InsertAfter(POSITION pos, const T& v)
    {
        Node* at = N(pos);
        if (!at)
            at = m_pTail;
        // Mirror of InsertBefore: inserting X after A in A, B also gives A, X, B.
        Node* n = new Node{v, at, at ? at->next : nullptr};
        if (n->next) n->next->prev = n; else m_pTail = n;
        if (at) at->next = n; else m_pHead = n;
        ++m_nCount;
        return Pos(n);
    }

    POSITION Find(const T& v, POSITION startAfter = nullptr) const
    {
        // The search starts after the given element, so passing back the last result finds the
        // next duplicate. Null starts at the head.
        Node* n = startAfter ? N(startAfter)->next : m_pHead;
        for (; n; n = n->next)
            if (n->data == v)
                return Pos(n);
        return nullptr;
    }
    POSITION FindIndex(int nIndex) const
    {
        // Indexes are zero-based and reached by walking, so calling this in a loop over the whole
        // list takes quadratic time.
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* n = m_pHead;
        while (nIndex-- > 0)
            n = n->next;
        return Pos(n);
    }

private:
    struct Node {
        // The insert methods fill this struct by position, so the order data, prev, next must
        // stay.
        T data;
        Node* prev;
        Node* next;
    };
    // A plain cast with no check; null converts to null, which the insert methods use as their
    // default place.
    static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
    static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    void Unlink(Node* n)
    {
        // Both neighbours are joined before the node is deleted; a missing neighbour means that
        // end of the list moves instead.
        if (n->prev) n->prev->next = n->next; else m_pHead = n->next;
        if (n->next) n->next->prev = n->prev; else m_pTail = n->prev;
        --m_nCount;
        delete n;
    }

    // Head and tail are null together, exactly when the count is zero.
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
};

// Holds bare pointers and never deletes the objects. The CObject base gives the list itself a
// run-time class.
class CObList : public CObject, public AfxList<CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(int nBlockSize = 10) : AfxList<CObject*>(nBlockSize) {}
};

class CPtrList : public CObject, public AfxList<void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(int nBlockSize = 10) : AfxList<void*>(nBlockSize) {}
};

class CStringList : public CObject, public AfxList<CString> {
    DECLARE_DYNAMIC(CStringList)
public:
    explicit CStringList(int nBlockSize = 10) : AfxList<CString>(nBlockSize) {}
    // This overload hides the base one, so the qualified call is required; unqualified, it would
    // convert the CString back to LPCSTR and call itself.
    POSITION AddHead(LPCSTR s) { return AfxList<CString>::AddHead(CString(s)); }
    POSITION AddTail(LPCSTR s) { return AfxList<CString>::AddTail(CString(s)); }
    POSITION Find(LPCSTR s, POSITION startAfter = nullptr) const
    {
        // Matches whole strings through CString's operator==, so case counts.
        return AfxList<CString>::Find(CString(s), startAfter);
    }
};

// The growable array every typed array below shares. Growing fills new
// slots with T() (null, zero, empty).
template <class T>
class AfxArray {
public:
    AfxArray() = default;
    // Destroys the elements, not the objects that pointer elements refer to.
    ~AfxArray() { delete[] m_pData; }
    AfxArray(const AfxArray&) = delete;
    AfxArray& operator=(const AfxArray&) = delete;

    int GetSize() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    void SetSize(int nNewSize, int nGrowBy = -1)
    {
        // The default of -1 keeps the current growth step; 0 returns to doubling.
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize < 0)
            nNewSize = 0;
        // Does nothing when shrinking, so the buffer never gets smaller.
        Grow(nNewSize);
        // Going from 5 to 3 resets slots 3 and 4. Strings let go of their text, and slots beyond
        // m_nSize always hold T(), which is why growing within the capacity needs no filling.
        for (int i = nNewSize; i < m_nSize; ++i)
            m_pData[i] = T();
        m_nSize = nNewSize;
    }
    // Keeps the buffer for reuse; only the destructor gives it back.
    void RemoveAll() { SetSize(0); }
    void FreeExtra() {}

    T GetAt(int i) const { return m_pData[i]; }
    void SetAt(int i, const T& v) { m_pData[i] = v; }
    T& ElementAt(int i) { return m_pData[i]; }
    T operator[](int i) const { return m_pData[i]; }
    // No range check. The reference is lost when the array next grows, because the elements move
    // to a new buffer.
    T& operator[](int i) { return m_pData[i]; }
    const T* GetData() const { return m_pData; }
    T* GetData() { return m_pData; }

    void SetAtGrow(int i, const T& v)
    {
        // Setting index 7 in an array of 3 makes the size 8 and leaves slots 3 to 6 as T().
        if (i >= m_nSize)
            SetSize(i + 1);
        m_pData[i] = v;
    }
    // The size has risen by one, so size minus one is the new element's index.
    int Add(const T& v) { SetAtGrow(m_nSize, v); return m_nSize - 1; }

    // Inserting at or past the end grows the array to reach the index.
    void InsertAt(int nIndex, const T& v, int nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            return;
        if (nIndex >= m_nSize) {
            // Size 3, index 5, count 2: the size becomes 7, slots 3 and 4 stay blank, and 5 and 6
            // receive the value.
            SetSize(nIndex + nCount);
        } else {
            int old = m_nSize;
            SetSize(m_nSize + nCount);
            // Works from the top down so no element is overwritten before it has moved: with size
            // 4, index 1 and count 2, the moves are 3 to 5, 2 to 4, 1 to 3.
            for (int i = old - 1; i >= nIndex; --i)
                m_pData[i + nCount] = m_pData[i];
        }
        for (int i = 0; i < nCount; ++i)
            m_pData[nIndex + i] = v;
    }
    void RemoveAt(int nIndex, int nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize)
            return;
        // Trims a count running past the end: size 5, index 3, count 10 removes 2.
        if (nIndex + nCount > m_nSize)
            nCount = m_nSize - nIndex;
        // Moves upward, since the elements shift down; SetSize then resets the leftover slots at
        // the end.
        for (int i = nIndex; i + nCount < m_nSize; ++i)
            m_pData[i] = m_pData[i + nCount];
        SetSize(m_nSize - nCount);
    }

private:
    void Grow(int nNeeded)
    {
        if (nNeeded <= m_nCapacity)
            return;
        // Without a fixed step the capacity goes 4, 8, 16 and so on, which keeps repeated Add
        // calls linear overall.
        int step = m_nGrowBy > 0 ? m_nGrowBy : (m_nCapacity < 4 ? 4 : m_nCapacity);
        int cap = m_nCapacity + step;
        // A large request is met exactly: SetSize(100) on an empty array allocates 100.
        if (cap < nNeeded)
            cap = nNeeded;
        // The trailing parentheses zero numbers and pointers; without them those slots would hold
        // garbage.
        T* p = new T[cap]();
        for (int i = 0; i < m_nSize; ++i)
            p[i] = m_pData[i];
        // Freed only after the copy, which reads from it.
        delete[] m_pData;
        m_pData = p;
        m_nCapacity = cap;
    }

    T* m_pData = nullptr;
    int m_nSize = 0;
    int m_nCapacity = 0;
    // Zero means double the capacity.
    int m_nGrowBy = 0;
};

// Does not own its objects: removing an entry or destroying the array leaves them alive.
class CObArray : public CObject, public AfxArray<CObject*> {
    DECLARE_DYNAMIC(CObArray)
};
class CPtrArray : public CObject, public AfxArray<void*> {
    DECLARE_DYNAMIC(CPtrArray)
};
class CStringArray : public CObject, public AfxArray<CString> {
    DECLARE_DYNAMIC(CStringArray)
};
class CDWordArray : public CObject, public AfxArray<DWORD> {
    DECLARE_DYNAMIC(CDWordArray)
};
class CWordArray : public CObject, public AfxArray<WORD> {
    DECLARE_DYNAMIC(CWordArray)
};

// Files. Every operation reports failure by its result.

class CFileException {
public:
    enum { none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
           invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO,
           sharingViolation, lockViolation, diskFull, endOfFile };
    // Stays at none, with m_lOsError at 0, until a failure is recorded.
    int m_cause = none;
    LONG m_lOsError = 0;
    CString m_strFileName;
    static int OsErrorToCause(LONG lOsError);
    // The standard message for the failure, through the message-box funnel.
    int ReportError(UINT nType = MB_OK) const;
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // The share values form one field, not separate bits: shareDenyRead, 0x30, contains the bits
    // of both shareExclusive and shareDenyWrite, so mask with 0x70 and compare. modeRead is zero
    // and cannot be tested with &.
    enum OpenFlags {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
        modeCreate = 0x1000, modeNoTruncate = 0x2000,
        typeText = 0x4000, typeBinary = (int)0x8000
    };
    // Same values as FILE_BEGIN, FILE_CURRENT and FILE_END.
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static const HANDLE hFileNull;

    CFile() = default;
    ~CFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    void Close();
    // The number of bytes read; 0 at the end or on failure.
    UINT Read(void* lpBuf, UINT nCount);
    // TRUE when every byte was written.
    BOOL Write(const void* lpBuf, UINT nCount);
    // The new position, or -1 on failure.
    LONG Seek(LONG lOff, UINT nFrom);
    // The new position is at the end, so the result doubles as the file's length, or -1 on
    // failure.
    LONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    DWORD GetLength() const;
    DWORD GetPosition() const;
    BOOL SetLength(DWORD dwNewLen);
    BOOL Flush();
    BOOL IsOpen() const { return m_hFile != hFileNull; }
    const CString& GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

    static BOOL Remove(LPCSTR lpszFileName);
    static BOOL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);

    // Equal to hFileNull exactly when IsOpen reports the file closed.
    HANDLE m_hFile = hFileNull;

private:
    CString m_strFileName;
};
