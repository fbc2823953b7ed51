// Local files, the suffix table and the file writer.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "file.h"
#include "fileres.h"
#include "loadmgr.h"
// Element numbers of the HTML tables; the header only, since the document
// engine links this library and not the other way round.
#include "../document/htmldtd.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "funnel.h"
#include "url.h"
#include "winmem.h"
#include "profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Links to the parts of the program this library cannot call directly. Each member is tested
// before its call, since any of them may be empty.
FileHooks g_hooks;
// Newest entry first, so a later registration of a suffix wins over an earlier one. Null until the
// first registration or lookup.
WList g_suffixes;

// The copy comes from winmem_alloc and belongs to the caller, who frees it with winmem_free; null
// when there is no memory.
char* newString(const std::string& text)
{
    char* copy = (char*)winmem_alloc((uint32_t)text.size() + 1);
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes over a winmem string and frees it once copied. Null becomes an empty string, so a failed
// call can't be told from an empty result.
std::string takeString(char* text)
{
    std::string result = text ? text : "";
    winmem_free(text);
    return result;
}

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

// An address without a host counts as this machine.
bool isLocalHost(const std::string& host)
{
    return host.empty() || Str_caseCompare(host.c_str(), Net_localHostName()) == 0;
}

std::string loadText(UINT id, LPCSTR fallback) { return Shell_loadString(id, fallback); }

// Viewer_localFile keeps just these characters of an address. Blanks, quotes, dots, separators and
// percent signs drop out, which matters because the name ends up in a path and in a quoted command
// line.
bool isSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The structured calls of a directory page.
struct Page {
    Stream* stream;
    const StructuredStreamClass* calls;

    // Sends a start tag with at most one attribute. The default of -1 fails the range test and
    // leaves all attributes marked absent.
    void start(int element, int attribute = -1, LPCSTR value = nullptr)
    {
        BOOL present[HTML_MAX_ATTRIBUTES] = {};
        LPCSTR values[HTML_MAX_ATTRIBUTES] = {};
        if (attribute >= 0 && attribute < HTML_MAX_ATTRIBUTES) {
            present[attribute] = TRUE;
            values[attribute] = value;
        }
        if (calls->start_element)
            calls->start_element(stream, element, present, values);
    }
    void end(int element)
    {
        if (calls->end_element)
            calls->end_element(stream, element);
    }
    void text(LPCSTR text)
    {
        if (calls->base.put_string)
            calls->base.put_string(stream, text);
    }
    void link(const std::string& href, LPCSTR label)
    {
        start(HTML_LI);
        start(HTML_A, HTML_A_HREF, href.c_str());
        text(label);
        end(HTML_A);
    }
};

// Writes a directory as an HTML list through the presentation's structured calls: title, heading,
// a link to the parent where there is one, then one link per entry.
int16_t directoryPage(const std::string& local, ParentAnchor* anchor, FormatAtom* format, Stream* sink)
{
    Stream* stream = g_hooks.Html_newPresentation ? g_hooks.Html_newPresentation(anchor, format, sink) : nullptr;
    if (!stream || !stream->isa)
        return ACCESS_NOT_AVAILABLE;
    // The cast relies on the plain stream class lying at the start of the structured one, so that
    // isa can be read as either.
    Page page = {stream, (const StructuredStreamClass*)stream->isa};
    std::string title = "Local Directory " + local;
    page.start(HTML_TITLE);
    page.text(title.c_str());
    page.end(HTML_TITLE);
    page.start(HTML_H1);
    page.text(title.c_str());
    page.end(HTML_H1);
    page.start(HTML_UL);

    std::string pattern = local;
    // Avoids a doubled separator: "C:\docs" gives "C:\docs\*.*" and "C:\" gives "C:\*.*".
    if (pattern.empty() || pattern.back() != '\\')
        pattern += '\\';
    pattern += "*.*";
    std::string url = takeString(FileAccess_fileUrl(pattern.c_str()));
    size_t last = url.rfind('/');
    std::string directory = last == std::string::npos ? url : url.substr(0, last + 1);
    // At the root of a drive the slash follows the "|" of "C|", and no parent link is written.
    if (last != std::string::npos && last > 0 && url[last - 1] != '|') {
        size_t before = url.rfind('/', last - 1);
        if (before != std::string::npos)
            page.link(url.substr(0, before + 1), "Up to Parent Directory");
    }

    char name[MAX_PATH];
    // The search state is shared, so nothing inside this loop may start another directory search.
    // Names with a leading dot are passed over, "." and ".." among them.
    for (int n = Dir_findFirst(pattern.c_str(), name, sizeof name); n > 0; n = Dir_findNext(name, sizeof name))
        if (name[0] != '.')
            page.link(directory + name, name);

    page.end(HTML_UL);
    if (stream->isa->abort)
        stream->isa->abort(stream);
    if (stream->isa->free)
        stream->isa->free(stream);
    return ACCESS_DELIVERED;
}

// The directory search in progress.
HANDLE g_search = INVALID_HANDLE_VALUE;

// Takes the entry already in data if found is true, then reads on until one can be returned. The
// name comes back in lower case with its length; 0 means the search has ended and its handle is
// closed.
int nextEntry(WIN32_FIND_DATAA* data, BOOL found, char* name, int size)
{
    for (; found; found = FindNextFileA(g_search, data)) {
        if (data->dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        int length = (int)std::strlen(data->cFileName);
        // A name that does not fit with its terminating zero is skipped rather than cut, since a
        // cut name would link to nothing.
        if (length >= size)
            continue;
        // The loop runs up to and including length, so the terminating zero is copied too.
        for (int i = 0; i <= length; ++i)
            name[i] = (char)std::tolower((unsigned char)data->cFileName[i]);
        return length;
    }
    FindClose(g_search);
    g_search = INVALID_HANDLE_VALUE;
    if (size > 0)
        name[0] = '\0';
    return 0;
}

// The file writer gathers what it gets and writes it in large pieces. A
// write the file does not take whole ends the transfer.
void writeOut(FileWriter* writer, const char* bytes, uint32_t length)
{
    if (writer->failed || length == 0)
        return;
    // A full disk shows as a short count and an error as HFILE_ERROR; both differ from length. The
    // failed mark then turns later writes into no-ops and makes writerFree delete the file.
    if (_lwrite(writer->handle, bytes, length) != length) {
        writer->failed = 1;
        transferFailure = ACCESS_WRITE_FAILED;
    }
}

void writerFlush(FileWriter* writer)
{
    if (writer->held)
        writeOut(writer, writer->pending, writer->held);
    writer->held = 0;
}

// Small pieces collect in a buffer that is allocated on the first write. Without memory for it the
// bytes go straight to the file, slower but complete.
void writerWrite(FileWriter* writer, const char* bytes, uint32_t length)
{
    if (writer->failed)
        return;
    if (!writer->pending && !(writer->pending = (char*)winmem_alloc(FILE_WRITER_BUFFER))) {
        writeOut(writer, bytes, length);
        return;
    }
    // The sum is taken in 64 bits so that a large length cannot wrap past the test. Flushing first
    // keeps the bytes in order.
    if (writer->held + (uint64_t)length > FILE_WRITER_BUFFER)
        writerFlush(writer);
    // Nothing is held at this point: anything held plus a length this large exceeds the buffer and
    // was flushed above.
    if (length >= FILE_WRITER_BUFFER) {
        writeOut(writer, bytes, length);
        return;
    }
    std::memcpy(writer->pending + writer->held, bytes, length);
    writer->held += length;
}

void writerPutCharacter(Stream* stream, int character)
{
    char c = (char)character;
    writerWrite((FileWriter*)stream, &c, 1);
}

void writerPutString(Stream* stream, LPCSTR text)
{
    if (text)
        writerWrite((FileWriter*)stream, text, (uint32_t)std::strlen(text));
}

void writerPutBlock(Stream* stream, const char* bytes, int length)
{
    // The length is tested while still signed; -1 cast to unsigned would ask for 4294967295 bytes.
    if (bytes && length > 0)
        writerWrite((FileWriter*)stream, bytes, (uint32_t)length);
}

// The end of the data: what is held is written now, so a full disk is known
// before the load reports its end.
int writerAbort(Stream* stream)
{
    FileWriter* writer = (FileWriter*)stream;
    writerFlush(writer);
    // writerFree keeps the file and runs its commands on the strength of this mark.
    writer->ended = 1;
    return 0;
}

// Sets the pointer to null after the run, so the later free in writerFree does not release the
// command twice.
void runAndFree(char** command)
{
    if (!*command)
        return;
    Progress_show(*command);
    RunCommand(*command);
    winmem_free(*command);
    *command = nullptr;
}

// Finishes the transfer. A file whose data ended and was written whole gets its commands run;
// otherwise it is deleted if its path is known. The writer itself is gone afterwards.
void writerFree(Stream* stream)
{
    FileWriter* writer = (FileWriter*)stream;
    writerFlush(writer);
    winmem_free(writer->pending);
    // Closed before the commands run, so the viewer finds a complete file, and before the
    // deletion, which Windows refuses while this handle is open.
    _lclose(writer->handle);
    Net_forgetInput((int)writer->handle);
    if (writer->ended && !writer->failed) {
        runAndFree(&writer->command);
        runAndFree(&writer->secondCommand);
    } else if (writer->path) {
        // A part of a document is no document: nothing is left to be taken for it.
        DeleteFileA(writer->path);
    }
    // Tells FileAccess_loadToFile that its writer no longer exists and must not be freed again.
    if (writer->freed)
        *writer->freed = 1;
    winmem_free(writer->command);
    winmem_free(writer->secondCommand);
    winmem_free(writer->path);
    winmem_free(writer);
}

const StreamClass kFileWriterClass = {"FileWriter", writerFree, writerAbort,
                                      writerPutCharacter, writerPutString, writerPutBlock};

} // namespace

void FileAccess_setHooks(const FileHooks* hooks)
{
    g_hooks = hooks ? *hooks : FileHooks{};
}

// Maps an address to a local name that the caller frees. A file address on this machine becomes a
// DOS path, one on another host a name under "/Net/", and any other scheme a name under
// "/tmp/WWW/" with its last component cut to FILE_COMPONENT_LENGTH.
char* FileAccess_localName(LPCSTR address)
{
    std::string access = takeString(Url_parse(address, "", URL_ACCESS));
    std::string host = takeString(Url_parse(address, "", URL_HOST));
    std::string path = takeString(Url_parse(address, "", URL_PATH | URL_PUNCTUATION));
    if (access != "file") {
        // The fixed parts of the name, "/tmp", "/WWW/", one slash and the terminating zero, take
        // 11 of the 16 extra bytes.
        char* name = (char*)winmem_alloc((uint32_t)(access.size() + host.size() + path.size() + 16));
        if (!name)
            return nullptr;
        std::sprintf(name, "%s/WWW/%s/%s%s", "/tmp", access.c_str(), host.c_str(), path.c_str());
        char* last = std::strrchr(name, '/');
        if (std::strlen(last + 1) > FILE_COMPONENT_LENGTH)
            last[1 + FILE_COMPONENT_LENGTH] = '\0';
        return name;
    }
    if (!isLocalHost(host))
        return newString("/Net/" + host + path);
    std::string name = path;
    // With a drive in the path the leading slash goes: "/C|/docs/a.htm" becomes "C|/docs/a.htm",
    // and the loop below turns that into "C:\docs\a.htm".
    if (name.find_first_of(":|") != std::string::npos && !name.empty())
        name.erase(0, 1);
    int separators = 0;
    for (char& c : name) {
        if (c == '|')
            c = ':';
        else if (c == '/')
            c = '\\';
        if (c == '\\')
            ++separators;
    }
    // "C:\docs\" has two separators and loses the last one. "C:\" has one and keeps it, because
    // "C:" alone means the current directory of that drive.
    if (separators > 1 && name.back() == '\\')
        name.pop_back();
    return newString(name);
}

char* FileAccess_fileUrl(LPCSTR name)
{
    if (!name)
        return nullptr;
    if (std::strncmp(name, "/Net/", 5) == 0)
        return newString(std::string("file://") + (name + 5));
    std::string url = "file:///";
    for (LPCSTR p = name; *p; ++p)
        url += *p == '\\' ? '/' : *p == ':' ? '|' : *p;
    return newString(url);
}

// Serves a physical address from this machine: a directory as a generated page, a file through the
// converter for its format. Addresses on other hosts go to the FTP hook, or fail as not available
// without one.
int16_t FileAccess_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                        LPCSTR forcedName)
{
    if (!physical)
        return ACCESS_LOCAL_FILE;
    std::string path = takeString(Url_parse(physical, "", URL_PATH | URL_PUNCTUATION));
    std::string host = takeString(Url_parse(physical, "", URL_HOST));
    // An ftp: address that names a host, this machine's name too, is for the
    // FTP client: a server may run here.
    bool ftpHost = !host.empty() && takeString(Url_parse(physical, "", URL_ACCESS)) == "ftp";
    if (!isLocalHost(host) || ftpHost) {
        if (!g_hooks.FtpAccess_load)
            return ACCESS_NOT_AVAILABLE;
        return g_hooks.FtpAccess_load(physical, anchor, format, sink, forced, forcedName);
    }
    std::string local = takeString(FileAccess_localName(physical));

    // Directories are sorted out first, since _lopen cannot open them and they would be reported
    // as unreadable files.
    DWORD attributes = GetFileAttributesA(local.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return directoryPage(local, anchor, format, sink);

    size_t slash = local.rfind('\\');
    std::string component = slash == std::string::npos ? local : local.substr(slash + 1);
    if (local.empty() || component.size() > FILE_COMPONENT_LENGTH)
        return ACCESS_LOCAL_FILE;
    HFILE handle = _lopen(local.c_str(), OF_READ);
    if (handle == HFILE_ERROR)
        return ACCESS_LOCAL_FILE;

    // A forced format needs no guess, and no question about it.
    FormatAtom* type = forced && forcedName ? Atom_for(forcedName) : FileAccess_formatFromSuffix(path.c_str(), nullptr);
    // A null type, as after a No to the save question in FileAccess_formatFromSuffix, counts as
    // delivered: the user has already decided, so the load does not fail.
    int copied = type ? Net_copyToStream(type, format, anchor, (int)handle, sink, 1) : ACCESS_DELIVERED;
    _lclose(handle);
    Net_forgetInput((int)handle);
    // A read that failed half way is a file that cannot be read; a cancel or
    // a stream that could not take the data fails the load as it is.
    if (copied == -1)
        return ACCESS_LOCAL_FILE;
    return copied < 0 ? (int16_t)copied : ACCESS_DELIVERED;
}

WList FileAccess_suffixes() { return g_suffixes; }

// Adds an entry at the head of the table without removing an older one for the same suffix. The
// entry owns its copy of the suffix; the format is a shared atom and is not freed with it.
void Format_setSuffix(LPCSTR suffix, LPCSTR format, float quality)
{
    if (!suffix || !format)
        return;
    if (!g_suffixes && !(g_suffixes = WList_new()))
        return;
    SuffixEntry* entry = (SuffixEntry*)winmem_allocZeroed(1, sizeof(SuffixEntry));
    if (!entry)
        return;
    entry->suffix = Str_duplicate(suffix);
    entry->format = Atom_for(format);
    entry->quality = quality;
    if (!entry->suffix || !entry->format) {
        winmem_free(entry->suffix);
        winmem_free(entry);
        return;
    }
    WList_addObject(g_suffixes, entry);
}

void Format_registerSuffixes()
{
    const struct {
        LPCSTR suffix;
        LPCSTR format;
        float quality;
    } builtIn[] = {
        {".mime", "www/mime", 1.0f},         {".mim", "www/mime", 1.0f},
        {".html", "text/html", 1.0f},        {".htm", "text/html", 1.0f},
        {".c", "text/plain", 0.5f},          {".h", "text/plain", 0.5f},
        {".m", "text/plain", 0.5f},          {".me", "text/plain", 0.5f},
        {".doc", "text/plain", 0.5f},        {".text", "text/plain", 0.5f},
        {".txt", "text/plain", 0.5f},        {".au", "audio/basic", 1.0f},
        {".aiff", "audio/x-aiff", 1.0f},     {".aif", "audio/x-aiff", 1.0f},
        {".aifc", "audio/x-aiff", 1.0f},     {".gif", "image/gif", 1.0f},
        {".jpg", "image/jpeg", 1.0f},        {".xbm", "image/x-xbitmap", 1.0f},
    };
    if (!g_suffixes && !(g_suffixes = WList_new()))
        return;
    // The built-in rows go in first and the settings after them, so the user's types are found
    // before the built-in ones.
    for (const auto& row : builtIn)
        Format_setSuffix(row.suffix, row.format, row.quality);

    LPCSTR file = settingsFile();
    // The keys are read as TYPE0, TYPE1 and so on up to the first one missing or empty; entries
    // behind a gap in the numbers are not seen.
    for (int n = 0;; ++n) {
        char key[32], type[FILE_SUFFIX_LENGTH + 1], list[FILE_SUFFIX_LENGTH + 1];
        std::snprintf(key, sizeof key, "TYPE%d", n);
        if (Profile_getString("Viewers", key, "", type, sizeof type, file) == 0 || !type[0])
            break;
        Profile_getString("Suffixes", type, "", list, sizeof list, file);
        // Splits the list in place. " .tif, .tiff" yields ".tif" and ".tiff": blanks before the
        // dot are skipped by the search for it and trailing ones are trimmed. A piece without a
        // dot ends the list.
        for (char* item = list; *item;) {
            char* comma = std::strchr(item, ',');
            char* end = comma ? comma : item + std::strlen(item);
            // Worked out before the terminating zero is written, which may overwrite the comma.
            char* next = comma ? comma + 1 : end;
            while (end > item && !std::isalnum((unsigned char)end[-1]))
                --end;
            char* dot = (char*)std::memchr(item, '.', end - item);
            if (!dot)
                break;
            *end = '\0';
            Format_setSuffix(dot, type, 1.0f);
            item = next;
        }
    }
}

void FileAccess_freeSuffixes()
{
    if (!g_suffixes)
        return;
    while (WList_hasObjects(g_suffixes)) {
        SuffixEntry* entry = (SuffixEntry*)WList_removeOldest(g_suffixes);
        if (entry) {
            winmem_free(entry->suffix);
            winmem_free(entry);
        }
    }
    WList_delete(g_suffixes);
    // With the pointer null, the next lookup registers the table afresh.
    g_suffixes = nullptr;
}

// Picks a format by the end of the name. If no entry matches, the answer is, in this order, binary
// for an inline image, the default or plain text for a name without a suffix, the default if
// given, and last a question to the user. Null means that the user declined.
FormatAtom* FileAccess_formatFromSuffix(LPCSTR name, FormatAtom* defaultFormat)
{
    if (!name)
        name = "";
    size_t length = std::strlen(name);
    size_t end = length;
    size_t start = 0;  // of the last name component
    // Going backwards, the earliest "?" of the last component sets the end. In "/pics/a.gif?x=1"
    // end becomes 11 and start 6, so ".gif" is compared at position 7.
    for (size_t i = length; i > 0; --i) {
        char c = name[i - 1];
        if (c == '/' || c == '\\') {
            start = i;
            break;
        }
        if (c == '?')
            end = i - 1;
    }
    if (!g_suffixes)
        Format_registerSuffixes();

    WList cursor = g_suffixes;
    // A first pass looks for the exact spelling, so suffixes that differ just in case can have
    // formats of their own; the second pass ignores case.
    while (SuffixEntry* entry = (SuffixEntry*)WList_nextObject(&cursor)) {
        // The length test keeps the comparison from starting before the name.
        size_t n = std::strlen(entry->suffix);
        if (n <= end && std::memcmp(name + end - n, entry->suffix, n) == 0)
            return entry->format;
    }
    cursor = g_suffixes;
    while (SuffixEntry* entry = (SuffixEntry*)WList_nextObject(&cursor)) {
        size_t n = std::strlen(entry->suffix);
        if (n <= end && Str_caseCompare(name + end - n, entry->suffix) == 0)
            return entry->format;
    }

    // An inline image with an unknown suffix must not stop the page with a question.
    if (wantedFormat && wantedFormat == Atom_for("www/inline_img"))
        return Atom_for("application/binary");
    bool hasSuffix = false;
    // Starts one past the first character, so the dot of ".profile" does not make it a suffix.
    for (size_t i = start + 1; i < end; ++i)
        if (name[i] == '.')
            hasSuffix = true;
    if (!hasSuffix)
        return defaultFormat ? defaultFormat : Atom_for("text/plain");
    if (defaultFormat)
        return defaultFormat;
    std::string caption = loadText(IDS_APP_TITLE_TEXT, "QOR Vindel");
    std::string text = loadText(IDS_UNKNOWN_TYPE,
                                "QOR Vindel is unable to determine the type of this file.  Do you want to save it to disk?");
    if (Funnel_MessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO) == IDYES)
        return Atom_for("application/binary");
    return nullptr;
}

// On success the writer owns the handle and closes it when freed; on null the caller still has to
// close it. The zeroed memory starts the writer as neither failed nor ended, with no path or
// commands.
Stream* FileWriter_new(HFILE handle)
{
    if (handle == 0 || handle == HFILE_ERROR)
        return nullptr;
    FileWriter* writer = (FileWriter*)winmem_allocZeroed(1, sizeof(FileWriter));
    if (!writer)
        return nullptr;
    writer->isa = &kFileWriterClass;
    writer->handle = handle;
    return writer;
}

// The path lets writerFree delete a file that was not completed.
Stream* FileWriter_newFile(HFILE handle, LPCSTR path)
{
    FileWriter* writer = (FileWriter*)FileWriter_new(handle);
    if (writer && path && !(writer->path = Str_duplicate(path))) {
        // Not writerFree, which would close the handle that the caller closes after a null result.
        winmem_free(writer);
        return nullptr;
    }
    return writer;
}

// Returns 1 when the file is complete, 0 when the transfer failed and the user was told, and -1
// when it could not begin, in which case no message appears here.
int FileAccess_loadToFile(LPCSTR address, LPCSTR path, HWND owner)
{
    if (!address || !path)
        return -1;
    HFILE handle = _lcreat(path, 0);
    if (handle == HFILE_ERROR)
        return -1;
    FileWriter* writer = (FileWriter*)FileWriter_newFile(handle, path);
    if (!writer) {
        _lclose(handle);
        DeleteFileA(path);
        return -1;
    }
    // The load frees the writer when its data reached it; a load that failed
    // before leaves it here.
    int freed = 0;
    writer->freed = &freed;
    int loaded = Access_loadToStream(address, 0, writer);
    if (!freed) {
        // Here the load never got as far as freeing the writer, so its handle and file are still
        // open and are cleaned up by hand.
        writer->freed = nullptr;
        writerFree(writer);
    }
    // The file must exist as well, because writerFree deletes it after a failed write or a missing
    // end of data even if the load reported success.
    if (loaded == 1 && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    DeleteFileA(path);
    Funnel_MessageBox(owner, "Unable to transfer file", "Vindel", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// Makes a file name of at most eight characters and a three-letter suffix from an address.
// "/docs/My Report.final.html" gives "MyReport.htm": the last dot divides the name and characters
// refused by isSafe are dropped.
std::string Viewer_localFile(LPCSTR address)
{
    std::string path = takeString(Url_parse(address ? address : "", "", URL_PATH));
    // Query and fragment go first, so that a slash or dot inside them is not taken for part of the
    // path.
    path = path.substr(0, path.find_first_of("?#"));
    size_t slash = path.find_last_of("/\\");
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = last.rfind('.');
    std::string base, suffix;
    // Without a dot, dot is npos, the largest size_t, and the test against it holds for the whole
    // name.
    for (size_t i = 0; i < last.size() && i < dot && base.size() < 8; ++i)
        if (isSafe(last[i]))
            base += last[i];
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < last.size() && suffix.size() < 3; ++i)
            if (isSafe(last[i]))
                suffix += last[i];
    if (base.empty())
        base = "document";
    // Device names open a device, not a file, whatever the suffix.
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4",
                                           "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                           "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "clock"};
    for (const char* device : kDevices)
        if (Str_caseCompare(base.c_str(), device) == 0) {
            // The longest name in the table, "clock", grows to six characters, still within the
            // limit of eight.
            base = "_" + base;
            break;
        }
    return suffix.empty() ? base : base + "." + suffix;
}

std::string Viewer_command(LPCSTR command, LPCSTR fileName)
{
    std::string result;
    for (LPCSTR p = command ? command : ""; *p; ++p)
        if (p[0] == '%' && p[1] == 's') {
            result += '"';
            result += fileName ? fileName : "";
            result += '"';
            ++p;
        } else {
            result += *p;
        }
    return result;
}

Stream* FileAccess_saveToFile(Presentation*, Anchor* anchor, Stream* sink)
{
    // A load that has its destination already (Load To Disk) is not asked
    // for another one.
    if (sink)
        return sink;
    char* address = Anchor_addressOf(anchor);
    std::string suggested = Viewer_localFile(address);
    winmem_free(address);
    char chosen[MAX_PATH] = "";
    if (!g_hooks.saveFileDialog || g_hooks.saveFileDialog(suggested.c_str(), chosen, sizeof chosen) != 1) {
        // A dialog closed without a choice is passed on as a cancel, not as a failed load. The
        // same happens when there is no dialog hook.
        cancelRequested = 1;
        return nullptr;
    }
    // The buffer was filled by a hook, so its end is made certain here.
    chosen[sizeof chosen - 1] = '\0';
    HFILE handle = _lcreat(chosen, 0);
    if (handle == HFILE_ERROR)
        return nullptr;
    Stream* writer = FileWriter_newFile(handle, chosen);
    if (!writer)
        _lclose(handle);
    return writer;
}

// The pointer refers to a static string and holds until the next call.
LPCSTR Viewer_tempDirectory()
{
    static std::string directory;
    char buffer[MAX_PATH];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; both
    // fall back to the current directory.
    directory = n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string(".\\");
    return directory.c_str();
}

// Saves the document under the temporary directory. The viewer is not started here: its command is
// stored in the writer, and writerFree runs it once the data is complete.
Stream* Viewer_saveAndRun(Presentation* presentation, Anchor* anchor, Stream*)
{
    LPCSTR folder = g_hooks.tempDirectory ? g_hooks.tempDirectory() : nullptr;
    std::string directory = folder ? folder : Viewer_tempDirectory();
    if (directory.empty() || directory.back() != '\\')
        directory += '\\';

    char* address = Anchor_addressOf(anchor);
    std::string name = directory + Viewer_localFile(address);
    winmem_free(address);
    DeleteFileA(name.c_str());
    // MAX_PATH includes the terminating zero, so a name of that length or longer is treated as a
    // file that cannot be opened.
    HFILE handle = name.size() < MAX_PATH ? _lcreat(name.c_str(), 0) : HFILE_ERROR;
    if (handle == HFILE_ERROR) {
        Alert_show("Can't open temporary file!");
        return nullptr;
    }
    // Done as soon as the file exists, so the hook knows of it even if no writer can be made
    // below.
    if (g_hooks.rememberTempFile)
        g_hooks.rememberTempFile(name.c_str());

    Stream* stream = FileWriter_newFile(handle, name.c_str());
    if (!stream) {
        _lclose(handle);
        return nullptr;
    }
    if (presentation && presentation->command)
        ((FileWriter*)stream)->command = newString(Viewer_command(presentation->command, name.c_str()));
    return stream;
}

int Dir_findFirst(LPCSTR pattern, char* name, int size)
{
    // There is one search at a time; beginning a new one closes a search that was left unfinished.
    if (g_search != INVALID_HANDLE_VALUE) {
        FindClose(g_search);
        g_search = INVALID_HANDLE_VALUE;
    }
    if (!pattern || !name || size <= 0)
        return 0;
    WIN32_FIND_DATAA data;
    g_search = FindFirstFileA(pattern, &data);
    if (g_search == INVALID_HANDLE_VALUE) {
        name[0] = '\0';
        return 0;
    }
    // TRUE because FindFirstFileA has already put the first entry in data.
    return nextEntry(&data, TRUE, name, size);
}

int Dir_findNext(char* name, int size)
{
    // After the last entry nextEntry has closed and reset the handle, so further calls keep
    // returning 0.
    if (g_search == INVALID_HANDLE_VALUE || !name || size <= 0)
        return 0;
    WIN32_FIND_DATAA data;
    return nextEntry(&data, FindNextFileA(g_search, &data), name, size);
}
