// CFile over the Win32 file calls; failures are results, never exceptions.
#include "afx.h"

// Wraps one Win32 file handle together with the name it was opened under. Open turns flag bits
// into CreateFileA arguments and, on failure, fills the caller's CFileException; the other calls
// report through their results. m_hFile is hFileNull while nothing is open, and the reading,
// writing and positioning calls test it before they reach Windows. Close restores that state, so
// one object can be opened again and again.
const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

IMPLEMENT_DYNAMIC(CFile, CObject)

int CFileException::OsErrorToCause(LONG lOsError)
{
    // Codes without a case end as generic, so m_lOsError is the place to find the exact reason.
    switch (lOsError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_NEGATIVE_SEEK: case ERROR_SEEK: return badSeek;
    default: return generic;
    }
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp);

int CFileException::ReportError(UINT nType) const
{
    const char* form;
    switch (m_cause) {
    case fileNotFound: form = "%s was not found."; break;
    case badPath: form = "%s contains an invalid path."; break;
    case tooManyOpenFiles: form = "%s could not be opened because there are too many open files."; break;
    case accessDenied: form = "Access to %s was denied."; break;
    case sharingViolation: form = "Sharing violation accessing %s."; break;
    case lockViolation: form = "Locking violation accessing %s."; break;
    case diskFull: form = "Disk full while accessing %s."; break;
    case endOfFile: form = "An attempt was made to access %s past its end."; break;
    case hardIO: form = "A hardware I/O error was reported while accessing %s."; break;
    // none, generic, invalidFile and badSeek have no text of their own and share this one.
    default: form = "An unexpected file error occurred while accessing %s."; break;
    }
    CString text;
    text.Format(form, m_strFileName.IsEmpty() ? "an unnamed file" : (LPCSTR)m_strFileName);
    return AfxMessageBox(text, nType | MB_ICONEXCLAMATION, 0);
}

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Closing first means that a failed Open leaves the object closed and nameless, not on its
    // former file.
    Close();
    DWORD access = GENERIC_READ;
    switch (nOpenFlags & 3) {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (nOpenFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    }
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate counts only beside modeCreate: OPEN_ALWAYS keeps an existing file's contents,
    // CREATE_ALWAYS empties it.
    if (nOpenFlags & modeCreate)
        creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE h = CreateFileA(lpszFileName, access, share, &sa, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // Read before anything else is called, since a later call could replace the thread's
            // error code.
            pError->m_lOsError = (LONG)GetLastError();
            pError->m_cause = CFileException::OsErrorToCause(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_strFileName = lpszFileName;
    return TRUE;
}

void CFile::Close()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_strFileName.Empty();
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    DWORD got = 0;
    // A closed file, a failed read and the end of the file give 0 alike. With 10 bytes left,
    // asking for 20 returns 10.
    if (m_hFile == hFileNull || nCount == 0 || !ReadFile(m_hFile, lpBuf, nCount, &got, nullptr))
        return 0;
    return got;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        return FALSE;
    if (nCount == 0)
        return TRUE;
    DWORD put = 0;
    // A write cut short counts as failure, though some bytes may have reached the file.
    return WriteFile(m_hFile, lpBuf, nCount, &put, nullptr) && put == nCount;
}

LONG CFile::Seek(LONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull || nFrom > end)
        return -1;
    DWORD pos = SetFilePointer(m_hFile, lOff, nullptr, nFrom);
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return -1;
    return (LONG)pos;
}

DWORD CFile::GetLength() const
{
    return m_hFile == hFileNull ? 0 : GetFileSize(m_hFile, nullptr);
}

DWORD CFile::GetPosition() const
{
    return m_hFile == hFileNull ? 0 : SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
}

BOOL CFile::SetLength(DWORD dwNewLen)
{
    // The seek leaves the position at the new length, where SetEndOfFile cuts or extends the file.
    // From 0x80000000 up the offset turns negative and Seek refuses it.
    if (Seek((LONG)dwNewLen, begin) < 0)
        return FALSE;
    return SetEndOfFile(m_hFile);
}

BOOL CFile::Flush()
{
    return m_hFile != hFileNull && FlushFileBuffers(m_hFile);
}

CString CFile::GetFileName() const
{
    int slash = m_strFileName.ReverseFind('\\');
    int other = m_strFileName.ReverseFind('/');
    // The later separator wins: for C:\dir/a.txt they are at 2 and 6, so Mid(7) gives a.txt.
    // Without either, both are -1 and the whole name comes back.
    if (other > slash)
        slash = other;
    return m_strFileName.Mid(slash + 1);
}

BOOL CFile::Remove(LPCSTR lpszFileName)
{
    return DeleteFileA(lpszFileName);
}

BOOL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    return MoveFileA(lpszOldName, lpszNewName);
}
