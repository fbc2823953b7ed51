#include "records.h"
#include "thread.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string overviewLine(const std::string& subject, const std::string& id, const std::string& references,
                         const std::string& sender = "someone@example.com")
{
    return "1\t" + subject + "\t" + sender + "\tMon, 1 Jan 1996 00:00:00 GMT\t" + id + "\t" + references + "\t100\t5";
}

ArticleNode* parse(std::string line)
{
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    return Thread_parseOverviewLine(buffer.data());
}

// ---- Parsing -------------------------------------------------------------

struct ParseCase {
    const char* what;
    std::string line;
    bool accepted;
    std::string subject, sender, id, parent;
};

TEST(ThreadParse, SplitsFieldsAndFindsTheParentReference)
{
    const std::string longSubject(300, 's');
    const std::string longIds = "<first.very.long.message.id.0001@news.example.com> "
                                "<second.very.long.message.id.0002@news.example.com> "
                                "<third.very.long.message.id.0003@news.example.com> "
                                "<fourth.very.long.message.id.0004@news.example.com> "
                                "<fifth.very.long.message.id.0005@news.example.com> "
                                "<the.parent@example.com>";
    ASSERT_GT(longIds.size(), 255u);
    const std::vector<ParseCase> cases = {
        {"eight fields", "7\tHello\tann@a.org\tdate\t<m@a>\t<p@a>\t10\t2", true, "Hello", "ann@a.org", "<m@a>",
         "<p@a>"},
        {"seven fields", "7\tHello\tann@a.org\tdate\t<m@a>\t<p@a>\t10", false},
        {"nine fields keep eight", "7\tHello\tann@a.org\tdate\t<m@a>\t<p@a>\t10\t2\tXref: x", true, "Hello",
         "ann@a.org", "<m@a>", "<p@a>"},
        {"an empty eighth field", "7\tHello\tann\tdate\t<m@a>\t\t10\t", true, "Hello", "ann", "<m@a>", ""},
        {"empty line", "", false},
        {"no tabs at all", "224 Overview follows", false},
        {"two references", overviewLine("s", "<m@a>", "<g@a> <p@a>"), true, "s", "someone@example.com", "<m@a>",
         "<p@a>"},
        {"lists itself last", overviewLine("s", "<m@a>", "<g@a> <m@a>"), true, "s", "someone@example.com",
         "<m@a>", ""},
        {"a trailing blank is cut", overviewLine("s", "<m@a>", "<p@a> "), true, "s", "someone@example.com",
         "<m@a>", "<p@a>"},
        {"no angle brackets", overviewLine("s", "<m@a>", "p@a q@a"), true, "s", "someone@example.com", "<m@a>",
         "p@a"},
        {"an unclosed last id", overviewLine("s", "<m@a>", "<p@a> <broken"), true, "s", "someone@example.com",
         "<m@a>", "<broken"},
        {"'<' inside an id", overviewLine("s", "<m@a>", "<a<b@a>"), true, "s", "someone@example.com", "<m@a>",
         "<a<b@a>"},
        {"long subject cut", overviewLine(longSubject, "<m@a>", ""), true, longSubject.substr(0, 255),
         "someone@example.com", "<m@a>", ""},
        {"long sender and id cut", overviewLine("s", "<" + std::string(299, 'i'), "", std::string(400, 'f')), true,
         "s", std::string(255, 'f'), "<" + std::string(254, 'i'), ""},
        {"the parent of long references", overviewLine("s", "<m@a>", longIds), true, "s", "someone@example.com",
         "<m@a>", "<the.parent@example.com>"},
        {"a long last reference cut", overviewLine("s", "<m@a>", "<g@a> <" + std::string(300, 'r') + ">"), true,
         "s", "someone@example.com", "<m@a>", "<" + std::string(254, 'r')},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ArticleNode* node = parse(c.line);
        ASSERT_EQ(node != nullptr, c.accepted);
        if (!node)
            continue;
        EXPECT_EQ(node->subject, c.subject);
        EXPECT_EQ(node->sender, c.sender);
        EXPECT_EQ(node->messageId, c.id);
        EXPECT_EQ(node->parentReference, c.parent);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(node->replies, nullptr);
        EXPECT_EQ(node->parent, nullptr);
        Thread_freeForest(node);
    }
    EXPECT_EQ(Thread_parseOverviewLine(nullptr), nullptr);
}

// ---- The forest as the plain algorithm builds it, written out step by step:
// adoption in one scan of the top level (an empty parent reference waits for
// nothing), a recursive search for the parent, a parentless article second,
// a bubble sort by subject.

void referencePushReply(ArticleNode* parent, ArticleNode* node)
{
    node->next = parent->replies;
    parent->replies = node;
    node->parent = parent;
}

ArticleNode* referenceSearch(ArticleNode* chain, const char* id)
{
    for (ArticleNode* n = chain; n; n = n->next) {
        if (std::strcmp(n->messageId, id) == 0)
            return n;
        if (ArticleNode* below = referenceSearch(n->replies, id))
            return below;
    }
    return nullptr;
}

void referenceInsert(ArticleNode** forest, ArticleNode* node)
{
    node->replies = nullptr;
    ArticleNode** link = forest;
    while (*link) {
        ArticleNode* at = *link;
        if (*at->parentReference && std::strcmp(at->parentReference, node->messageId) == 0) {
            *link = at->next;
            referencePushReply(node, at);
        } else {
            link = &at->next;
        }
    }
    if (!*forest) {
        node->next = nullptr;
        *forest = node;
        return;
    }
    if (*node->parentReference) {
        if (ArticleNode* parent = referenceSearch(*forest, node->parentReference)) {
            referencePushReply(parent, node);
            return;
        }
    }
    node->next = (*forest)->next;
    (*forest)->next = node;
}

void referenceSort(ArticleNode** forest)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (ArticleNode** link = forest; *link && (*link)->next; link = &(*link)->next) {
            ArticleNode* a = *link;
            ArticleNode* b = a->next;
            if (std::strcmp(a->subject, b->subject) > 0) {
                a->next = b->next;
                b->next = a;
                *link = b;
                swapped = true;
            }
        }
    }
}

// ---- Building and showing forests ------------------------------------------

struct Article {
    std::string id, references, subject;
};

enum class Method { Reference, Plain, Indexed };

// One forest built from articles; nodes are named by their input position.
class Forest {
public:
    explicit Forest(Method method) : method_(method)
    {
        if (method == Method::Indexed)
            index_ = ThreadIndex_new();
    }
    ~Forest()
    {
        ThreadIndex_free(index_);
        Thread_freeForest(first_);
    }

    // A hand-built node holds its texts in blocks of their own.
    void add(const Article& article, bool handBuilt = false)
    {
        ArticleNode* node = parse(overviewLine(article.subject, article.id, article.references));
        ASSERT_NE(node, nullptr);
        if (handBuilt) {
            ArticleNode* own = (ArticleNode*)winmem_allocZeroed(1, sizeof(ArticleNode));
            own->subject = Str_duplicate(node->subject);
            own->sender = Str_duplicate(node->sender);
            own->messageId = Str_duplicate(node->messageId);
            own->parentReference = Str_duplicate(node->parentReference);
            Thread_freeForest(node);
            node = own;
        }
        names_[node] = (int)names_.size();
        if (method_ == Method::Reference)
            referenceInsert(&first_, node);
        else
            Thread_insert(&first_, node, index_);
    }
    void sort()
    {
        if (method_ == Method::Reference)
            referenceSort(&first_);
        else
            Thread_sortTopLevel(&first_);
    }
    // Starts a fresh index over the forest built so far.
    void newIndex()
    {
        ThreadIndex_free(index_);
        index_ = ThreadIndex_new();
        method_ = Method::Indexed;
    }

    // "0(2 1(3)) 4": each node, its replies in brackets; every node once, and
    // each reply's parent link its parent.
    std::string shape() const
    {
        std::string text;
        std::vector<bool> seen(names_.size());
        write(first_, nullptr, text, seen);
        for (size_t i = 0; i < seen.size(); ++i)
            if (!seen[i])
                text += " lost:" + std::to_string(i);
        return text;
    }
    ArticleNode* first() const { return first_; }

private:
    void write(const ArticleNode* chain, const ArticleNode* parent, std::string& text, std::vector<bool>& seen) const
    {
        for (const ArticleNode* n = chain; n; n = n->next) {
            int name = names_.at(n);
            if (seen[name]) {
                text += " again:" + std::to_string(name);
                return;
            }
            seen[name] = true;
            if (n != chain)
                text += ' ';
            text += std::to_string(name);
            if (n->parent != parent)
                text += "!parent";
            if (n->replies) {
                text += '(';
                write(n->replies, n, text, seen);
                text += ')';
            }
        }
    }

    Method method_;
    ThreadIndex* index_ = nullptr;
    ArticleNode* first_ = nullptr;
    std::unordered_map<const ArticleNode*, int> names_;
};

std::string built(Method method, const std::vector<Article>& articles, bool sorted = false)
{
    Forest forest(method);
    for (const Article& a : articles)
        forest.add(a);
    if (sorted)
        forest.sort();
    return forest.shape();
}

struct ShapeCase {
    const char* what;
    std::vector<Article> articles;
    bool sorted;
    std::string shape;
};

TEST(ThreadForest, RepliesGoUnderTheirParentsAndTheTopLevelSortsBySubject)
{
    const std::vector<ShapeCase> cases = {
        {"a reply before its parent is adopted", {{"<r>", "<p>", "Re: x"}, {"<p>", "", "x"}}, false, "1(0)"},
        {"a reply whose parent never comes stays on top", {{"<a>", "", "a"}, {"<r>", "<gone>", "Re: b"}}, false,
         "0 1"},
        {"two replies newest first", {{"<p>", "", "x"}, {"<r1>", "<p>", "Re: x"}, {"<r2>", "<p>", "Re: x"}}, false,
         "0(2 1)"},
        {"a parentless article goes second", {{"<a>", "", "a"}, {"<b>", "", "b"}, {"<c>", "", "c"}}, false,
         "0 2 1"},
        {"waiting replies adopted in chain order, each to the front",
         {{"<r1>", "<p>", "r"}, {"<r2>", "<p>", "r"}, {"<r3>", "<p>", "r"}, {"<p>", "", "p"}}, false,
         "3(1 2 0)"},
        {"a listed ancestor is no parent", {{"<g>", "", "g"}, {"<r>", "<g> <p>", "Re: g"}}, false, "0 1"},
        {"upper case sorts first", {{"<1>", "", "beta"}, {"<2>", "", "Alpha"}, {"<3>", "", "alpha"}}, true,
         "1 2 0"},
        {"equal subjects keep chain order", {{"<1>", "", "s"}, {"<2>", "", "s"}, {"<3>", "", "a"}}, true,
         "2 0 1"},
        {"replies are not sorted",
         {{"<p>", "", "p"}, {"<a>", "<p>", "a"}, {"<z>", "<p>", "z"}, {"<b>", "<p>", "b"}}, true, "0(3 2 1)"},
        {"duplicate ids: the first in depth-first order is the parent",
         {{"<h>", "", "h"}, {"<x>", "", "x1"}, {"<x>", "", "x2"}, {"<r>", "<x>", "Re: x"}}, false, "0 2(3) 1"},
        {"duplicate ids below one thread: the earlier reply",
         {{"<p>", "", "p"}, {"<x>", "<p>", "x1"}, {"<x>", "<p>", "x2"}, {"<r>", "<x>", "Re: x"}}, false,
         "0(2(3) 1)"},
        {"an adopted reply is not adopted again by a duplicate",
         {{"<r>", "<x>", "r"}, {"<x>", "", "x1"}, {"<x>", "", "x2"}, {"<s>", "<x>", "s"}}, false, "1(3 0) 2"},
        {"mutual references make one thread", {{"<a>", "<b>", "a"}, {"<b>", "<a>", "b"}}, false, "1(0)"},
        {"a parent inside an adopted thread is not found",
         {{"<h>", "", "h"}, {"<t>", "<n>", "t"}, {"<y>", "<t>", "y"}, {"<n>", "<y>", "n"}}, false, "0 3(1(2))"},
        {"an article without a message id adopts nothing", {{"<a>", "", "a"}, {"", "", "b"}}, false, "0 1"},
        {"an adopted head hands the top over",
         {{"<r>", "<p>", "r"}, {"<a>", "", "a"}, {"<p>", "", "p"}, {"<b>", "", "b"}}, false, "1 3 2(0)"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(built(Method::Reference, c.articles, c.sorted), c.shape);
        EXPECT_EQ(built(Method::Plain, c.articles, c.sorted), c.shape);
        EXPECT_EQ(built(Method::Indexed, c.articles, c.sorted), c.shape);
    }
}

// Small id pools make duplicates; references to ids not yet seen make
// replies before parents, to ids never given missing parents.
std::vector<Article> generate(std::mt19937& random)
{
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    int count = 1 + pick(pick(4) == 0 ? 300 : 40);
    int pool = 1 + pick(count + 4);
    const char* subjects[] = {"a", "A", "b", "Re: a", "a", "B", "", "\xe9t\xe9", "Re: compare", "Re: compared",
                              "Re: compare\xe9", "Re: comparE", "Re: compar", "Re: compare"};
    std::vector<Article> articles;
    for (int i = 0; i < count; ++i) {
        Article a;
        a.id = pick(30) == 0 ? "" : "<" + std::to_string(pick(pool)) + "@x>";
        switch (pick(6)) {
        case 0: a.references = ""; break;
        case 1: a.references = a.id + " "; break;  // itself, kept by the trailing blank
        case 2: a.references = "<gone" + std::to_string(pick(5)) + "@x>"; break;
        case 3: a.references = "<" + std::to_string(pick(pool)) + "@x> <" + std::to_string(pick(pool)) + "@x>"; break;
        default: a.references = "<" + std::to_string(pick(pool)) + "@x>"; break;
        }
        a.subject = subjects[pick(14)];
        articles.push_back(a);
    }
    return articles;
}

TEST(ThreadForest, IndexGivesTheForestOfThePlainAlgorithm)
{
    std::mt19937 random(1996);
    for (int round = 0; round < 3000; ++round) {
        std::vector<Article> articles = generate(random);
        Forest reference(Method::Reference), plain(Method::Plain), indexed(Method::Indexed);
        // Half of the rounds build part of the forest without an index first.
        Forest late(Method::Plain);
        size_t switchAt = round % 2 ? random() % (articles.size() + 1) : 0;
        // A third of the rounds mix in nodes not made by the parser.
        bool mixed = round % 3 == 0;
        for (size_t i = 0; i < articles.size(); ++i) {
            if (i == switchAt)
                late.newIndex();
            bool handBuilt = mixed && random() % 2;
            reference.add(articles[i]);
            plain.add(articles[i], handBuilt);
            indexed.add(articles[i], handBuilt);
            late.add(articles[i], handBuilt);
            if (articles.size() <= 40 || i + 1 == articles.size()) {
                std::string want = reference.shape();
                ASSERT_EQ(indexed.shape(), want) << "round " << round << " after " << i;
                ASSERT_EQ(plain.shape(), want) << "round " << round << " after " << i;
                ASSERT_EQ(late.shape(), want) << "round " << round << " after " << i;
            }
        }
        reference.sort();
        indexed.sort();
        plain.sort();
        std::string want = reference.shape();
        ASSERT_EQ(indexed.shape(), want) << "round " << round << " sorted";
        ASSERT_EQ(plain.shape(), want) << "round " << round << " sorted";
    }
}

// ---- Searching, deep threads and ownership --------------------------------

TEST(ThreadForest, FindsCaseBlindDepthFirst)
{
    Forest forest(Method::Indexed);
    for (const Article& a : std::vector<Article>{{"<Top@X>", "", "t"},
                                                 {"<Mid@X>", "<Top@X>", "m"},
                                                 {"<Low@X>", "<Mid@X>", "l"},
                                                 {"<other@x>", "", "o"},
                                                 {"<low@x>", "", "dup"}})
        forest.add(a);
    struct {
        const char* id;
        const char* subject;
    } cases[] = {{"<top@x>", "t"}, {"<LOW@X>", "l"}, {"<Other@X>", "o"}, {"<none@x>", nullptr}};
    for (const auto& c : cases) {
        ArticleNode* found = Thread_findInForest(c.id, forest.first());
        SCOPED_TRACE(c.id);
        if (!c.subject) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->subject, c.subject);
        }
    }
    // Below a reply list only that list and its threads are searched.
    ArticleNode* mid = Thread_findInForest("<mid@x>", forest.first());
    ASSERT_NE(mid, nullptr);
    EXPECT_NE(Thread_findInForest("<low@x>", mid->replies), nullptr);
    EXPECT_EQ(Thread_findInForest("<other@x>", mid->replies), nullptr);
    EXPECT_EQ(Thread_findInForest("<top@x>", mid->replies), nullptr);
    EXPECT_EQ(Thread_findInForest(nullptr, forest.first()), nullptr);
    EXPECT_EQ(Thread_findArticle("<top@x>", nullptr), nullptr);
}

TEST(ThreadForest, DeepThreadsNeedNoStack)
{
    const int depth = 100000;
    uint32_t freeBefore = winmem_freeSpace();
    ArticleNode* forest = nullptr;
    ThreadIndex* index = ThreadIndex_new();
    for (int i = 0; i < depth; ++i) {
        std::string id = "<" + std::to_string(i) + "@deep>";
        std::string references = i ? "<" + std::to_string(i - 1) + "@deep>" : "";
        Thread_insert(&forest, parse(overviewLine("Re: deep", id, references)), index);
    }
    ThreadIndex_free(index);
    ArticleNode* last = Thread_findInForest("<99999@DEEP>", forest);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->replies, nullptr);
    EXPECT_STREQ(last->parent->messageId, "<99998@deep>");

    // The plain search walks the same depth.
    ArticleNode* more = parse(overviewLine("Re: deep", "<more@deep>", "<99999@deep>"));
    EXPECT_TRUE(Thread_attachToParent(forest, more));
    EXPECT_EQ(last->replies, more);

    GroupThreads* threads = new GroupThreads("alt.deep", forest);
    EXPECT_STREQ(threads->group(), "alt.deep");
    EXPECT_EQ(Thread_findArticle("<more@deep>", threads), more);
    delete threads;
    EXPECT_EQ(winmem_freeSpace(), freeBefore);
}

TEST(ThreadForest, FreesEveryBlock)
{
    uint32_t freeBefore = winmem_freeSpace();
    {
        std::mt19937 random(7);
        Forest built(Method::Indexed);
        for (int i = 0; i < 3; ++i)
            for (const Article& a : generate(random))
                built.add(a, random() % 2);
    }
    EXPECT_EQ(winmem_freeSpace(), freeBefore);
    ArticleNode* rejected = parse("1\tonly\tsix\tfields\t<m@a>\t");
    EXPECT_EQ(rejected, nullptr);
    EXPECT_EQ(winmem_freeSpace(), freeBefore);
}

} // namespace
