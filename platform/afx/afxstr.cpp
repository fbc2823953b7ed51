// CString: one heap buffer with a length and a capacity.
#include "afx.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Holds text with its length in a zero-terminated buffer from the AfxPool functions. Strings
// without a buffer share this one byte: capacity 0 marks them, and then the byte must be neither
// written nor freed. Reserve gets memory, Assign and Append copy text into it, and Empty gives it
// back. A buffer is one byte larger than its capacity, for the final zero, and that full size must
// be passed when freeing it.
static char s_empty[1] = "";

CString::CString() : m_pchData(s_empty), m_nLength(0), m_nCapacity(0) {}

CString::CString(const CString& src) : CString() { Assign(src.m_pchData, src.m_nLength); }

CString::CString(CString&& src) noexcept
    : m_pchData(src.m_pchData), m_nLength(src.m_nLength), m_nCapacity(src.m_nCapacity)
{
    // The source gives up the buffer, or both destructors would free it.
    src.m_pchData = s_empty;
    src.m_nLength = src.m_nCapacity = 0;
}

CString::CString(LPCSTR psz) : CString()
{
    // A pointer holding just a 16-bit number is a resource ID from MAKEINTRESOURCE, so the text is
    // loaded instead of copied.
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD((ULONG_PTR)psz));
    else if (psz)
        Assign(psz, (int)strlen(psz));
}

CString::CString(LPCSTR pch, int nLength) : CString()
{
    if (pch && nLength > 0)
        Assign(pch, nLength);
}

CString::CString(char ch, int nRepeat) : CString()
{
    if (nRepeat > 0) {
        Reserve(nRepeat);
        memset(m_pchData, ch, nRepeat);
        m_nLength = nRepeat;
        m_pchData[m_nLength] = 0;
    }
}

CString::~CString()
{
    if (m_nCapacity)
        AfxPoolFree(m_pchData, (size_t)m_nCapacity + 1);
}

void CString::Reserve(int nCapacity)
{
    if (nCapacity <= m_nCapacity)
        return;
    // Doubling keeps repeated appends from reallocating each time. From capacity 15, a need of 16
    // gives 30 and a need of 40 gives 40; the first buffer holds at least 15.
    int cap = m_nCapacity * 2;
    if (cap < nCapacity)
        cap = nCapacity;
    if (cap < 15)
        cap = 15;
    char* p = (char*)AfxPoolAlloc((size_t)cap + 1);
    // Nothing has been changed yet, so the old buffer and text survive the exception.
    if (!p)
        throw std::bad_alloc();
    // The extra byte carries the final zero along, also when the old data is the shared empty
    // byte.
    memcpy(p, m_pchData, m_nLength + 1);
    if (m_nCapacity)
        AfxPoolFree(m_pchData, (size_t)m_nCapacity + 1);
    m_pchData = p;
    m_nCapacity = cap;
}

void CString::Assign(LPCSTR pch, int n)
{
    // A null source arrives with length 0 and empties the string.
    if (n <= 0) {
        Empty();
        return;
    }
    // Reserve may free the buffer the source points into, so such a source is copied first.
    if (pch >= m_pchData && pch <= m_pchData + m_nLength) {
        CString copy(pch, n);   // the source lies inside this string
        *this = static_cast<CString&&>(copy);
        return;
    }
    // With length 0, Reserve does not carry over the old text, which is about to be replaced.
    m_nLength = 0;
    Reserve(n);
    memcpy(m_pchData, pch, n);
    m_nLength = n;
    m_pchData[n] = 0;
}

void CString::Append(LPCSTR pch, int n)
{
    if (n <= 0)
        return;
    // As in Assign, growing could free the source. The shared empty byte is never freed, so
    // capacity 0 needs no copy.
    if (m_nCapacity && pch >= m_pchData && pch <= m_pchData + m_nLength) {
        CString copy(pch, n);
        Append(copy.m_pchData, n);
        return;
    }
    Reserve(m_nLength + n);
    memcpy(m_pchData + m_nLength, pch, n);
    m_nLength += n;
    m_pchData[m_nLength] = 0;
}

void CString::Empty()
{
    // The capacity goes too, so a pointer obtained from GetBuffer is no longer valid afterwards.
    if (m_nCapacity)
        AfxPoolFree(m_pchData, (size_t)m_nCapacity + 1);
    m_pchData = s_empty;
    m_nLength = m_nCapacity = 0;
}

CString& CString::operator=(const CString& src)
{
    if (this != &src)
        Assign(src.m_pchData, src.m_nLength);
    return *this;
}

CString& CString::operator=(CString&& src) noexcept
{
    // Moving a string onto itself would free the buffer it is about to take.
    if (this != &src) {
        if (m_nCapacity)
            AfxPoolFree(m_pchData, (size_t)m_nCapacity + 1);
        m_pchData = src.m_pchData;
        m_nLength = src.m_nLength;
        m_nCapacity = src.m_nCapacity;
        src.m_pchData = s_empty;
        src.m_nLength = src.m_nCapacity = 0;
    }
    return *this;
}

CString& CString::operator=(LPCSTR psz)
{
    Assign(psz, psz ? (int)strlen(psz) : 0);
    return *this;
}

CString& CString::operator=(char ch)
{
    Assign(&ch, 1);
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    if (psz)
        Append(psz, (int)strlen(psz));
    return *this;
}

CString& CString::operator+=(char ch)
{
    // The quick way for adding one character at a time. At length 14 and capacity 15 the character
    // goes to index 14 and the zero to 15, the extra byte.
    if (m_nLength < m_nCapacity) {
        m_pchData[m_nLength++] = ch;
        m_pchData[m_nLength] = 0;
    } else {
        Append(&ch, 1);
    }
    return *this;
}

CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, LPCSTR b) { CString r(a); r += b; return r; }
CString operator+(LPCSTR a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    // The start is limited before the count is measured from it. With length 5, Mid(3, 10) gives
    // two characters and Mid(9, 1) none. Subtracting avoids the overflow that nFirst + nCount
    // could have.
    if (nFirst > m_nLength)
        nFirst = m_nLength;
    if (nCount > m_nLength - nFirst)
        nCount = m_nLength - nFirst;
    return CString(m_pchData + nFirst, nCount);
}

CString CString::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount > m_nLength)
        nCount = m_nLength;
    return CString(m_pchData + m_nLength - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    // The span ends at the first character not in the set, or at the final zero.
    return Left((int)strspn(m_pchData, pszCharSet));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    return Left((int)strcspn(m_pchData, pszCharSet));
}

void CString::MakeUpper()
{
    // An empty string may be using the shared byte, so it is left alone.
    if (m_nLength)
        CharUpperBuffA(m_pchData, m_nLength);
}

void CString::MakeLower()
{
    if (m_nLength)
        CharLowerBuffA(m_pchData, m_nLength);
}

void CString::MakeReverse()
{
    for (int i = 0, j = m_nLength - 1; i < j; ++i, --j) {
        char t = m_pchData[i];
        m_pchData[i] = m_pchData[j];
        m_pchData[j] = t;
    }
}

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void CString::TrimLeft()
{
    int n = 0;
    while (n < m_nLength && isBlank(m_pchData[n]))
        ++n;
    if (n) {
        // The ranges overlap, hence memmove; the extra byte is the final zero. Two blanks before
        // "ab" move three bytes and leave length 2.
        memmove(m_pchData, m_pchData + n, m_nLength - n + 1);
        m_nLength -= n;
    }
}

void CString::TrimRight()
{
    while (m_nLength && isBlank(m_pchData[m_nLength - 1]))
        m_pchData[--m_nLength] = 0;
}

int CString::Find(char ch) const
{
    // Only m_nLength bytes are searched, so looking for a zero character does not find the
    // terminator.
    const char* p = (const char*)memchr(m_pchData, ch, m_nLength);
    return p ? (int)(p - m_pchData) : -1;
}

int CString::Find(LPCSTR pszSub) const
{
    // A null or empty search text is found at 0.
    const char* p = strstr(m_pchData, pszSub ? pszSub : "");
    return p ? (int)(p - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const
{
    for (int i = m_nLength - 1; i >= 0; --i)
        if (m_pchData[i] == ch)
            return i;
    return -1;
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    size_t n = strcspn(m_pchData, pszCharSet);
    // Without a match strcspn runs to the final zero, which is not before m_nLength and gives -1.
    return (int)n < m_nLength ? (int)n : -1;
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    // The arguments are read twice, once to measure and once to write, and a va_list can be used
    // for only one pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n <= 0) {
        Empty();
    } else {
        // Writing into a separate string lets an argument point to this string's own text, which
        // is replaced only when the result is complete.
        CString out;
        out.Reserve(n);
        vsnprintf(out.m_pchData, n + 1, pszFormat, args);
        out.m_nLength = n;
        *this = static_cast<CString&&>(out);
    }
    va_end(args);
}



BOOL CString::LoadString(UINT nID)
{
    // Text beyond 1023 characters is cut off. A missing resource empties the string and returns
    // FALSE.
    char buffer[1024];
    int n = ::LoadStringA(AfxGetResourceHandle(), nID, buffer, sizeof buffer);
    Assign(buffer, n > 0 ? n : 0);
    return n > 0;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < m_nLength)
        nMinBufLength = m_nLength;
    // At least 1, so the caller gets a buffer of its own and not the shared byte. The text is
    // kept, but m_nLength does not follow what the caller writes; ReleaseBuffer sets it.
    Reserve(nMinBufLength > 0 ? nMinBufLength : 1);
    return m_pchData;
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    GetBuffer(nNewLength);
    // When the string grows, the caller must fill the bytes after the old text, which have no
    // defined content yet.
    m_nLength = nNewLength;
    m_pchData[nNewLength] = 0;
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (!m_nCapacity)
        return;
    // A negative length, or one beyond the capacity, means measuring up to the first zero. If
    // there is none, the length becomes the capacity and the zero goes into the extra byte.
    if (nNewLength < 0 || nNewLength > m_nCapacity)
        nNewLength = (int)strnlen(m_pchData, m_nCapacity);
    m_nLength = nNewLength;
    m_pchData[m_nLength] = 0;
}

void CString::FreeExtra()
{
    if (m_nCapacity > m_nLength) {
        // The copy reserves only what the text needs: length 20 in capacity 100 becomes 20, short
        // text still gets 15, and an empty string ends up with no buffer.
        CString copy(m_pchData, m_nLength);
        *this = static_cast<CString&&>(copy);
    }
}
