// Attached files through BINTXT: encoding the compose window's files
// before a message is stored or sent, decoding a read message's.
#include "viewer.h"

#include "attachwin.h"
#include "funnel.h"
#include "support.h"

#include <cstring>

namespace {

// Gives a line ready to be appended to an error message, or an empty string when the library is
// null, has no such export, reports zero or leaves the text blank, so callers can add the result
// without a check.
std::string LibraryText(HINSTANCE library, int code)
{
    auto message = library ? (UUGETERRORMSGPROC)(void*)GetProcAddress(library, "uugeterrormsg") : nullptr;
    char text[260] = "";
    if (message && message(code, text, sizeof text) && text[0])
        return std::string("\nBINTXT: ") + text;
    return "";
}

// The entries keep only the locked pointer, so the handle is looked up again from it before the
// block is unlocked and freed. A null text is ignored.
void FreeText(LPSTR text)
{
    if (HGLOBAL block = text ? GlobalHandle(text) : nullptr) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

// A locked movable copy of a path, as the entries hold them.
LPSTR BlockCopy(const char* text)
{
    size_t n = std::strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
    char* p = block ? (char*)GlobalLock(block) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, text, n + 1);
    return p;
}

} // namespace

// Gives 1 with the handle kept in *library, so later calls with the same variable return at once.
// On failure a message has been shown and *library stays null, so the next call tries again.
int AttachLoadLibrary(HINSTANCE* library)
{
    if (*library)
        return 1;
    HINSTANCE loaded = LibLoadQuiet("BINTXT.DLL");
    // Handles up to 32 count as load errors, null included.
    if ((UINT_PTR)loaded <= 32) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_NOBINTXT), MB_ICONSTOP);
        return 0;
    }
    BYTE version[LIBVERSION_SIZE];
    LibMakeVersion(version, 1, 5);
    int code = LibCheckInterval(loaded, version);
    // The handle is freed only after the report, which still needs it, and it has not yet reached
    // *library, so no caller can see a freed one.
    if (code != LIBCHECK_INSIDE) {
        LibReportIncompatible(g_app.module, loaded, code, g_app.title);
        FreeLibrary(loaded);
        return 0;
    }
    *library = loaded;
    return 1;
}

// Returns the number of files encoded, 0 when there are none and -1 after a failure already shown.
// *out is set only on full success, and its paths then name the encoded files instead of the
// user's own.
int AttachEncodeAll(HWND control, HGLOBAL* out)
{
    *out = nullptr;
    int count = control ? (int)SendMessageA(control, ATW_GETCOUNT, 0, 0) : 0;
    if (count <= 0)
        return 0;
    if (!AttachLoadLibrary(&g_app.bintxt))
        return -1;
    auto encode = (UUENCODEPROC)(void*)GetProcAddress(g_app.bintxt, "uuencode");
    if (!encode) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_NOUUENCODE), MB_ICONSTOP);
        return -1;
    }
    HGLOBAL array = (HGLOBAL)SendMessageA(control, ATW_GETLIST, (WPARAM)count, 0);
    ATTACHENTRY* entries = array ? (ATTACHENTRY*)GlobalLock(array) : nullptr;
    if (!entries) {
        if (array)
            GlobalFree(array);
        MailOutOfMemory();
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        HGLOBAL name = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 128);
        int code = name ? encode(control, entries[i].path, name, 150, 1, 0, 0) : BINTXT_NOMEMORY;
        // The entry takes the new block locked, as FreeText expects. Entries before i thus name
        // encoded files while i and later still name the user's own, so the cleanup below stops
        // short of i: a failure at i = 2 deletes the files of 0 and 1 only.
        if (code == 0) {
            FreeText(entries[i].path);
            entries[i].path = (LPSTR)GlobalLock(name);
            continue;
        }
        // Built before AttachFreeList, because it quotes the path of the failed entry.
        std::string text = MailFormat(IDS_ENCODEFAILED, entries[i].path ? entries[i].path : "")
                           + LibraryText(g_app.bintxt, code);
        MailSetStatusText("");
        Funnel_MessageBox(control, text.c_str(), MailString(IDS_APPTITLE), MB_ICONSTOP);
        // Nothing made so far stays behind.
        for (int k = 0; k < i; ++k)
            if (entries[k].path)
                DeleteFileA(entries[k].path);
        if (name)
            GlobalFree(name);
        GlobalUnlock(array);
        AttachFreeList(array, count);
        return -1;
    }
    GlobalUnlock(array);
    *out = array;
    return count;
}

// Fails with 0 only when the array, the library or its export cannot be had. A file that will not
// decode gets its own message and the loop goes on, still ending in 1. Without a control the
// entries are just updated.
int AttachDecodeAll(HWND control, int count, HGLOBAL array, HINSTANCE* library)
{
    if (count <= 0)
        return 1;
    if (!array || !AttachLoadLibrary(library))
        return 0;
    auto decode = (UUDECODEPROC)(void*)GetProcAddress(*library, "uudecode");
    if (!decode) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_NOUUDECODE), MB_ICONSTOP);
        return 0;
    }
    ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(array);
    if (!entries)
        return 0;
    for (int i = 0; i < count; ++i) {
        LPSTR path = entries[i].path;
        if (!path || !*path)
            continue;
        HGLOBAL block = GlobalHandle(path);
        char decoded[260] = "";
        // The library reads the block, so it is not held locked meanwhile.
        GlobalUnlock(block);
        int code = decode(g_mail.frame, block, decoded, 150, 1);
        // The block may have moved while unlocked, so the old pointer is dropped and the entry
        // gets the new one before anything reads it.
        path = (LPSTR)GlobalLock(block);
        entries[i].path = path;
        if (code == 0) {
            decoded[sizeof decoded - 1] = '\0';
            if (MailOwnsTemporaryFile(path))
                DeleteFileA(path);
            LPSTR copy = BlockCopy(decoded);
            if (copy) {
                FreeText(path);
                entries[i].path = copy;
            }
            if (control && copy) {
                // The control wants room for one more character.
                char room[262];
                // The count includes the terminator: at most 260 characters and the null fill 261
                // bytes, which leaves the last of the 262 for the control.
                lstrcpynA(room, copy, 261);
                SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)room);
            }
        } else if (code != BINTXT_NODATA) {
            // BINTXT_NODATA does not come here: the entry keeps its path and no message is shown.
            std::string text = MailFormat(IDS_DECODEFAILED, path ? path : "") + LibraryText(*library, code);
            MailBox(MAIL_OWNER_FRAME, text.c_str(), MB_ICONEXCLAMATION);
        }
    }
    GlobalUnlock(array);
    return 1;
}
