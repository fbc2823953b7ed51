// The viewer's and the commands' rules that need no window: text geometry,
// the scroll model, places in a text chain, the print walk, names, filters,
// the temporary files and the file copy.
#include "viewer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The window-free arithmetic and text rules used by the viewer, printing and the mail commands.
// Text lives in a chain of blocks, and a TextPlace names a block and a position inside it; the
// offset functions turn places into one running count and back, which the scroll model and
// selections use for comparing. Row starts and the print walk rest on TextStepLines, so screen and
// paper wrap by the same rule at their own widths. The temporary file functions decide by path and
// name alone whether a file may be deleted, and the deletion asks that question first.
int ViewColumns(int clientWidth, int charWidth)
{
    // A width of zero would divide by zero below.
    if (charWidth < 1)
        return 1;
    // A window narrower than the left margin gives zero or less here, yet wrapping needs at least
    // one column.
    int columns = (clientWidth - kViewLeft) / charWidth;
    return columns < 1 ? 1 : columns;
}

int ViewScrollPosition(long offset, long total, bool atEnd)
{
    // Offsets measure the top row, which seldom reaches the total, so the caller says when the end
    // is in view.
    if (atEnd)
        return kScrollRange;
    if (total <= 0 || offset <= 0)
        return 0;
    // Widened before multiplying, since a long has 32 bits on Windows and the product could
    // overflow.
    long long p = (long long)offset * kScrollRange / total;
    return p > kScrollRange ? kScrollRange : (int)p;
}

// The inverse of ViewScrollPosition. Division rounds down in both directions, so a round trip may
// land slightly earlier than it began.
long ViewThumbOffset(int position, long total)
{
    if (position <= 0 || total <= 0)
        return 0;
    if (position >= kScrollRange)
        return total;
    return (long)((long long)position * total / kScrollRange);
}

// Walks the row with a running column until the next character would pass the one asked for. In
// "abc", column 1 gives index 1 and column 9 gives 3, the row's end; a negative column gives 0.
int ViewColumnToChar(const char* row, int len, int column)
{
    int col = 0;
    for (int i = 0; i < len; ++i) {
        int next = row[i] == '\t' ? MailNextTabStop(col) : col + 1;
        if (column < next) {
            if (row[i] == '\t')
                return i;  // inside a tab: its start
            // Nearer the character's right edge: after it.
            return column - col >= 1 ? i + 1 : i;
        }
        col = next;
    }
    return len;
}

// The inverse walk: the column at which character `index` starts. An index beyond the row gives
// the column after its last character.
int ViewCharToColumn(const char* row, int len, int index)
{
    int col = 0;
    for (int i = 0; i < len && i < index; ++i)
        col = row[i] == '\t' ? MailNextTabStop(col) : col + 1;
    return col;
}

// Adds up the blocks before the place, then the distance inside its own block. The place must
// belong to this text, because the walk looks for its node in the chain.
long TextOffset(const MAILMSG* text, TextPlace place)
{
    if (!text || !place.node)
        return 0;
    long offset = 0;
    for (MAILTEXTNODE* n = text->firstNode; n && n != place.node; n = n->next)
        offset += (long)n->used;
    return offset + (long)(place.pos - place.node->data);
}

TextPlace TextAtOffset(const MAILMSG* text, long offset)
{
    TextPlace place;
    if (!text || !text->firstNode)
        return place;
    MAILTEXTNODE* n = text->firstNode;
    // An offset equal to a block's length stays at that block's end. With blocks of 10 and 5,
    // offset 10 is the end of the first, 12 is position 2 in the second, and 99 is cut to the end
    // of the second.
    while (offset > (long)n->used && n->next) {
        offset -= (long)n->used;
        n = n->next;
    }
    if (offset > (long)n->used)
        offset = (long)n->used;
    place.node = n;
    place.pos = n->data + (offset < 0 ? 0 : offset);
    return place;
}

// Finds the display row that holds a place. A block's start counts as the start of a line, so the
// search back never leaves the block.
TextPlace TextRowStart(TextPlace place, int width)
{
    if (!place.node)
        return place;
    // The logical line's start within the block, then rows forward while the
    // next one still starts at or before the place.
    char* p = place.pos;
    while (p > place.node->data && p[-1] != '\n')
        --p;
    TextPlace row{place.node, p};
    for (;;) {
        char* next = row.pos;
        MAILTEXTNODE* node = row.node;
        long taken = TextStepLines(&next, 1, &node, width);
        // A next row starting exactly at the place is accepted, so a place on a row boundary
        // belongs to the later row.
        if (taken <= 0 || node != place.node || next > place.pos)
            break;
        row.pos = next;
    }
    return row;
}

std::string TextBetween(const MAILMSG* text, TextPlace a, TextPlace b)
{
    std::string out;
    if (!a.node || !b.node)
        return out;
    // Pointers in different blocks have no order, so the offsets decide which end comes first.
    if (TextOffset(text, a) > TextOffset(text, b))
        std::swap(a, b);
    if (a.node == b.node)
        return std::string(a.pos, (size_t)(b.pos - a.pos));
    // The tail of the first block, then whole blocks, then the head of the last one up to but not
    // including `b`.
    out.assign(a.pos, (size_t)(a.node->data + a.node->used - a.pos));
    for (MAILTEXTNODE* n = a.node->next; n && n != b.node; n = n->next)
        out.append(n->data, n->used);
    out.append(b.node->data, (size_t)(b.pos - b.node->data));
    return out;
}

// Compares bytes, so case matters. A match lies wholly inside one block, and callers may add the
// length to `pos` without changing nodes.
bool TextFind(TextPlace from, const char* what, TextPlace* found)
{
    size_t len = what ? std::strlen(what) : 0;
    if (!from.node || len == 0)
        return false;
    char* p = from.pos;
    for (MAILTEXTNODE* n = from.node; n; n = n->next, p = n ? n->data : nullptr) {
        char* end = n->data + n->used;
        for (; p + len <= end; ++p) {
            if (*p == what[0] && std::memcmp(p, what, len) == 0) {
                found->node = n;
                found->pos = p;
                return true;
            }
        }
    }
    return false;
}

// Gives a message its number after the deleted ones before it are gone. Numbers count from 1 and
// listing rows from 0: for message 5, with rows 1 and 2 starting with 'd', the answer is 3. The
// result is -1 when the listing does not reach that far.
int MailRenumberServerMessage(int number, const STRLIST* listing)
{
    if (number == 0)
        return 0;
    if (number < 0 || !listing)
        return -1;
    int deleted = 0;
    for (int i = 0; i < number - 1; ++i) {
        const char* line = StrListGet(listing, i);
        if (!line)
            return -1;
        deleted += line[0] == 'd';
    }
    // The message's own entry must be there too.
    if (!StrListGet(listing, number - 1))
        return -1;
    return number - deleted;
}

// Skips three tab-separated fields and returns at most 255 characters of what follows. Fewer than
// three tabs give an empty string.
std::string ListItemSubjectText(const char* display)
{
    if (!display)
        return "";
    const char* p = display;
    for (int tabs = 0; tabs < 3; ++tabs) {
        p = std::strchr(p, '\t');
        if (!p)
            return "";
        ++p;
    }
    return std::string(p, strnlen(p, 255));
}

std::string MailQuestionName(const char* name)
{
    std::string text = name ? name : "";
    // Up to 25 characters stay whole; 26 become 21 plus three dots, 24 in all.
    if (text.size() > 25)
        text = text.substr(0, 21) + "...";
    return text;
}

std::string MailDialogFilter(const std::string& text)
{
    std::string out = text;
    if (out.empty())
        return out;
    // The last character names the separator. "Text|*.txt|" becomes two strings that each end in
    // NUL, and the string's own terminator supplies the second NUL that closes a Windows filter
    // list. The result must not be measured with strlen.
    char separator = out.back();
    for (char& c : out)
        if (c == separator)
            c = '\0';
    return out;
}

// Picks the read icon and list letter for an unread or reply-request message, keeping the
// attachment variant. Other icons return false and leave both outputs untouched.
bool MailReadMarking(int iconId, int* newIcon, char* letter)
{
    switch (iconId) {
    case IDI_MSG_UNREAD:
    case IDI_MSG_REPLYREQ:
        *newIcon = IDI_MSG_READ;
        *letter = 'r';
        return true;
    case IDI_MSG_UNREADATTACH:
    case IDI_MSG_REPLYREQATTACH:
        *newIcon = IDI_MSG_READATTACH;
        *letter = 'R';
        return true;
    }
    return false;
}

int MailHeaderPanelHeight(const char* header, int rowHeight)
{
    if (!header || !*header)
        return 0;
    // Each CR starts another row, so three lines with two CRs and a row height of 16 give 3 * 16 +
    // 18 = 66. The 18 covers the 8 pixel insets that MailLayoutHeaderPanel puts above and below
    // the edit.
    int lines = 1 + (int)std::count(header, header + std::strlen(header), '\r');
    return rowHeight * lines + 18;
}

// ---- Files -------------------------------------------------------------------------

int FileCopy(LPCSTR source, LPCSTR target)
{
    if (!source || !target)
        return 0;
    // Opened before the target, so a missing source leaves an existing target as it was. Sharing
    // is for reading only, which also makes copying a file onto itself fail at the next open,
    // before anything is cut off.
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return 0;
    HANDLE out = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return 0;
    }
    char piece[1024];
    int ok = 1;
    for (;;) {
        DWORD got = 0, wrote = 0;
        if (!ReadFile(in, piece, sizeof piece, &got, nullptr)) {
            ok = 0;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0)
            break;
        if (!WriteFile(out, piece, got, &wrote, nullptr) || wrote != got) {
            ok = 0;
            break;
        }
    }
    CloseHandle(in);
    // Closing can still report a failed write, so its result counts too.
    if (!CloseHandle(out))
        ok = 0;
    return ok;
}

int MailTempDirectory(LPSTR buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    char temp[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    // A value too long for the buffer returns the size it needs, and an unset variable returns 0.
    // Both fall through to the Windows directory.
    if (n > 0 && n < sizeof temp) {
        lstrcpynA(buffer, temp, size);
        CharUpperA(buffer);
        // The length after a possible cut to size - 1 characters, not that of the original path.
        return lstrlenA(buffer);
    }
    UINT w = GetWindowsDirectoryA(temp, sizeof temp);
    if (w == 0 || w >= sizeof temp) {
        buffer[0] = '\0';
        return 0;
    }
    lstrcpynA(buffer, temp, size);
    return lstrlenA(buffer);
}

namespace {

// Resolves relative parts and "..", so a prefix test on the result compares real locations. Empty
// means failure or a path too long.
std::string FullPath(const char* path)
{
    char full[MAX_PATH];
    char* part = nullptr;
    DWORD n = GetFullPathNameA(path, sizeof full, full, &part);
    if (n == 0 || n >= sizeof full)
        return "";
    return full;
}

std::string TempRoot()
{
    char dir[MAX_PATH];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n >= sizeof dir)
        return "";
    std::string root = FullPath(dir);
    // The trailing backslash keeps C:\TEMPOLD from passing as something inside C:\TEMP.
    if (!root.empty() && root.back() != '\\')
        root += '\\';
    return root;
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), (int)a.size(),
                                                  b.data(), (int)b.size()) == CSTR_EQUAL;
}

bool HexName(const std::string& s, size_t from)
{
    // From `from` on, every character must be a hex digit and there must be at least one.
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isxdigit((unsigned char)s[i]))
            return false;
    return s.size() > from;
}

// "UUE" + hex digits + ".TMP", as GetTempFileName names them.
bool ReaderName(const std::string& name)
{
    // Eight is prefix, suffix and one digit. Testing the length first also keeps size() - 4 from
    // wrapping below zero.
    if (name.size() < 8 || !SameText(name.substr(0, 3), "UUE") || !SameText(name.substr(name.size() - 4), ".TMP"))
        return false;
    return HexName(name.substr(0, name.size() - 4), 3);
}

// "BTX" + five hex digits: a folder of BINTXT's own.
bool DecoderFolder(const std::string& name)
{
    return name.size() == 8 && SameText(name.substr(0, 3), "BTX") && HexName(name, 3);
}

} // namespace

bool MailOwnsTemporaryFile(const char* path)
{
    if (!path || !*path)
        return false;
    std::string full = FullPath(path), root = TempRoot();
    // A path no longer than the root names the folder itself or something outside it.
    if (full.empty() || root.empty() || full.size() <= root.size() || !SameText(full.substr(0, root.size()), root))
        return false;
    std::string rest = full.substr(root.size());
    size_t slash = rest.find('\\');
    // Directly in the temporary folder the file's own name must fit the pattern. One level down
    // the folder's name decides, and the file may have any name as long as there is one.
    if (slash == std::string::npos)
        return ReaderName(rest);
    // One folder deep, and only a folder of the decoder's.
    return rest.find('\\', slash + 1) == std::string::npos && slash + 1 < rest.size()
           && DecoderFolder(rest.substr(0, slash));
}

bool MailDeleteTemporaryFile(const char* path)
{
    if (!MailOwnsTemporaryFile(path))
        return false;
    std::string full = FullPath(path);
    bool deleted = DeleteFileA(full.c_str()) != 0;
    size_t slash = full.find_last_of('\\');
    std::string folder = full.substr(0, slash);
    if (folder.size() + 1 > TempRoot().size())
        RemoveDirectoryA(folder.c_str());  // only when it is empty
    return deleted;
}

// ---- The print walk ----------------------------------------------------------------

void MailPrintLayout(const char* header, const MAILMSG* body, int rows, int columns, std::vector<PrintLine>& out)
{
    out.clear();
    if (rows < 1)
        rows = 1;
    if (columns < 1)
        columns = 1;
    // Pages count from 0, rows from 1.
    int page = 0, row = 1;
    if (header && *header) {
        const char* p = header;
        for (;;) {
            const char* end = std::strstr(p, "\r\n");
            if (!end) {
                if (*p)
                    out.push_back({page, row++, p});
                break;
            }
            out.push_back({page, row++, std::string(p, (size_t)(end - p))});
            p = end + 2;
        }
        // With 3 rows to a page and a one-line header, the header takes row 1 and the gap row 2.
        // The first body line gets row 3 and the next one starts page 1 at row 1.
        ++row;  // one empty row before the body
    }
    if (!body || !body->firstNode || body->totalLength == 0)
        return;
    // The last display line's start, where the stepping stops.
    TextPlace last{body->firstNode, body->firstNode->data};
    {
        MAILTEXTNODE* n = body->firstNode;
        while (n->next)
            n = n->next;
        last.node = n;
        last.pos = n->data + n->used;
        char* pos = last.pos;
        // One step back from the very end finds the last display line.
        TextStepLines(&pos, -1, &last.node, columns);
        last.pos = pos;
    }
    TextPlace at{body->firstNode, body->firstNode->data};
    for (;;) {
        if (row > rows) {
            ++page;
            row = 1;
        }
        // The last line is printed without stepping on, so `taken` stays 0 and the loop ends after
        // it.
        bool final = at.node == last.node && at.pos >= last.pos;
        char* pos = at.pos;
        MAILTEXTNODE* node = at.node;
        long taken = final ? 0 : TextStepLines(&pos, 1, &node, columns);
        // Up to the first CR, LF or NUL, and never past the display line.
        size_t len = (size_t)TextLineLength(at.pos);
        // A wrapped line goes on past this row, so its text is cut where the next row begins.
        if (taken > 0 && node == at.node && (size_t)(pos - at.pos) < len)
            len = (size_t)(pos - at.pos);
        out.push_back({page, row++, std::string(at.pos, len)});
        if (taken <= 0)
            break;
        at = {node, pos};
    }
}
