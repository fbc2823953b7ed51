/*
 * Reads hotlists, which are trees of titled links and sublists, from text files, edits them in
 * memory and writes them back or out as HTML. The registry owns each top entry, a folder owns its
 * entries, and the pointers handed out are borrowed: they die with the entry or its tree. Loading
 * runs from LineReader through readEntries into the registry; saving and export run through walk
 * into a LineWriter. The files to load at start are named by numbered settings keys without gaps,
 * and loading or creating a hotlist does not write them, so HotlistRegistry_register has to
 * follow.
 */
#include "hotlist.h"
#include "funnel.h"
#include "resource.h"
#include "services.h"
#include "profile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

const char kSection[] = "Hotlists";

// The order of `hotlists` gives the registry index, which is also the first guess for a file's key
// number. `settingsLoaded` lets the settings be read once until HotlistRegistry_deleteAll clears
// it.
struct Registry {
    std::vector<std::unique_ptr<HotlistItem>> hotlists;
    bool settingsLoaded = false;
};
Registry g_registry;
HotlistManagerHooks g_managerHooks;

// Plain comparisons take any char value, while the C library's isspace must not be given the
// negative values that bytes above 0x7F can have.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return (unsigned char)c < 0x20 || c == 0x7F;
}

std::string_view trimmedEnd(std::string_view s)
{
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimmed(std::string_view s)
{
    s = trimmedEnd(s);
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

// Whether a text enters the tree as it is: no control characters and, for a
// title, no '&'. Looked up per byte: every line of a file passes here.
bool plain(std::string_view s, bool title)
{
    struct Table {
        // Row 0 is for addresses and row 1 for titles; they differ only in '&'.
        bool plain[2][256];
        Table()
        {
            for (int c = 0; c < 256; ++c)
                plain[0][c] = plain[1][c] = !isControl((char)c);
            plain[1]['&'] = false;
        }
    };
    // Built at the first call and kept, so later lines cost one lookup for each byte.
    static const Table table;
    const bool* ok = table.plain[title ? 1 : 0];
    // The unsigned type keeps the index within 0 to 255.
    for (unsigned char c : s)
        if (!ok[c])
            return false;
    return true;
}

// A line as it enters the tree: control characters as blanks, and for a
// title without its ampersands (the menus place their own).
std::string fieldText(std::string_view s, bool title)
{
    // Most of the work is saved when nothing has to change. Otherwise a title "R&D", tab, "Lab"
    // becomes "RD Lab", while an address keeps its '&'.
    if (plain(s, title))
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (title && c == '&')
            continue;
        out += isControl(c) ? ' ' : c;
    }
    return out;
}

// A file served line by line from a block at a time, lines of any length.
// Read as text mode reads: CR LF ends a line like LF, and Ctrl-Z ends the
// file. A line stays valid until the next is asked for.
class LineReader {
public:
    ~LineReader()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    bool open(LPCSTR path)
    {
        file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        block_.resize(64 * 1024);
        return file_ != INVALID_HANDLE_VALUE;
    }

    // A line that lies within the block is returned as a view into it without copying; one that
    // crosses a block's end is put together in `carry_`. Either way the CR before the LF is still
    // at the end of the line, so callers have to trim it.
    bool next(std::string_view& line)
    {
        // The line returned last may be a view of `carry_`, so it can be cleared only now, when
        // that line has expired.
        if (carried_) {
            carry_.clear();
            carried_ = false;
        }
        for (;;) {
            const char* from = block_.data() + at_;
            const char* end = (const char*)std::memchr(from, '\n', end_ - at_);
            if (end) {
                size_t length = (size_t)(end - from);
                at_ += length + 1;
                if (carry_.empty()) {
                    line = std::string_view(from, length);
                    return true;
                }
                carry_.append(from, length);
                break;
            }
            // The unfinished tail must be saved before fill overwrites the block. With "Ite" at
            // the end of one block and "m", CR, LF at the start of the next, `carry_` grows from
            // "Ite" to "Item" and the CR.
            carry_.append(from, end_ - at_);
            at_ = end_;
            if (!fill()) {
                // At the end of the file, text without a closing LF still counts as a last line.
                // The call after that finds nothing carried and returns false.
                if (carry_.empty())
                    return false;
                break;
            }
        }
        carried_ = true;
        line = carry_;
        return true;
    }

private:
    bool fill()
    {
        // Both positions are reset before anything can fail, so after the end next sees an empty
        // block and not the old bytes.
        at_ = end_ = 0;
        if (ended_)
            return false;
        DWORD got = 0;
        // A read error ends the file just as its real end does; what was read before it is kept.
        if (!ReadFile(file_, block_.data(), (DWORD)block_.size(), &got, nullptr) || got == 0) {
            ended_ = true;
            return false;
        }
        end_ = got;
        // The bytes before Ctrl-Z are still served, and `ended_` keeps the rest of the file from
        // being read.
        if (const void* stop = std::memchr(block_.data(), '\x1A', got)) {
            end_ = (size_t)((const char*)stop - block_.data());
            ended_ = true;
        }
        return true;
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::vector<char> block_;
    size_t at_ = 0, end_ = 0;
    bool ended_ = false;
    std::string carry_;  // a line that runs over the end of a block
    bool carried_ = false;
};

// A new file written a block at a time.
class LineWriter {
public:
    bool create(LPCSTR path)
    {
        // CREATE_ALWAYS empties a file that already exists, and no other program can open it until
        // it is closed.
        file_ = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The room beyond a block takes the entry that crosses the limit, as spill is called only
        // between entries.
        text.reserve(kBlock + 4096);
        return file_ != INVALID_HANDLE_VALUE;
    }

    // Writes out what `text` holds once it is a block.
    void spill()
    {
        if (text.size() >= kBlock)
            flush();
    }

    // Tells whether everything was written, including blocks flushed earlier. It needs a file that
    // create opened.
    bool close()
    {
        flush();
        bool closed = CloseHandle(file_) != FALSE;
        file_ = INVALID_HANDLE_VALUE;
        return ok_ && closed;
    }

    ~LineWriter()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    // The output is appended here directly, with a call to spill after each entry to keep it from
    // growing with the file.
    std::string text;

private:
    static const size_t kBlock = 64 * 1024;

    // After a failed or short write `ok_` stays false: later text is dropped, the caller can run
    // on to its end, and close reports the failure.
    void flush()
    {
        DWORD wrote = 0;
        if (ok_ && !text.empty())
            ok_ = WriteFile(file_, text.data(), (DWORD)text.size(), &wrote, nullptr) && wrote == text.size();
        text.clear();
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool ok_ = true;
};

std::unique_ptr<HotlistItem> newDocument(std::string title, std::string url, HotlistItem* parent)
{
    auto item = std::make_unique<HotlistItem>();
    item->title = std::move(title);
    item->url = std::move(url);
    item->parent = parent;
    return item;
}

std::unique_ptr<HotlistItem> newSublist(std::string title, HotlistItem* parent)
{
    auto item = std::make_unique<HotlistItem>();
    // The folder copies the title, so it has to be made before the title is moved into the item.
    // Having a folder is what makes an entry a sublist.
    item->folder = std::make_unique<HotlistFolder>(title);
    item->title = std::move(title);
    item->parent = parent;
    return item;
}

// Entries into the folder of `top` until its list ends. Each sublist's
// entries are read into it until its own list ends; the end of the file ends
// every list. A stack instead of recursion: the nesting comes from the file.
void readEntries(LineReader& in, HotlistItem* top)
{
    // These pointers stay good while the lists grow, because a growing vector moves its
    // unique_ptrs and not the items they own.
    std::vector<HotlistItem*> open{top};
    std::string_view line;
    while (!open.empty()) {
        HotlistItem* owner = open.back();
        if (!in.next(line))
            return;
        line = trimmed(line);
        // The lines after a keyword are taken as they come, so a link titled "Sublist" or "}" is
        // still read as a title.
        if (line == "Item") {
            if (!in.next(line))
                return;
            // The title has to become a string of its own before the next line is read, which ends
            // the life of `line`.
            std::string title = fieldText(trimmed(line), true);
            if (!in.next(line))
                return;
            owner->folder->items.push_back(newDocument(std::move(title), fieldText(trimmed(line), false), owner));
        } else if (line == "Sublist") {
            if (!in.next(line))
                return;
            owner->folder->items.push_back(newSublist(fieldText(trimmed(line), true), owner));
            // From here entries go into the new sublist until its list ends.
            open.push_back(owner->folder->items.back().get());
            if (!in.next(line))  // "{"
                return;
        } else if (!line.empty() && line.front() == '{') {
            // The top list's own brace arrives here, since Hotlist_load reads only the two lines
            // before it.
            continue;
        } else {
            // Not only "}" closes a list: an empty line or any unknown one does too. Closing the
            // top list ends the reading, and what follows in the file is ignored.
            open.pop_back();
        }
    }
}

// Indentation stops growing this deep: it means nothing to the reader, and
// blanks growing with the depth would make a deeply nested file's copy grow
// with the square of its size.
const int kDeepestIndent = 2 * 50;

void indent(std::string& out, int blanks)
{
    static const std::string row(kDeepestIndent, ' ');
    // An entry at level 60 asks for 120 blanks and gets 100.
    out.append(row.data(), (size_t)std::min(blanks, kDeepestIndent));
}

void appendLine(std::string& out, int blanks, std::string_view text)
{
    indent(out, blanks);
    // Only the text just added is checked for control characters. A line break inside a title
    // would otherwise split it, and the reader would take the second half for the next field.
    size_t at = out.size();
    out.append(text);
    if (!plain(text, false))
        for (size_t i = at; i < out.size(); ++i)
            if (isControl(out[i]))
                out[i] = ' ';
    out += "\r\n";
}

void appendEscaped(std::string& out, std::string_view text)
{
    // Each character is replaced once, so the '&' of an entity just written is not escaped again:
    // "?x=1&y=2" becomes "?x=1&amp;y=2". Quotes are covered because addresses go into a quoted
    // attribute.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += isControl(c) ? ' ' : c;
        }
    }
}

// Calls `enter`(entry, level) for every entry in file order, a sublist before
// its own entries, and `leave`(level) after the last entry of each list, the
// top level's entries being at level 1. A stack instead of recursion.
template <class Enter, class Leave>
void walk(const HotlistFolder& top, Enter enter, Leave leave)
{
    struct Frame {
        const HotlistFolder* folder;
        size_t next;
    };
    std::vector<Frame> stack{{&top, 0}};
    while (!stack.empty()) {
        int level = (int)stack.size();
        Frame& frame = stack.back();
        // The top list ends here as well, with `leave`(1), so a caller's closing text for the top
        // level comes from the walk.
        if (frame.next == frame.folder->items.size()) {
            stack.pop_back();
            leave(level);
            continue;
        }
        // The position is moved on before the push below, which may reallocate the stack and leave
        // `frame` dangling. `item` belongs to the folder and is not affected.
        const HotlistItem& item = *frame.folder->items[frame.next++];
        enter(item, level);
        if (item.folder)
            stack.push_back({item.folder.get(), 0});
    }
}

// With level 1 the word "Item" is indented by 2 and its title and address by 4. A sublist entered
// at level 1 has its entries at level 2, and its end comes as `leave`(2), which puts "}" at 2 * (2
// - 1) = 2, under its "{".
void serialize(const HotlistFolder& top, LineWriter& to)
{
    std::string& out = to.text;
    appendLine(out, 0, "Hotlist");
    appendLine(out, 0, top.title);
    appendLine(out, 0, "{");
    walk(
        top,
        [&](const HotlistItem& item, int level) {
            if (item.folder) {
                appendLine(out, 2 * level, "Sublist");
                appendLine(out, 2 * level, item.title);
                appendLine(out, 2 * level, "{");
            } else {
                appendLine(out, 2 * level, "Item");
                appendLine(out, 2 * level + 2, item.title);
                appendLine(out, 2 * level + 2, item.url);
            }
            to.spill();
        },
        [&](int level) { appendLine(out, 2 * (level - 1), "}"); });
}

// The first <ul> is opened before the walk and closed by `leave`(1). An <li> of a sublist is left
// open, with the nested list following it.
void exportHtml(const HotlistFolder& top, LineWriter& to)
{
    std::string& out = to.text;
    out += "<html>\r\n<head>\r\n<title>";
    appendEscaped(out, top.title);
    out += "</title>\r\n</head>\r\n<body>\r\n<h1>";
    appendEscaped(out, top.title);
    out += "</h1>\r\n<ul>\r\n";
    walk(
        top,
        [&](const HotlistItem& item, int level) {
            indent(out, 2 * level);
            if (item.folder) {
                out += "<li>";
                appendEscaped(out, item.title);
                out += "\r\n";
                indent(out, 2 * level);
                out += "<ul>\r\n";
            } else {
                out += "<li><a href=\"";
                appendEscaped(out, item.url);
                out += "\">";
                appendEscaped(out, item.title);
                out += "</a>\r\n";
            }
            to.spill();
        },
        [&](int level) {
            indent(out, 2 * (level - 1));
            out += "</ul>\r\n";
        });
    out += "</body>\r\n</html>\r\n";
}

// Writes `write`'s output to a new file at `path`; false when the file
// cannot be created or written, or memory runs out.
template <class Write>
bool writeFile(LPCSTR path, Write write)
{
    LineWriter out;
    if (!path || !out.create(path))
        return false;
    try {
        write(out);
    } catch (const std::bad_alloc&) {
        // The file is closed, but the blocks already written stay in it.
        out.close();
        return false;
    }
    return out.close();
}

void box(LPCSTR text, LPCSTR caption, UINT icon)
{
    Funnel_MessageBox(Shell_mainWindow(), text, caption, MB_OK | icon);
}

// Upper and lower case count as the same by the system's rules. The paths are compared as text
// only, so two different spellings of one file's path are different here.
bool samePath(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    std::string x = a, y = b;
    CharUpperBuffA(x.data(), (DWORD)x.size());
    CharUpperBuffA(y.data(), (DWORD)y.size());
    return x == y;
}

HotlistItem* loadedAt(LPCSTR path)
{
    for (auto& hotlist : g_registry.hotlists)
        if (samePath(hotlist->folder->path, path))
            return hotlist.get();
    return nullptr;
}

// Does not only test: it also tells the user, so callers can simply give up when it returns true.
bool alreadyLoaded(LPCSTR path)
{
    HotlistItem* loaded = loadedAt(path);
    if (!loaded)
        return false;
    std::string text = "Hotlist \"" + loaded->folder->title + "\" is already loaded!";
    box(text.c_str(), "Hotlist", MB_ICONSTOP);
    return true;
}

std::string setting(const std::string& key)
{
    return Shell_profileString(kSection, key.c_str(), Shell_settingsFile());
}

bool writeSetting(const std::string& key, LPCSTR value)
{
    return Profile_writeString(kSection, key.c_str(), value, Shell_settingsFile()) != FALSE;
}

std::string pathKey(int n) { return "Hotlist " + std::to_string(n); }
std::string menuKey(int n) { return "Is Menu " + std::to_string(n); }

// The number of the keys that name this file, or -1; `preferred` first.
int keyOf(const std::string& path, int preferred)
{
    // The registry index is tried first because the numbers usually agree, which saves the search.
    if (preferred >= 0 && samePath(setting(pathKey(preferred)), path))
        return preferred;
    // The search ends at the first empty key, so a gap would hide every file numbered after it.
    for (int n = 0;; ++n) {
        std::string value = setting(pathKey(n));
        if (value.empty())
            return -1;
        if (samePath(value, path))
            return n;
    }
}

// -1 appends, any other index inserts before the entry there. The index must have passed
// indexFits, and the pointer returned stays valid when the list grows later.
HotlistItem* insertInto(HotlistFolder* folder, int index, std::unique_ptr<HotlistItem> item)
{
    HotlistItem* raw = item.get();
    if (index == -1)
        folder->items.push_back(std::move(item));
    else
        folder->items.insert(folder->items.begin() + index, std::move(item));
    return raw;
}

// With three entries -1, 0, 1 and 2 fit but 3 does not; adding at the end is asked for with -1.
bool indexFits(const HotlistFolder* folder, int index)
{
    return folder && (index == -1 || (index >= 0 && (size_t)index < folder->items.size()));
}

} // namespace

void HotlistManager_setHooks(const HotlistManagerHooks* hooks)
{
    // The hooks are copied, so the caller's struct need not outlive the call; null goes back to
    // default ones.
    g_managerHooks = hooks ? *hooks : HotlistManagerHooks{};
}

const HotlistManagerHooks& HotlistManager_hooks()
{
    return g_managerHooks;
}

HotlistItem::HotlistItem() = default;
HotlistItem::~HotlistItem() = default;

HotlistFolder::HotlistFolder() = default;
HotlistFolder::HotlistFolder(std::string title) : title(std::move(title)) {}

HotlistFolder::~HotlistFolder()
{
    // Each folder is emptied of its sublists' folders before it dies, so no
    // destructor runs inside another.
    std::vector<std::unique_ptr<HotlistFolder>> pending;
    // Taking the folders out first means that clearing the items destroys no further folder.
    for (auto& item : items)
        if (item->folder)
            pending.push_back(std::move(item->folder));
    items.clear();
    while (!pending.empty()) {
        // The folder is moved out and popped before its own subfolders are pushed. It dies at the
        // end of this round with an empty list, so deep nesting costs heap and not call stack.
        std::unique_ptr<HotlistFolder> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& item : folder->items)
            if (item->folder)
                pending.push_back(std::move(item->folder));
        folder->items.clear();
    }
}

std::string Hotlist_text(const std::string& text)
{
    return fieldText(text, false);
}

// Returns null when the file is already loaded, cannot be opened, does not start with "Hotlist" or
// ends before the title. A file that breaks off later is kept as far as it was read.
HotlistItem* Hotlist_load(LPCSTR path, uint16_t isMenu)
{
    if (!path || alreadyLoaded(path))
        return nullptr;
    LineReader in;
    if (!in.open(path))
        return nullptr;
    std::string_view line;
    // Only the end is trimmed here, so blanks before "Hotlist" make the file no hotlist.
    if (!in.next(line) || trimmedEnd(line) != "Hotlist") {
        box("Not a Hotlist file.", Shell_loadString(IDS_APP_TITLE, "QOR Vindel").c_str(), MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (!in.next(line))
        return nullptr;
    std::unique_ptr<HotlistItem> top;
    try {
        top = newSublist(fieldText(trimmedEnd(line), true), nullptr);
        top->folder->path = path;
        top->isMenu = isMenu;
        readEntries(in, top.get());
    } catch (const std::bad_alloc&) {
        // What was read stays; the entry being built is abandoned.
        if (!top)
            return nullptr;
    }
    g_registry.hotlists.push_back(std::move(top));
    return g_registry.hotlists.back().get();
}

// Makes the hotlist in memory only; nothing is written until Hotlist_save.
HotlistItem* Hotlist_create(LPCSTR title, LPCSTR path)
{
    try {
        auto top = newSublist(Hotlist_text(title ? title : "Untitled"), nullptr);
        top->folder->path = path ? path : "";
        g_registry.hotlists.push_back(std::move(top));
        return g_registry.hotlists.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HotlistItem* Hotlist_top(HotlistItem* item)
{
    while (item && item->parent)
        item = item->parent;
    return item;
}

bool Hotlist_writeFile(const HotlistFolder& folder, LPCSTR path)
{
    return writeFile(path, [&](LineWriter& out) { serialize(folder, out); });
}

BOOL Hotlist_save(HotlistItem* item)
{
    // Any entry of the tree will do: the whole hotlist it belongs to is saved, to the path kept in
    // the top folder.
    HotlistItem* top = Hotlist_top(item);
    if (!top || !top->folder)
        return FALSE;
    if (!Hotlist_writeFile(*top->folder, top->folder->path.c_str())) {
        box("Error opening hotlist file!", "Menu Export", MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

BOOL Hotlist_exportHtml(HotlistItem* item, LPCSTR path)
{
    HotlistItem* top = Hotlist_top(item);
    if (!top || !top->folder)
        return FALSE;
    if (!writeFile(path, [&](LineWriter& out) { exportHtml(*top->folder, out); })) {
        box("Error opening file for HTML export!", "Menu Export", MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

HotlistItem* Hotlist_openOrCreate(LPCSTR path, uint16_t isMenu, const HotlistNamePrompt& prompt)
{
    // Checked before the prompt, so the user is not asked to name a hotlist that is already open.
    if (!path || alreadyLoaded(path))
        return nullptr;
    HotlistItem* hotlist = nullptr;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // The file was opened just to see whether it is there; Hotlist_load opens it again for
        // itself.
        CloseHandle(file);
        hotlist = Hotlist_load(path, isMenu);
    } else {
        std::string title;
        // An empty prompt or a refused one leaves nothing behind, neither in the registry nor on
        // disk.
        if (!prompt || !prompt("Untitled", title))
            return nullptr;
        hotlist = Hotlist_create(title.c_str(), path);
        if (!hotlist)
            return nullptr;
        // The flag has to be set before the registration below, which writes it to the settings.
        hotlist->isMenu = isMenu;
        Hotlist_save(hotlist);
    }
    if (hotlist)
        HotlistRegistry_register(hotlist);
    return hotlist;
}

int HotlistRegistry_count()
{
    return (int)g_registry.hotlists.size();
}

HotlistItem* HotlistRegistry_get(int i)
{
    return i >= 0 && i < HotlistRegistry_count() ? g_registry.hotlists[(size_t)i].get() : nullptr;
}

int HotlistRegistry_indexOf(const HotlistItem* hotlist)
{
    for (size_t i = 0; i < g_registry.hotlists.size(); ++i)
        if (g_registry.hotlists[i].get() == hotlist)
            return (int)i;
    return -1;
}

int HotlistRegistry_loadSettings()
{
    if (g_registry.settingsLoaded)
        return 0;
    g_registry.settingsLoaded = true;
    int loaded = 0;
    for (int n = 0;;) {
        std::string path = setting(pathKey(n));
        if (path.empty())
            break;
        // Only the length is looked at: "yes" has 3 characters and sets the flag, "no" has 2 and
        // does not.
        size_t flag = setting(menuKey(n)).size();
        if (Hotlist_load(path.c_str(), flag == 3 || flag == 4)) {
            ++loaded;
            // `n` moves on only past a file that loaded. If key 1 of 0, 1 and 2 fails, compacting
            // moves key 2 down to 1, and the same number is read again.
            ++n;
        } else if (!HotlistRegistry_compactKeys(n)) {
            ++n;  // a settings file that cannot be written would bring the same key back forever
        }
    }
    return loaded;
}

void HotlistRegistry_register(const HotlistItem* hotlist)
{
    int i = HotlistRegistry_indexOf(hotlist);
    if (i < 0)
        return;
    // Its own keys when it has them, else after the last: the numbers stay
    // without gaps and no other file's keys are overwritten, even when the
    // keys and the registry differ.
    int n = keyOf(hotlist->folder->path, i);
    if (n < 0)
        for (n = 0; !setting(pathKey(n)).empty();)
            ++n;
    writeSetting(pathKey(n), hotlist->folder->path.c_str());
    writeSetting(menuKey(n), hotlist->isMenu ? "yes" : "no");
}

void HotlistRegistry_writeMenuFlag(const HotlistItem* hotlist)
{
    if (!hotlist || !hotlist->folder)
        return;
    // The flag is changed only where the file already has keys; this never adds a new pair.
    int n = keyOf(hotlist->folder->path, HotlistRegistry_indexOf(hotlist));
    if (n >= 0)
        writeSetting(menuKey(n), hotlist->isMenu ? "yes" : "no");
}

BOOL HotlistRegistry_remove(HotlistItem* hotlist)
{
    int i = HotlistRegistry_indexOf(hotlist);
    if (i < 0)
        return FALSE;
    // The keys must go first, while the hotlist still holds its path. The erase then destroys the
    // whole tree, and pointers into it with it; the file itself stays on disk.
    int n = keyOf(hotlist->folder->path, i);
    if (n >= 0)
        HotlistRegistry_compactKeys(n);
    g_registry.hotlists.erase(g_registry.hotlists.begin() + i);
    return TRUE;
}

// Closes the gap at `n` by moving each later pair down one number and removing the last. With keys
// 0 to 3 and `n` 1, pair 2 goes to 1, pair 3 to 2, and 3 is removed; if `n` is the last, only it
// is removed.
BOOL HotlistRegistry_compactKeys(int n)
{
    bool ok = true;
    int last = n;
    for (int k = n + 1;; ++k) {
        std::string path = setting(pathKey(k));
        if (path.empty())
            break;
        // The write stands before `&& ok` so that it is still made after an earlier one failed.
        ok = writeSetting(pathKey(k - 1), path.c_str()) && ok;
        ok = writeSetting(menuKey(k - 1), setting(menuKey(k)).c_str()) && ok;
        last = k;
    }
    ok = writeSetting(pathKey(last), nullptr) && ok;
    ok = writeSetting(menuKey(last), nullptr) && ok;
    return ok;
}

// The settings keys stay as they are, so the next HotlistRegistry_loadSettings loads the same
// files again.
void HotlistRegistry_deleteAll()
{
    g_registry.hotlists.clear();
    g_registry.settingsLoaded = false;
}

HotlistItem* HotlistFolder_childAt(const HotlistFolder* folder, int i)
{
    return folder && i >= 0 && (size_t)i < folder->items.size() ? folder->items[(size_t)i].get() : nullptr;
}

int HotlistFolder_indexOf(const HotlistFolder* folder, const HotlistItem* item)
{
    if (folder)
        for (size_t i = 0; i < folder->items.size(); ++i)
            if (folder->items[i].get() == item)
                return (int)i;
    return -1;
}

BOOL HotlistFolder_isLast(const HotlistFolder* folder, const HotlistItem* item)
{
    return folder && !folder->items.empty() && folder->items.back().get() == item;
}

void HotlistFolder_removeChild(HotlistFolder* folder, HotlistItem* item)
{
    int i = HotlistFolder_indexOf(folder, item);
    // Erasing destroys the entry and everything below it; an entry of another folder is left
    // alone.
    if (i >= 0)
        folder->items.erase(folder->items.begin() + i);
}

// `parent` is stored as given, so it has to be the entry that owns `folder`, or Hotlist_top will
// climb to the wrong hotlist.
BOOL HotlistFolder_addDocument(int index, LPCSTR title, LPCSTR url, HotlistItem* parent, HotlistFolder* folder)
{
    if (!indexFits(folder, index))
        return FALSE;
    try {
        insertInto(folder, index, newDocument(Hotlist_text(title ? title : ""), Hotlist_text(url ? url : ""), parent));
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

HotlistItem* HotlistFolder_addSublist(int index, LPCSTR title, HotlistItem* parent, HotlistFolder* folder)
{
    if (!indexFits(folder, index))
        return nullptr;
    try {
        return insertInto(folder, index, newSublist(Hotlist_text(title ? title : "Untitled"), parent));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Str_trimTrailing(char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && isSpace(text[n - 1]))
        --n;
    text[n] = '\0';
}

void Str_trimLeading(char* text)
{
    if (!text)
        return;
    size_t skip = 0;
    // The terminator is no blank, so the loop stops there and a text of blanks only becomes empty.
    while (isSpace(text[skip]))
        ++skip;
    if (skip)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}
