// Article threading. The forest is the one the plain search gives: replies
// waiting at the top level are adopted in chain order, a parent is the first
// match of a depth-first search, a parentless article goes second in the
// top-level chain. The index reaches the same forest with hash look-ups.
#include "thread.h"
#include "records.h"
#include "winmem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

const size_t kTextMax = 255;

uint64_t hashPointer(const void* pointer)
{
    uint64_t x = (uint64_t)(uintptr_t)pointer;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    return x ^ (x >> 33);
}

// What an index keeps of each node.
struct NodeEntry {
    const ArticleNode* node = nullptr;  // null: a free slot
    ArticleNode* previous = nullptr;     // in the top-level chain
    ArticleNode* sameId = nullptr;
    ArticleNode* sameWaiting = nullptr;
    uint64_t stamp = 0;
    bool used() const { return node != nullptr; }
    uint64_t key() const { return hashPointer(node); }
};

// A node from the overview keeps its texts in its own block, behind the
// node, the index's entry for it and the count of the texts' bytes; a node
// made elsewhere may hold texts of its own blocks, and its index entry is
// in the index.
struct TextBlock {
    NodeEntry entry;
    uint32_t bytes;
    char* texts() { return (char*)(this + 1); }
};

bool parsedNode(const ArticleNode* node)
{
    return node->parsed != 0;
}

TextBlock* textBlockOf(ArticleNode* node)
{
    return (TextBlock*)(node + 1);
}

bool inBlock(ArticleNode* node, const char* text)
{
    TextBlock* block = textBlockOf(node);
    return parsedNode(node) && text >= block->texts() && text < block->texts() + block->bytes;
}

void freeNode(ArticleNode* node)
{
    for (char* text : {node->subject, node->sender, node->messageId, node->parentReference})
        if (!inBlock(node, text))
            winmem_free(text);
    winmem_free(node);
}

int byteCompare(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)(a ? a : "");
    const unsigned char* q = (const unsigned char*)(b ? b : "");
    while (*p && *p == *q)
        ++p, ++q;
    return (int)*p - (int)*q;
}

bool sameText(const char* a, const char* b)
{
    return byteCompare(a, b) == 0;
}

// Depth first below the chain from `first`: each node, then its replies, then
// its next sibling. Walks back up by the parent links, so a thread of any
// depth needs no stack.
template <class Match>
ArticleNode* depthFirst(ArticleNode* first, Match match)
{
    if (!first)
        return nullptr;
    ArticleNode* top = first->parent;
    ArticleNode* node = first;
    for (;;) {
        if (match(node))
            return node;
        if (node->replies) {
            node = node->replies;
            continue;
        }
        while (!node->next) {
            node = node->parent;
            if (node == top || !node)
                return nullptr;
        }
        node = node->next;
    }
}

void pushReply(ArticleNode* parent, ArticleNode* reply)
{
    reply->next = parent->replies;
    parent->replies = reply;
    reply->parent = parent;
}

// Takes every top-level node waiting for `node` into its replies, in one
// scan of the chain; each goes to the front. An empty parent reference waits
// for nothing, not for an article without a message id.
void adoptPlain(ArticleNode** forest, ArticleNode* node)
{
    ArticleNode* previous = nullptr;
    ArticleNode* at = *forest;
    while (at) {
        ArticleNode* following = at->next;
        if (at->parentReference && *at->parentReference && sameText(at->parentReference, node->messageId)) {
            if (previous)
                previous->next = following;
            else
                *forest = following;
            pushReply(node, at);
        } else {
            previous = at;
        }
        at = following;
    }
}

void placeSecond(ArticleNode* head, ArticleNode* node)
{
    node->next = head->next;
    head->next = node;
}

void insertPlain(ArticleNode** forest, ArticleNode* node)
{
    adoptPlain(forest, node);
    if (!*forest) {
        node->next = nullptr;
        *forest = node;
        return;
    }
    if (node->parentReference && *node->parentReference && Thread_attachToParent(*forest, node))
        return;
    placeSecond(*forest, node);
}

ArticleNode* mergeBySubject(ArticleNode* a, ArticleNode* b)
{
    ArticleNode* head = nullptr;
    ArticleNode** tail = &head;
    while (a && b) {
        // Ties take from the left run: the sort is stable.
        if (byteCompare(b->subject, a->subject) < 0) {
            *tail = b;
            b = b->next;
        } else {
            *tail = a;
            a = a->next;
        }
        tail = &(*tail)->next;
    }
    *tail = a ? a : b;
    return head;
}

ArticleNode* sortBySubject(ArticleNode* first)
{
    if (!first || !first->next)
        return first;
    ArticleNode* slow = first;
    ArticleNode* fast = first->next;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
    }
    ArticleNode* second = slow->next;
    slow->next = nullptr;
    return mergeBySubject(sortBySubject(first), sortBySubject(second));
}

} // namespace

namespace {

uint64_t hashText(const char* text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        hash = (hash ^ *p) * 1099511628211ull;
    return hash;
}

// One text as a message id and as a parent reference.
struct TextEntry {
    const char* text = nullptr;  // null: a free slot
    uint64_t hash = 0;
    ArticleNode* ids = nullptr;      // placed nodes with this message id, latest first
    ArticleNode* waiting = nullptr;  // top-level nodes with this parent reference
    bool used() const { return text != nullptr; }
    uint64_t key() const { return hash; }
};

// Open addressing, entries never removed; reserve() first, and the entries
// then stay where they are until the next reserve().
template <class Entry>
class FlatTable {
public:
    void reserve(size_t more)
    {
        if ((used_ + more) * 2 <= slots_.size())
            return;
        size_t size = slots_.empty() ? 1024 : slots_.size();
        while ((used_ + more) * 2 > size)
            size *= 2;
        std::vector<Entry> old(size);
        old.swap(slots_);
        for (const Entry& e : old)
            if (e.used())
                *probe(e.key(), [](const Entry&) { return false; }) = e;
    }
    template <class Same>
    Entry* find(uint64_t hash, Same same)
    {
        if (slots_.empty())
            return nullptr;
        Entry* e = probe(hash, same);
        return e->used() ? e : nullptr;
    }
    // The entry, or a free one (to be filled) when there is none.
    template <class Same>
    Entry& add(uint64_t hash, Same same)
    {
        Entry* e = probe(hash, same);
        if (!e->used())
            ++used_;
        return *e;
    }

private:
    template <class Same>
    Entry* probe(uint64_t hash, Same same)
    {
        size_t mask = slots_.size() - 1;
        for (size_t i = (size_t)hash & mask;; i = (i + 1) & mask)
            if (!slots_[i].used() || same(slots_[i]))
                return &slots_[i];
    }

    std::vector<Entry> slots_;
    size_t used_ = 0;
};

} // namespace

// The index keeps, beside the forest, what makes each step of an insertion
// a look-up: the placed nodes by message id, the top-level nodes by parent
// reference, and for each node its top-level predecessor and a stamp. A node
// enters a sibling list once and only at its front (the top level: right
// after the head), so within a list a larger stamp stands earlier and the
// chain is its head, then the rest by falling stamp.
struct ThreadIndex {
    FlatTable<TextEntry> texts;
    FlatTable<NodeEntry> nodes;
    std::vector<ArticleNode*> adopted, best, path;  // scratch of one insertion
    uint64_t clock = 0;
    bool seeded = false;
    bool broken = false;  // out of memory, or a node without texts: the plain search takes over

    TextEntry& text(const char* text)
    {
        uint64_t hash = hashText(text);
        TextEntry& e = texts.add(hash, [&](const TextEntry& t) { return t.hash == hash && std::strcmp(t.text, text) == 0; });
        if (!e.used()) {
            e.text = text;
            e.hash = hash;
        }
        return e;
    }
    NodeEntry& entry(ArticleNode* node)
    {
        if (parsedNode(node)) {
            NodeEntry& e = textBlockOf(node)->entry;
            e = NodeEntry();
            e.node = node;
            return e;
        }
        NodeEntry& e = nodes.add(hashPointer(node), [&](const NodeEntry& n) { return n.node == node; });
        e.node = node;
        return e;
    }
    // A node the index holds.
    NodeEntry& at(ArticleNode* node)
    {
        if (parsedNode(node))
            return textBlockOf(node)->entry;
        return *nodes.find(hashPointer(node), [&](const NodeEntry& n) { return n.node == node; });
    }

    // True when `a` stands before `b` in the chain whose head is `head`, or in one reply list.
    bool earlierSibling(ArticleNode* a, ArticleNode* b, const ArticleNode* head)
    {
        if (!a->parent) {
            if (a == head)
                return true;
            if (b == head)
                return false;
        }
        return at(a).stamp > at(b).stamp;
    }

    static void pathOf(ArticleNode* node, std::vector<ArticleNode*>& path)
    {
        path.clear();
        for (; node; node = node->parent)
            path.push_back(node);
        std::reverse(path.begin(), path.end());
    }

    // Depth-first order of two placed nodes, by their paths from the top level.
    bool earlier(const std::vector<ArticleNode*>& a, const std::vector<ArticleNode*>& b, const ArticleNode* head)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        if (i == a.size())
            return true;
        if (i == b.size())
            return false;
        return earlierSibling(a[i], b[i], head);
    }

    void seed(ArticleNode* forest);
    ArticleNode* findParent(ArticleNode* node, ArticleNode* candidates, ArticleNode* head, bool adopting);
    void insert(ArticleNode** forest, ArticleNode* node);
};

// Takes in a forest built before the index: each sibling list gets stamps
// falling along it, and every reply the parent link of its list.
void ThreadIndex::seed(ArticleNode* forest)
{
    std::vector<ArticleNode*> parents;  // null for the top level
    if (forest)
        parents.push_back(nullptr);
    while (!parents.empty()) {
        ArticleNode* parent = parents.back();
        parents.pop_back();
        ArticleNode* first = parent ? parent->replies : forest;
        uint64_t length = 0;
        for (ArticleNode* n = first; n; n = n->next)
            ++length;
        uint64_t stamp = clock + length;
        clock += length;
        ArticleNode* previous = nullptr;
        for (ArticleNode* n = first; n; n = n->next) {
            nodes.reserve(1);
            texts.reserve(2);
            NodeEntry& e = entry(n);
            e.stamp = stamp--;
            n->parent = parent;
            TextEntry& id = text(n->messageId);
            e.sameId = id.ids;
            id.ids = n;
            if (!parent) {
                e.previous = previous;
                if (*n->parentReference) {
                    TextEntry& reference = text(n->parentReference);
                    e.sameWaiting = reference.waiting;
                    reference.waiting = n;
                }
            }
            previous = n;
            if (n->replies)
                parents.push_back(n);
        }
    }
}

// The first node in depth-first order whose message id is the node's parent
// reference, leaving out the threads that the node is about to adopt (their
// top-level node waits for its message id): the plain search runs after the
// adoption and cannot see them.
ArticleNode* ThreadIndex::findParent(ArticleNode* node, ArticleNode* candidates, ArticleNode* head, bool adopting)
{
    ArticleNode* parent = nullptr;
    for (ArticleNode* candidate = candidates; candidate; candidate = at(candidate).sameId) {
        bool alone = !at(candidate).sameId && !parent;
        if (alone && !adopting)
            return candidate;
        pathOf(candidate, path);
        if (adopting && sameText(path.front()->parentReference, node->messageId))
            continue;
        if (!parent || earlier(path, best, head)) {
            parent = candidate;
            best.swap(path);
        }
    }
    return parent;
}

void ThreadIndex::insert(ArticleNode** forest, ArticleNode* node)
{
    // Everything that allocates comes before the forest changes.
    nodes.reserve(1);
    texts.reserve(2);
    NodeEntry& mine = entry(node);
    TextEntry& id = text(node->messageId);
    TextEntry& reference = text(node->parentReference);
    adopted.clear();
    for (ArticleNode* n = id.waiting; n; n = at(n).sameWaiting)
        adopted.push_back(n);
    if (adopted.size() > 1) {
        ArticleNode* head = *forest;
        std::sort(adopted.begin(), adopted.end(), [&](ArticleNode* a, ArticleNode* b) {
            return a != b && earlierSibling(a, b, head);
        });
    }
    ArticleNode* parent = nullptr;
    if (*node->parentReference)
        parent = findParent(node, reference.ids, *forest, !adopted.empty());

    id.waiting = nullptr;
    for (ArticleNode* n : adopted) {
        NodeEntry& e = at(n);
        ArticleNode* following = n->next;
        if (e.previous)
            e.previous->next = following;
        else
            *forest = following;
        if (following)
            at(following).previous = e.previous;
        e.previous = nullptr;
        e.sameWaiting = nullptr;
        pushReply(node, n);
        e.stamp = ++clock;
    }
    mine.stamp = ++clock;
    mine.sameId = id.ids;
    id.ids = node;
    if (parent) {
        pushReply(parent, node);
        return;
    }
    if (!*forest) {
        node->next = nullptr;
        mine.previous = nullptr;
        *forest = node;
    } else {
        placeSecond(*forest, node);
        mine.previous = *forest;
        if (node->next)
            at(node->next).previous = node;
    }
    if (*node->parentReference) {
        mine.sameWaiting = reference.waiting;
        reference.waiting = node;
    }
}

ThreadIndex* ThreadIndex_new()
{
    return new (std::nothrow) ThreadIndex;
}

void ThreadIndex_free(ThreadIndex* index)
{
    delete index;
}

GroupThreads::GroupThreads(LPCSTR group, ArticleNode* forest)
    : m_group(Str_duplicate(group ? group : "")), m_forest(forest)
{
}

GroupThreads::~GroupThreads()
{
    winmem_free(m_group);
    Thread_freeForest(m_forest);
}

ArticleNode* Thread_parseOverviewLine(char* line)
{
    if (!line || !*line)
        return nullptr;
    enum { NUMBER, SUBJECT, SENDER, DATE, MESSAGE_ID, REFERENCES, BYTES, LINES, FIELDS };
    char* field[FIELDS];
    size_t length[FIELDS];
    char* at = line;
    for (int i = 0; i < FIELDS; ++i) {
        field[i] = at;
        char* end = at;
        while (*end && *end != '\t')
            ++end;
        length[i] = (size_t)(end - at);
        if (*end == '\t') {
            *end = 0;
            at = end + 1;
        } else if (i < LINES) {
            return nullptr;
        } else {
            at = end;
        }
    }

    // The parent is the last message id of the whole field; only the
    // reference itself is then cut to length.
    char* references = field[REFERENCES];
    const char* candidate = references;
    for (const char* s = references; *s;) {
        if (*s != '<') {
            ++s;
            continue;
        }
        candidate = s;
        const char* close = std::strchr(s, '>');
        if (!close)
            break;
        s = close + 1;
    }

    const char* text[4] = {field[SUBJECT], field[SENDER], field[MESSAGE_ID], candidate};
    size_t size[4] = {length[SUBJECT], length[SENDER], length[MESSAGE_ID], std::strcspn(candidate, " ")};
    for (size_t& n : size)
        n = std::min(n, kTextMax);
    // A message id listed last of its own references is no parent.
    if (std::strlen(candidate) == size[2] && std::memcmp(candidate, text[2], size[2]) == 0)
        size[3] = 0;
    uint32_t bytes = (uint32_t)(size[0] + size[1] + size[2] + size[3] + 4);
    ArticleNode* node = (ArticleNode*)winmem_alloc(sizeof(ArticleNode) + sizeof(TextBlock) + bytes);
    if (!node)
        return nullptr;
    std::memset(node, 0, sizeof(ArticleNode));
    node->parsed = 1;
    TextBlock* block = new (textBlockOf(node)) TextBlock;
    block->bytes = bytes;
    char* out = block->texts();
    char** slot[4] = {&node->subject, &node->sender, &node->messageId, &node->parentReference};
    for (int i = 0; i < 4; ++i) {
        *slot[i] = out;
        std::memcpy(out, text[i], size[i]);
        out[size[i]] = 0;
        out += size[i] + 1;
    }
    return node;
}

void Thread_insert(ArticleNode** forest, ArticleNode* node, ThreadIndex* index)
{
    if (!forest || !node)
        return;
    node->replies = nullptr;
    node->parent = nullptr;
    if (index && !index->broken && node->messageId && node->parentReference) {
        try {
            if (!index->seeded) {
                index->seeded = true;
                index->seed(*forest);
            }
            index->insert(forest, node);
            return;
        } catch (const std::bad_alloc&) {
            // Nothing of the forest changed: it goes on without the index.
            index->broken = true;
        }
    }
    if (index)
        index->broken = true;
    insertPlain(forest, node);
}

bool Thread_attachToParent(ArticleNode* forest, ArticleNode* node)
{
    if (!node)
        return false;
    const char* wanted = node->parentReference;
    ArticleNode* parent = depthFirst(forest, [&](const ArticleNode* n) { return sameText(n->messageId, wanted); });
    if (!parent)
        return false;
    pushReply(parent, node);
    return true;
}

void Thread_sortTopLevel(ArticleNode** forest)
{
    if (!forest || !*forest)
        return;
    // Sorted as an array keyed by the subjects' first eight bytes; without
    // memory for the array, on the chain itself.
    struct Key {
        uint64_t prefix;  // big-endian, zero after the end
        ArticleNode* node;
    };
    uint32_t count = 0;
    for (ArticleNode* n = *forest; n && count < UINT32_MAX; n = n->next)
        ++count;
    Key* keys = (Key*)winmem_allocZeroed(count, sizeof(Key));
    if (!keys) {
        *forest = sortBySubject(*forest);
        return;
    }
    ArticleNode* n = *forest;
    for (Key* key = keys; key < keys + count; ++key, n = n->next) {
        const unsigned char* subject = (const unsigned char*)(n->subject ? n->subject : "");
        uint64_t prefix = 0;
        for (int i = 0, ended = 0; i < 8; ++i) {
            ended = ended || !subject[i];
            prefix = prefix << 8 | (ended ? 0 : subject[i]);
        }
        key->prefix = prefix;
        key->node = n;
    }
    std::stable_sort(keys, keys + count, [](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Equal prefixes that hold the end are equal subjects.
        return (a.prefix & 0xff) && byteCompare(a.node->subject + 8, b.node->subject + 8) < 0;
    });
    for (uint32_t i = 0; i + 1 < count; ++i)
        keys[i].node->next = keys[i + 1].node;
    keys[count - 1].node->next = n;  // null but for a chain longer than a count holds
    *forest = keys[0].node;
    winmem_free(keys);
}

ArticleNode* Thread_findArticle(LPCSTR messageId, const GroupThreads* threads)
{
    return threads ? Thread_findInForest(messageId, threads->forest()) : nullptr;
}

ArticleNode* Thread_findInForest(LPCSTR messageId, ArticleNode* first)
{
    if (!messageId)
        return nullptr;
    return depthFirst(first, [&](const ArticleNode* n) { return Str_caseCompare(n->messageId, messageId) == 0; });
}

void Thread_freeForest(ArticleNode* first)
{
    // Replies are rotated into the chain in front of their parent, so the
    // walk needs no stack however deep the threads go.
    ArticleNode* node = first;
    while (node) {
        if (ArticleNode* reply = node->replies) {
            node->replies = reply->next;
            reply->next = node;
            node = reply;
        } else {
            ArticleNode* following = node->next;
            freeNode(node);
            node = following;
        }
    }
}
