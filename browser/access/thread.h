// Article threading: overview lines become nodes, linked under their
// parents by Message-ID and References into a forest whose top level is
// sorted by subject.
#pragma once
#include <windows.h>
#include <cstdint>

struct ArticleNode {
    ArticleNode* next;     // next sibling: the next top-level article or the next reply to the same parent
    ArticleNode* replies;  // first reply, newest first
    ArticleNode* parent;   // the article this one answers, or null
    char* subject;         // each text at most 255 characters, owned by the node (read-only:
                           // a parsed node holds them in its own block)
    char* sender;
    char* messageId;       // angle brackets included
    char* parentReference; // the last message id of References, or empty
    // Made by Thread_parseOverviewLine: the texts and the index's entry live
    // in the node's own block. 0 for a node made elsewhere.
    int16_t parsed;
};

// The forest of one newsgroup; it owns the forest.
class GroupThreads {
public:
    GroupThreads(LPCSTR group, ArticleNode* forest);
    virtual ~GroupThreads();
    GroupThreads(const GroupThreads&) = delete;
    GroupThreads& operator=(const GroupThreads&) = delete;
    LPCSTR group() const { return m_group; }
    ArticleNode* forest() const { return m_forest; }

private:
    char* m_group;
    ArticleNode* m_forest;
};

// A node for a full overview line (number, subject, sender, date, message
// id, references, bytes, lines, tab-separated), or null. The line is
// changed in place. Texts are cut to 255 characters; the parent reference
// is the last message id of the whole References field.
ArticleNode* Thread_parseOverviewLine(char* line);
// What an insertion looks up: the nodes of the forest by message id and the
// top-level nodes waiting for a parent by their parent reference. One index
// serves one forest while it is built (only Thread_insert with that index
// changes the forest meanwhile, and its nodes outlive the index); with a null
// index Thread_insert searches the forest. Both give the same forest.
struct ThreadIndex;
ThreadIndex* ThreadIndex_new();
void ThreadIndex_free(ThreadIndex* index);
void Thread_insert(ArticleNode** forest, ArticleNode* node, ThreadIndex* index);
bool Thread_attachToParent(ArticleNode* forest, ArticleNode* node);
void Thread_sortTopLevel(ArticleNode** forest);
// Depth first, case-blind; the walk climbs back by the parent links that
// Thread_insert sets (a reply's parent is the node whose list holds it).
ArticleNode* Thread_findArticle(LPCSTR messageId, const GroupThreads* threads);
ArticleNode* Thread_findInForest(LPCSTR messageId, ArticleNode* first);
void Thread_freeForest(ArticleNode* first);
