// The text chain and the string list. Every block comes from GlobalAlloc
// (fixed blocks: Wine caps movable handles per process) and is freed through
// GlobalHandle, so blocks a caller made movable and locked free the same way.
#include "mailapi.h"
#include "attachentry.h"

#include <cstring>

namespace {

// GPTR gives fixed, zero-filled memory. NewNode and StrListInit depend on the zeros: counters
// start at 0, links at NULL, and a new text block is already an empty string.
void* Alloc(size_t size)
{
    return GlobalAlloc(GPTR, size ? size : 1);
}

void FreeBlock(void* p)
{
    if (!p)
        return;
    // Recovers the handle from the data pointer; for a fixed block the two are the same value.
    HGLOBAL h = GlobalHandle(p);
    if (!h)
        return;
    // A movable block stays locked while its pointer is held: unlock it first.
    if (GlobalFlags(h) & GMEM_LOCKCOUNT)
        GlobalUnlock(h);
    GlobalFree(h);
}

void FreeHandle(HGLOBAL h)
{
    if (!h)
        return;
    // Unlike FreeBlock this takes a handle and removes every lock. GlobalUnlock returns 0 once the
    // count reaches zero or on failure, and the break then ends the loop.
    while (GlobalFlags(h) & GMEM_LOCKCOUNT)
        if (!GlobalUnlock(h))
            break;
    GlobalFree(h);
}

// Returns a node together with its data block, or nothing: a half-made node is released here.
MAILTEXTNODE* NewNode()
{
    MAILTEXTNODE* node = (MAILTEXTNODE*)Alloc(sizeof(MAILTEXTNODE));
    if (!node)
        return nullptr;
    node->data = (char*)Alloc(MAIL_TEXT_BLOCK);
    if (!node->data) {
        FreeBlock(node);
        return nullptr;
    }
    return node;
}

void FreeString(char** field)
{
    FreeBlock(*field);
    *field = nullptr;
}

// Copies one piece that fits the current block (or a fresh one after it).
bool AppendPiece(MAILMSG* msg, const char* text, size_t length, bool crlf)
{
    size_t need = length + (crlf ? 2 : 0);
    MAILTEXTNODE* node = msg->appendNode;
    // Three bytes are kept for CR LF and the NUL even when no line end is asked for. With 32,000
    // bytes used, 697 characters still fit (exactly 32,700) and 698 open a new block.
    if (node->used + length + 3 > MAIL_TEXT_BLOCK) {
        MAILTEXTNODE* next = NewNode();
        if (!next)
            return false;
        next->prev = node;
        next->next = node->next;
        if (node->next)
            node->next->prev = next;
        node->next = next;
        ++msg->blockCount;
        msg->appendNode = node = next;
        msg->appendPos = next->data;
    }
    std::memcpy(msg->appendPos, text, length);
    if (crlf)
        std::memcpy(msg->appendPos + length, "\r\n", 2);
    msg->appendPos[need] = '\0';
    // The position now stands on the NUL, which the next piece overwrites, so pieces join into one
    // text.
    msg->appendPos += need;
    node->used += (DWORD)need;
    msg->totalLength += (DWORD)need;
    return true;
}

} // namespace

extern "C" {

char* WINAPI MailStrDup(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    char* copy = (char*)Alloc(n + 1);
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

void WINAPI MailStrFree(char* text)
{
    FreeBlock(text);
}

// Overwrites the record without freeing anything, so one that still owns blocks must go through
// MailMsgFree first. If memory runs out the record is left all zero, which MailMsgAppendText and
// MailMsgFree both accept.
int WINAPI MailMsgInit(MAILMSG* msg)
{
    if (!msg)
        return 0;
    std::memset(msg, 0, sizeof *msg);
    MAILTEXTNODE* node = NewNode();
    if (!node)
        return 0;
    msg->firstNode = node;
    msg->blockCount = 1;
    msg->appendNode = node;
    msg->appendPos = node->data;
    return 1;
}

int WINAPI MailMsgAppendText(MAILMSG* msg, const char* text, int addCrLf)
{
    if (!msg || !text)
        return -1;
    // Covers a record that was freed or whose initialisation failed: the chain starts afresh here.
    if (!msg->firstNode) {
        MAILTEXTNODE* node = NewNode();
        if (!node)
            return -1;
        msg->firstNode = node;
        msg->blockCount = 1;
    }
    if (msg->totalLength == 0 || !msg->appendNode) {
        msg->appendNode = msg->firstNode;
        msg->appendNode->used = 0;
        msg->appendPos = msg->appendNode->data;
        msg->appendPos[0] = '\0';
    }
    size_t length = std::strlen(text);
    // A string longer than a block goes into whole blocks of its own; any
    // shorter one is never split.
    const size_t piece = MAIL_TEXT_FILL - 2;
    const char* p = text;
    size_t left = length;
    // With pieces of 32,695 characters, a text of 70,000 becomes 32,695, 32,695 and 4,610. If a
    // later piece fails, the earlier ones stay in the chain although the result is -1.
    while (left > piece) {
        if (!AppendPiece(msg, p, piece, false))
            return -1;
        p += piece;
        left -= piece;
    }
    // Only the last piece carries the line end. It may be empty, so appending "" with addCrLf set
    // adds a blank line.
    if (!AppendPiece(msg, p, left, addCrLf != 0))
        return -1;
    return (int)length;
}

// Clears the pointers and counts it releases, so a second call finds nothing more to free. The
// record must have been initialised or zeroed, as each non-null pointer is taken for a global
// block.
int WINAPI MailMsgFree(MAILMSG* msg)
{
    if (!msg)
        return 0;
    FreeString(&msg->from);
    FreeString(&msg->to);
    FreeString(&msg->subject);
    FreeString(&msg->bcc);
    FreeString(&msg->cc);
    FreeString(&msg->replyTo);
    FreeString(&msg->replyRequest);
    msg->receipt = 0;
    FreeHandle(msg->header);
    msg->header = nullptr;
    for (MAILTEXTNODE* node = msg->firstNode; node;) {
        // Read the link before the node that holds it is freed.
        MAILTEXTNODE* next = node->next;
        FreeBlock(node->data);
        FreeBlock(node);
        node = next;
        --msg->blockCount;
    }
    msg->firstNode = nullptr;
    msg->blockCount = 0;
    msg->appendNode = nullptr;
    msg->appendPos = nullptr;
    if (msg->attachments) {
        // The paths and titles are separate blocks reachable only through this array, so they go
        // before it. attachCount must not exceed the entries it really holds.
        ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(msg->attachments);
        if (entries) {
            for (int i = 0; i < msg->attachCount; ++i) {
                FreeBlock(entries[i].path);
                FreeBlock(entries[i].title);
            }
            GlobalUnlock(msg->attachments);
        }
        FreeHandle(msg->attachments);
    }
    msg->attachments = nullptr;
    msg->attachCount = 0;
    msg->totalLength = 0;
    return 1;
}

int WINAPI StrListInit(STRLIST* list, DWORD blockSize)
{
    if (!list)
        return 0;
    std::memset(list, 0, sizeof *list);
    list->blockSize = blockSize ? blockSize : STRLIST_DEFAULT_BLOCK;
    STRBLOCK* block = (STRBLOCK*)Alloc(sizeof(STRBLOCK));
    char* data = (char*)Alloc(list->blockSize);
    char** index = (char**)Alloc(STRLIST_INDEX_STEP / STRLIST_SLOT_BYTES * sizeof(char*));
    // All three blocks or none: FreeBlock ignores NULL, so whichever succeeded are released.
    if (!block || !data || !index) {
        FreeBlock(block);
        FreeBlock(data);
        FreeBlock(index);
        list->blockSize = 0;
        return 0;
    }
    block->data = data;
    list->firstBlock = block;
    list->blocks = 1;
    list->index = index;
    list->indexCapacity = STRLIST_INDEX_STEP;
    list->state = STRLIST_READY;
    return 1;
}

int WINAPI StrListAppend(STRLIST* list, const char* text)
{
    if (!list || !text || !list->firstBlock || list->state != STRLIST_READY)
        return 0;
    // The caller's text stays as it is: the copy loses its trailing CR and LF.
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        --length;
    STRBLOCK* last = list->firstBlock;
    while (last->next)
        last = last->next;
    // blockSize is always the size of the last block, because it changes only when a new block is
    // linked. That is why this test is valid although earlier blocks may be smaller.
    if (last->used + length + 2 > list->blockSize) {
        DWORD size = list->blockSize;
        // A 20,000-character string in a list of 16,384-byte blocks gets a block of 20,001 bytes,
        // and later blocks take that size too.
        if (length >= size)
            size = (DWORD)length + 1;
        STRBLOCK* block = (STRBLOCK*)Alloc(sizeof(STRBLOCK));
        char* data = (char*)Alloc(size);
        if (!block || !data) {
            FreeBlock(block);
            FreeBlock(data);
            return 0;
        }
        block->data = data;
        list->blockSize = size;
        last->next = block;
        ++list->blocks;
        last = block;
    }
    // At 255 strings the sum is 1,021 and fits; at 256 it is 1,025, so the capacity rises to
    // 2,048, or 512 slots.
    if ((DWORD)list->count * STRLIST_SLOT_BYTES + 1 > list->indexCapacity) {
        DWORD capacity = list->indexCapacity + STRLIST_INDEX_STEP;
        char** index = (char**)Alloc(capacity / STRLIST_SLOT_BYTES * sizeof(char*));
        if (!index)
            return 0;
        // Only the index is reallocated. The strings stay where they are, so pointers from
        // StrListGet remain valid until the list is freed.
        std::memcpy(index, list->index, list->count * sizeof(char*));
        FreeBlock(list->index);
        list->index = index;
        list->indexCapacity = capacity;
    }
    char* at = last->data + last->used;
    std::memcpy(at, text, length);
    at[length] = '\0';
    list->index[list->count++] = at;
    last->used += (DWORD)length + 1;
    return 1;
}

char* WINAPI StrListGet(const STRLIST* list, int i)
{
    if (!list || !list->firstBlock || i < 0 || i >= list->count)
        return nullptr;
    return list->index[i];
}

int WINAPI StrListCount(const STRLIST* list)
{
    return list ? list->count : 0;
}

int WINAPI StrListFree(STRLIST* list)
{
    if (!list)
        return 0;
    // A list already freed, or one whose initialisation failed, has no first block and counts as
    // success.
    if (!list->firstBlock)
        return 1;
    for (STRBLOCK* block = list->firstBlock; block;) {
        STRBLOCK* next = block->next;
        FreeBlock(block->data);
        FreeBlock(block);
        block = next;
    }
    FreeBlock(list->index);
    list->firstBlock = nullptr;
    list->index = nullptr;
    list->count = 0;
    list->blocks = 0;
    list->indexCapacity = 0;
    // StrListAppend refuses the list from here on until StrListInit makes it ready again.
    list->state = STRLIST_FREED;
    return 1;
}

} // extern "C"
