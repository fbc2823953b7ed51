// The nodes of one tree-list control: links, rows in pre-order, selection
// and the references the window keeps. No windows here.
#pragma once
#include "outliner.h"

#include <unordered_set>
#include <vector>

namespace outliner {

struct Node : OLNODE {
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
    int descendants = 0;         // nodes below this one
    HBITMAP normalImage = nullptr;
    HBITMAP selectedImage = nullptr;
    int labelWidth = -1;         // measured label extent; -1 not yet
    bool hadChildren = false;    // keeps the expand box of a collapsed node
    bool ownText = false;        // `text` is the control's copy
    bool ownData = false;
};

class Model {
public:
    explicit Model(bool multiSelect) : multi(multiSelect) {}
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The node behind a caller's pointer, or nullptr when it is not a live
    // node of this model.
    Node* find(const OLNODE* p) const;

    // Insert `count` definitions as children of `parent` (nullptr: top level)
    // after the sibling `after` (nullptr: as the first child). 0 or OLERR_.
    int insert(Node* parent, Node* after, int count, OLNODEDEF* defs);
    // Removes the node and its subtree, or only the children.
    void remove(Node* node);
    void removeChildren(Node* node);
    void clear();

    int count() const { return (int)rows.size(); }
    Node* row(int index) const
    {
        return index >= 0 && index < (int)rows.size() ? rows[index] : nullptr;
    }
    Node* root() const { return first; }
    Node* lastTop() const { return last; }

    void setFocus(Node* node);   // the selection follows in single mode
    void select(Node* node, bool on);
    void selectOnly(Node* node); // nullptr clears the selection
    void selectRange(Node* from, Node* to);
    int selectedCount() const { return selected; }
    Node* nextSelected(Node* after) const;  // nullptr: from the first row

    // While a notification is out, removed nodes are kept (marked dead) so
    // that no pointer the control still holds dangles; freed at release.
    void hold() { ++holds; }
    void release();

    const bool multi;
    Node* focus = nullptr;
    Node* anchor = nullptr;   // start of Shift ranges
    Node* active = nullptr;   // node of the latest focus notification
    Node* pressed = nullptr;  // node under the mouse press
    OLNOTIFY hit{};           // record of the latest hit test

private:
    void link(Node* parent, Node* after, Node* node);
    void unlink(Node* node);
    void drop(int from, int n, Node* focusAfter);
    void renumber(int from);
    void destroy(Node* node);

    std::vector<Node*> rows;
    std::unordered_set<const OLNODE*> live;
    std::vector<Node*> graveyard;
    Node* first = nullptr;
    Node* last = nullptr;
    int selected = 0;
    int holds = 0;
};

} // namespace outliner
