/*
 * Keeps the nodes in two forms at once: as parent, child and sibling links, and as a flat vector
 * in display order in which each node knows its index. A subtree is the run of 1 + descendants
 * rows from its node, so these counts must be right before rows are cut. insert checks, allocates
 * and only then links, so a failure changes no node. remove and removeChildren repair the links
 * and leave the vector, the selection count and the remembered pointers to drop. Dropped nodes
 * wait in the graveyard while a hold is out.
 */
#include "olmodel.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace outliner {

namespace {

// Larger lengths are taken for garbage rather than allocated.
constexpr UINT kMaxData = 1u << 26;
constexpr UINT kMaxText = 1u << 24;
constexpr int kMaxNodes = 1 << 24;
// Shared by the nodes without text. ownText stays false for them, so it is never freed.
char g_empty[1] = {0};

// On false the node may already own its text; the caller passes it to destroy, which frees by the
// two own flags.
bool copyIn(Node* node, const OLNODEDEF& def)
{
    UINT length = def.textLength & ~OLTEXT_BYREF;
    if (def.textLength & OLTEXT_BYREF) {
        node->text = def.text ? (LPSTR)def.text : g_empty;
        // By reference the caller's buffer must outlive the node. The length is an upper limit: 10
        // given for "abc" becomes 3.
        node->textLength = def.text ? (UINT)strnlen(def.text, length) : 0;
    } else {
        size_t n = def.text ? strnlen(def.text, length) : 0;
        if (n) {
            char* copy = (char*)std::malloc(n + 1);
            if (!copy)
                return false;
            std::memcpy(copy, def.text, n);
            copy[n] = 0;
            node->text = copy;
            node->ownText = true;
        } else {
            node->text = g_empty;
        }
        node->textLength = (UINT)n;
    }
    if (def.dataLength) {
        void* copy = std::malloc(def.dataLength);
        if (!copy)
            return false;
        std::memcpy(copy, def.data, def.dataLength);
        node->data = copy;
        node->dataLength = def.dataLength;
        node->ownData = true;
    } else {
        // With length 0 the pointer is only a value for the caller; it is neither copied nor
        // freed.
        node->data = def.data;
    }
    node->normalImage = def.normalImage;
    node->selectedImage = def.selectedImage;
    return true;
}

} // namespace

Model::~Model()
{
    // With no hold left, clear frees the nodes at once and empties the graveyard too.
    holds = 0;
    clear();
}

Node* Model::find(const OLNODE* p) const
{
    // The pointer is looked up without being followed, so one to a freed node does no harm here.
    return p && live.count(p) ? (Node*)p : nullptr;
}

void Model::destroy(Node* node)
{
    if (node->ownText)
        std::free(node->text);
    if (node->ownData)
        std::free(node->data);
    delete node;
}

int Model::insert(Node* parent, Node* after, int n, OLNODEDEF* defs)
{
    // Subtracting from the limit avoids the overflow that count() + n could have.
    if (n < 0 || (n > 0 && !defs) || n > kMaxNodes - count())
        return OLERR_ARGUMENT;
    for (int i = 0; i < n; ++i) {
        const OLNODEDEF& d = defs[i];
        UINT length = d.textLength & ~OLTEXT_BYREF;
        if ((length && !d.text) || (d.dataLength && !d.data) || length > kMaxText || d.dataLength > kMaxData)
            return OLERR_ARGUMENT;
    }
    if (n == 0)
        return 0;

    std::vector<Node*> made;
    auto undo = [&] {
        for (Node* node : made) {
            live.erase(node);
            destroy(node);
        }
        return OLERR_MEMORY;
    };
    try {
        // With the space reserved, the push_back below cannot throw and lose a fresh node, and the
        // final insert into rows cannot fail half way.
        made.reserve(n);
        rows.reserve(rows.size() + n);
        live.reserve(live.size() + n);
        for (int i = 0; i < n; ++i) {
            Node* node = new Node();
            made.push_back(node);
            if (!copyIn(node, defs[i]))
                return undo();
            live.insert(node);
        }
    } catch (...) {
        return undo();
    }

    bool wasEmpty = rows.empty();
    // New rows go behind the whole subtree of `after`: index 4 with 3 descendants gives 8. Without
    // it they go right below the parent, or to row 0.
    int at = after ? after->index + 1 + after->descendants : parent ? parent->index + 1 : 0;
    WORD level = parent ? (WORD)(parent->level + 1) : 0;
    Node* previous = after;
    for (Node* node : made) {
        node->level = level;
        link(parent, previous, node);
        previous = node;
    }
    for (Node* a = parent; a; a = a->parent)
        a->descendants += n;
    if (parent) {
        parent->flags |= OLNF_OPEN;
        parent->hadChildren = true;
    }
    rows.insert(rows.begin() + at, made.begin(), made.end());  // capacity reserved: no throw
    renumber(at);
    for (int i = 0; i < n; ++i)
        defs[i].node = made[i];
    // The first nodes of an empty model bring the focus with them, and in single mode the
    // selection.
    if (wasEmpty && !focus) {
        setFocus(made[0]);
        anchor = made[0];
    }
    return 0;
}

void Model::link(Node* parent, Node* after, Node* node)
{
    node->parent = parent;
    node->prev = after;
    Node*& head = parent ? parent->firstChild : first;
    Node*& tail = parent ? parent->lastChild : last;
    // Read before the neighbours are changed, since after->next is about to point to the new node.
    node->next = after ? after->next : head;
    if (node->prev)
        node->prev->next = node;
    else
        head = node;
    if (node->next)
        node->next->prev = node;
    else
        tail = node;
}

void Model::unlink(Node* node)
{
    // The node leaves its siblings but keeps its own subtree and links, which the caller still
    // needs for the count of rows.
    Node* parent = node->parent;
    Node*& head = parent ? parent->firstChild : first;
    Node*& tail = parent ? parent->lastChild : last;
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    int n = 1 + node->descendants;
    for (Node* a = parent; a; a = a->parent)
        a->descendants -= n;
    if (parent && !parent->firstChild)
        parent->flags &= ~OLNF_OPEN;
}

void Model::renumber(int from)
{
    for (size_t i = from; i < rows.size(); ++i)
        rows[i]->index = (INT)i;
}

// Takes rows [from, from + n) out; the focus, when among them, goes to `focusAfter`.
void Model::drop(int from, int n, Node* focusAfter)
{
    // Anything remembered about a row must be cleared before its memory goes.
    bool focusGone = false;
    for (int i = from; i < from + n; ++i) {
        Node* d = rows[i];
        live.erase(d);
        if (d->flags & OLNF_SELECTED)
            --selected;
        focusGone |= d == focus;
        if (d == anchor)
            anchor = nullptr;
        if (d == active)
            active = nullptr;
        if (d == pressed)
            pressed = nullptr;
        if (hit.node == d)
            hit.node = nullptr;
    }
    bool kept = false;
    // While held, the nodes stay readable although find already refuses them.
    if (holds > 0) {
        try {
            graveyard.insert(graveyard.end(), rows.begin() + from, rows.begin() + from + n);
            kept = true;
        } catch (...) {
        }
    }
    if (!kept)
        for (int i = from; i < from + n; ++i)
            destroy(rows[i]);
    rows.erase(rows.begin() + from, rows.begin() + from + n);
    renumber(from);
    if (focusGone) {
        // This waits until the rows are gone, because setFocus may walk them to clear the
        // selection.
        focus = nullptr;
        setFocus(focusAfter);
    }
}

void Model::remove(Node* node)
{
    // The focus falls to the parent, else the next sibling, else the previous one.
    Node* focusAfter = node->parent ? node->parent : node->next ? node->next : node->prev;
    int from = node->index, n = 1 + node->descendants;
    unlink(node);
    drop(from, n, focusAfter);
}

void Model::removeChildren(Node* node)
{
    node->flags &= ~OLNF_OPEN;
    if (!node->firstChild)
        return;
    int from = node->index + 1, n = node->descendants;
    node->firstChild = node->lastChild = nullptr;
    // The walk starts at the node itself, so its own count falls to 0.
    for (Node* a = node; a; a = a->parent)
        a->descendants -= n;
    // Keeps the expand box, so the user can open the node again.
    node->hadChildren = true;
    drop(from, n, node);
}

void Model::clear()
{
    if (!rows.empty())
        drop(0, (int)rows.size(), nullptr);
    first = last = nullptr;
    focus = anchor = active = pressed = nullptr;
    hit.node = nullptr;
    selected = 0;
    if (holds == 0) {
        for (Node* node : graveyard)
            destroy(node);
        graveyard.clear();
    }
}

void Model::release()
{
    // Holds nest, and only the last release frees the nodes.
    if (holds > 0 && --holds == 0) {
        for (Node* node : graveyard)
            destroy(node);
        graveyard.clear();
    }
}

void Model::setFocus(Node* node)
{
    focus = node;
    if (!multi)
        selectOnly(node);
}

void Model::select(Node* node, bool on)
{
    // Leaving when nothing changes keeps the counter equal to the number of flagged rows.
    if (!node || bool(node->flags & OLNF_SELECTED) == on)
        return;
    if (on) {
        node->flags |= OLNF_SELECTED;
        ++selected;
    } else {
        node->flags &= ~OLNF_SELECTED;
        --selected;
    }
}

void Model::selectOnly(Node* node)
{
    if (node && selected == 1 && (node->flags & OLNF_SELECTED))
        return;
    // The walk stops once the counter reaches 0, so rows behind the last selected one are not
    // visited.
    for (size_t i = 0; selected > 0 && i < rows.size(); ++i)
        select(rows[i], false);
    select(node, true);
}

void Model::selectRange(Node* from, Node* to)
{
    selectOnly(nullptr);
    int a = from->index, b = to->index;
    // Both ends belong to the range in either direction: from row 7 to row 3 selects rows 3 to 7.
    if (a > b)
        std::swap(a, b);
    for (int i = a; i <= b; ++i)
        select(rows[i], true);
}

Node* Model::nextSelected(Node* after) const
{
    if (selected == 0)
        return nullptr;
    // Rows are in display order, so passing each result back in lists the selection from top to
    // bottom.
    for (size_t i = after ? after->index + 1 : 0; i < rows.size(); ++i)
        if (rows[i]->flags & OLNF_SELECTED)
            return rows[i];
    return nullptr;
}

} // namespace outliner
