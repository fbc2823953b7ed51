// The roads of a load that do not show a page: a request that waits for
// the image fetch to drain, and Load To Disk with its file name.
#include "ws11.h"
#include "view.h"
#include "afxdlgs.h"
#include "file.h"
#include "hooks.h"
#include "http.h"
#include "loadstate.h"
#include "records.h"
#include "url.h"
#include "funnel.h"
#include "winmem.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Everything a load was asked with, kept until the fetch loop has drained.
struct DeferredRequest {
    CString url;
    BOOL toDisk;
    BOOL reload;
    int16_t passOn;
    // Tells a null file pointer from an empty name: on replay, null makes SaveToDisk ask with its
    // dialog, while a pointer is taken as the answer.
    BOOL hasDiskFile;
    CString diskFile;
    int16_t method;
    BOOL hasBody;
    std::string body;
    std::string contentType;
    BOOL hasReferrer;
    CString referrer;
    int16_t isPrivate;
};

// Characters a DOS short name may hold besides letters and digits.
bool shortNameChar(unsigned char c)
{
    // The dot is left out, so callers must treat it themselves. A NUL must not be passed: strchr
    // would find the string's own terminator.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Takes the name without its suffix, since DOS reserves "con.htm" as much as "con". Letter case is
// ignored.
bool isDevice(const std::string& base)
{
    static const char* const kDevices[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                           "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                           "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "clock$"};
    for (const char* device : kDevices)
        if (lstrcmpiA(base.c_str(), device) == 0)
            return true;
    return false;
}

} // namespace

// Makes an 8.3 name from the address's last segment, with `n`, when above zero, worked into the
// base. For ".../document.html" and 12, the base is cut to six characters to fit the number:
// "docume12.htm".
CString NewsUrl_localFile(CString url, int16_t n)
{
    std::string address = (LPCSTR)url;
    // Gives a news address a last segment to find below, so "news:alt.test" ends as "news.htm".
    if (address.compare(0, 5, "news:") == 0)
        address += "/news.htm";
    size_t slash = address.rfind('/');
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    // Whatever a server names a document, the name is one of a file here:
    // no path, device, wildcard or control character gets through.
    bool leading = true;
    // A dot is replaced while everything before it has become '_': ".profile" gives "_profile".
    // The name therefore cannot start with a dot, and the base cut out below is never empty.
    for (char& c : name) {
        if (c == '.' && leading)
            c = '_';
        else if (c != '.' && !shortNameChar((unsigned char)c))
            c = '_';
        leading = leading && c == '_';
    }
    if (name.empty())
        name = "index.htm";
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    // The first dot ends the base, so later ones fall in the suffix and become '_': "a.b.c" gives
    // "a.b_c".
    std::string suffix = dot == std::string::npos ? "" : name.substr(dot + 1, 3);
    for (char& c : suffix)
        if (c == '.')
            c = '_';
    if (n < 0)
        n = 0;
    std::string number = n ? std::to_string(n) : "";
    // An int16_t has at most five digits here, so at least three places remain for the base and
    // the subtraction cannot wrap.
    base = base.substr(0, 8 - number.size()) + number;
    // Checked after the number is added, because that can create a device name: "com" with 1
    // becomes "com1", then "_com1".
    if (isDevice(base))
        base = "_" + base.substr(0, 7);
    return CString((base + (suffix.empty() ? "" : "." + suffix)).c_str());
}

// Returns 1 with the path in `chosen`. A cancel or a path that does not fit returns 0 and leaves
// `chosen` an empty string, provided `size` is positive.
int View_saveFileDialog(LPCSTR defaultName, char* chosen, int size)
{
    if (!chosen || size <= 0)
        return 0;
    chosen[0] = '\0';
    CFileDialog dialog(FALSE, nullptr, defaultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "All Files (*.*)|*.*||");
    const DocumentFrameHooks* hooks = Document_frameHooks();
    if (hooks->SetDialogHelpContext)
        hooks->SetDialogHelpContext(0xC01A);
    int answer = dialog.DoModal();
    // Reset before the answer is looked at, so a cancel does not leave the dialog's help context
    // set.
    if (hooks->SetDialogHelpContext)
        hooks->SetDialogHelpContext(0);
    if (answer != IDOK)
        return 0;
    CString path = dialog.GetPathName();
    // The length excludes the terminator, so a path of exactly `size` characters is refused rather
    // than cut to another file's name.
    if (path.IsEmpty() || path.GetLength() >= size)
        return 0;
    lstrcpynA(chosen, path, size);
    return 1;
}

// Copies the arguments and the global request state, since both may change before the posted
// message arrives. TRUE means the request is queued, not that anything was loaded.
BOOL CWinvindeView::DeferLoad(const CString& url, BOOL toDisk, BOOL reload, int16_t passOn, CString* diskFile)
{
    auto* request = new (std::nothrow) DeferredRequest;
    if (!request)
        return FALSE;
    request->url = url;
    request->toDisk = toDisk;
    request->reload = reload;
    request->passOn = passOn;
    request->hasDiskFile = diskFile != nullptr;
    if (diskFile)
        request->diskFile = *diskFile;
    request->method = requestMethod;
    request->hasBody = postData != nullptr;
    if (postData)
        request->body = postData;
    request->contentType = postContentType;
    request->isPrivate = privateAddress;
    request->hasReferrer = referringAddress != nullptr;
    if (referringAddress)
        request->referrer = referringAddress;
    // Makes OnLoadInlineImages empty its queue without fetching more; the call below breaks off a
    // socket call that is blocking now.
    cancelRequested = 1;
    ws11_WSACancelBlockingCall();
    // Once posted, the request belongs to OnDeferredLoad, which deletes it; if posting fails it is
    // still owned here.
    if (!m_hWnd || !PostMessage(WM_VIEW_DEFERRED_LOAD, (WPARAM)toDisk, (LPARAM)request)) {
        delete request;
        return FALSE;
    }
    return TRUE;
}

// Puts the saved request into the globals, runs LoadDocument, then restores what was there.
LRESULT CWinvindeView::OnDeferredLoad(WPARAM, LPARAM lParam)
{
    auto* request = (DeferredRequest*)lParam;
    if (!request)
        return 0;
    // The request as it was asked for; what it replaced comes back after.
    const int16_t method = requestMethod;
    char* const body = postData;
    const std::string contentType = postContentType;
    const char* const referrer = referringAddress;
    const int16_t secret = privateAddress;
    // postData needs a writable string, so the body gets its own copy. Without a body it stays
    // null, which differs from an empty one.
    char* ownBody = request->hasBody ? Str_duplicate(request->body.c_str()) : nullptr;
    requestMethod = request->method;
    postData = ownBody;
    postContentType = request->contentType;
    referringAddress = request->hasReferrer ? (LPCSTR)request->referrer : nullptr;
    privateAddress = request->isPrivate;
    LoadDocument(request->url, request->toDisk, request->reload, request->passOn,
                 request->hasDiskFile ? &request->diskFile : nullptr);
    // Restored before anything is freed: postData and referringAddress still point into `ownBody`
    // and `request`.
    requestMethod = method;
    postData = body;
    postContentType = contentType;
    referringAddress = referrer;
    privateAddress = secret;
    winmem_free(ownBody);
    delete request;
    return 0;
}

void CWinvindeView::SaveToDisk(const CString& url, CString* diskFile)
{
    CString address = url;
    // A bare fragment such as "#top" names a place in the current page, so the page's own address
    // is saved instead.
    if (!url.IsEmpty() && url[0] == '#') {
        CWinvindeDoc* doc = GetDocument();
        if (!doc || !doc->GetAddress()) {
            Funnel_MessageBox(m_hWnd, "Unable to transfer file", "Vindel", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        address = doc->GetAddress();
    }
    CString path;
    if (diskFile) {
        path = *diskFile;
    } else {
        CString name;
        char* access = Url_parse(address, "", URL_ACCESS);
        // Only news addresses get a suggested name; for others the dialog opens with an empty one.
        if (access && std::strcmp(access, "news") == 0)
            name = NewsUrl_localFile(address, 0);
        winmem_free(access);
        char chosen[MAX_PATH] = "";
        if (View_saveFileDialog(name, chosen, sizeof chosen) != 1)
            return;
        path = chosen;
    }
    FileAccess_loadToFile(address, path, m_hWnd);
}
