// The tree on the screen, driven with xdotool's mouse and keys as a person
// would, and looked at in screenshots.
#include "olhost.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oltest;
using Rows = std::vector<std::string>;

namespace {

// A mail folder tree whose parent opens and closes folders as the mail client does.
class ScreenTree : public testing::Test {
protected:
    // Leaves seven rows: Mail, Inbox, Work, Home, Outbox, Sent, Waste. Inbox is open; Work has a
    // child listed in `children_` but not yet inserted, so the tests can open it themselves.
    void SetUp() override
    {
        RECT at{100, 100, 400, 360};
        host_ = std::make_unique<Host>(WS_BORDER | OLS_BUTTONS | OLS_LINES, &at);
        t = host_->tree;
        ASSERT_TRUE(t);
        // The size matches the bitmaps from solid() below, and the 20 pixels of width are also
        // built into the offsets of label() and box().
        OLSETIMAGESIZE(t, 0, 20, 15, TRUE);
        HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
        fonts_.push_back(font);
        OLSETFONT(t, font);
        folder_ = solid(20, 15, RGB(240, 200, 40));
        folderSelected_ = solid(20, 15, RGB(40, 120, 220));
        children_ = {{"Mail", {"Inbox", "Outbox", "Sent", "Waste"}}, {"Inbox", {"Work", "Home"}}, {"Work", {"2024"}}};
        root = add(nullptr, "Mail");
        open(root);
        open(find(t, "Inbox"));
        // Installed after the tree is filled, so the callback plays no part in building it.
        host_->on = [this](UINT code, OLNOTIFY* n) -> LRESULT {
            if (code == OLN_BEGINDRAG) {
                // The capture is taken inside the handler, before the control sees the answer, so
                // the control meets a mouse that already belongs to another window.
                if (parentTakesTheMouse)
                    SetCapture(host_->parent);  // the mail client's folder drag
                return dragAnswer;
            }
            if (code == OLN_NODEOPENED) {
                // The flag gives the node's state when the notification was sent. If it was open,
                // the handler collapses it, which deletes the children, so the next open can
                // insert them without doubling them.
                if (n->flags & OLNOTIFY_OPEN)
                    OLCOLLAPSENODE(t, n->node);
                else
                    open(n->node);
            }
            return 1;
        };
        // xdotool types into whichever window has the keyboard, so the parent must be in front and
        // the tree must hold the focus before a test sends keys.
        SetForegroundWindow(host_->parent);
        SetFocus(t);
        pump();
    }

    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once, possibly with the button still down, but
        // TearDown still runs and lets it go for the next test.
        qortest::Xdotool("mouseup 1");
        // The window goes first, so that the control no longer exists when the bitmaps and fonts
        // it was given are deleted.
        host_.reset();
        DeleteObject(folder_);
        DeleteObject(folderSelected_);
        for (HFONT f : fonts_)
            DeleteObject(f);
    }

    OLNODE* add(OLNODE* parent, const std::string& name)
    {
        OLNODEDEF d = def(name.c_str());
        d.normalImage = folder_;
        d.selectedImage = folderSelected_;
        return OLINSERTCHILDREN(t, parent, 1, &d) == 0 ? d.node : nullptr;
    }

    void open(OLNODE* node)
    {
        // operator[] creates an empty list for a name that has none, so opening a leaf such as
        // Home inserts nothing.
        for (const std::string& c : children_[text(node)])
            add(node, c);
    }

    static void pump()
    {
        // The condition is never true, so the wait lasts its full limit of 150. It suits checks
        // that nothing more happens, where there is no event to wait for.
        qortest::PumpUntil([] { return false; }, 150);
    }

    // Screen point of a row's label, `dx` pixels into it.
    POINT label(const std::string& name, int dx = 8)
    {
        OLNODE* n = find(t, name);
        // EXPECT and not ASSERT, because this function returns a value. A missing node is reported
        // and then treated as level 0 in the top row, so the null pointer is not followed.
        EXPECT_TRUE(n) << name;
        int h = OLGETROWHEIGHT(t);
        int level = n ? n->level : 0;
        // The terms are a margin of 2, 20 per level, a box column of 20, an image of 20 and a gap
        // of 4. Work at level 2 gives 2 + 40 + 20 + 20 + 4 + 8 = 94. The row is counted from the
        // top visible one, and h / 2 aims at its middle.
        POINT p{2 + level * 20 + 20 + 20 + 4 + dx, (n ? n->index - OLGETTOPINDEX(t) : 0) * h + h / 2};
        ClientToScreen(t, &p);
        return p;
    }

    POINT box(const std::string& name)
    {
        OLNODE* n = find(t, name);
        int h = OLGETROWHEIGHT(t);
        // The middle of the node's own 20-pixel box column, which follows the indent of its level:
        // for Inbox at level 1, 2 + 20 + 10 = 32.
        POINT p{2 + n->level * 20 + 10, (n->index - OLGETTOPINDEX(t)) * h + h / 2};
        ClientToScreen(t, &p);
        return p;
    }

    static std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    // Counts the records without removing them, so one left over from an earlier step satisfies
    // the wait at once. Take a code's records before waiting for the next one of that code.
    bool waitFor(UINT code, size_t count = 1)
    {
        return qortest::PumpUntil([&] {
            size_t n = 0;
            for (const Seen& s : host_->seen)
                n += s.code == code;
            return n >= count;
        });
    }

    std::unique_ptr<Host> host_;
    HWND t = nullptr;
    OLNODE* root = nullptr;
    LRESULT dragAnswer = 0;
    bool parentTakesTheMouse = false;
    HBITMAP folder_ = nullptr, folderSelected_ = nullptr;
    std::vector<HFONT> fonts_;
    std::map<std::string, std::vector<std::string>> children_;
};

TEST_F(ScreenTree, ArrowKeysMoveTheFocusSpaceAndEnterNotify)
{
    ASSERT_EQ(GetFocus(), t);
    ASSERT_EQ(OLGETFOCUSNODE(t), root);
    // From Mail the three Downs pass Inbox, Work and Home, and the Up returns to Work, which makes
    // four notifications.
    ASSERT_EQ(qortest::Xdotool("key Down Down Down Up"), 0);
    ASSERT_TRUE(waitFor(OLN_FOCUSCHANGED, 4));
    std::vector<std::string> moved;
    for (const Seen& s : host_->take(OLN_FOCUSCHANGED))
        moved.push_back(s.text);
    EXPECT_EQ(moved, (Rows{"Inbox", "Work", "Home", "Work"}));
    EXPECT_EQ(text(OLGETFOCUSNODE(t)), "Work");

    ASSERT_EQ(qortest::Xdotool("key space"), 0);
    ASSERT_TRUE(waitFor(OLN_FOCUSCHANGED));
    Seen space = host_->take(OLN_FOCUSCHANGED)[0];
    EXPECT_EQ(space.text, "Work");
    EXPECT_EQ(space.flags, OLNOTIFY_KEY);
    EXPECT_EQ(space.key, 32);

    // Enter opens: the parent inserts the folder's children, and the next Enter collapses it.
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    ASSERT_TRUE(waitFor(OLN_NODEOPENED));
    Seen enter = host_->take(OLN_NODEOPENED)[0];
    EXPECT_EQ(enter.text, "Work");
    // Work had no children when the message was sent, so the flags are 0, although the handler has
    // inserted 2024 by the time this is checked.
    EXPECT_EQ(enter.flags, 0);
    EXPECT_TRUE(find(t, "2024"));
    ASSERT_EQ(qortest::Xdotool("key Return"), 0);
    ASSERT_TRUE(waitFor(OLN_NODEOPENED));
    EXPECT_EQ(host_->take(OLN_NODEOPENED)[0].flags, OLNOTIFY_OPEN);
    EXPECT_EQ(find(t, "2024"), nullptr);
    // Home and End; Left goes to the parent.
    ASSERT_EQ(qortest::Xdotool("key End"), 0);
    ASSERT_TRUE(waitFor(OLN_FOCUSCHANGED));
    EXPECT_EQ(host_->take(OLN_FOCUSCHANGED)[0].text, "Waste");
    ASSERT_EQ(qortest::Xdotool("key Left"), 0);
    ASSERT_TRUE(waitFor(OLN_FOCUSCHANGED));
    EXPECT_EQ(host_->take(OLN_FOCUSCHANGED)[0].text, "Mail");
}

TEST_F(ScreenTree, ClicksDoubleClicksAndTheExpandBox)
{
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(label("Outbox")) + " click 1"), 0);
    ASSERT_TRUE(waitFor(OLN_FOCUSCHANGED));
    EXPECT_EQ(host_->take(OLN_FOCUSCHANGED)[0].text, "Outbox");
    EXPECT_EQ(text(OLGETFIRSTSEL(t)), "Outbox");

    // A double click: the focus for the first click, then the open.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(label("Home")) + " click --repeat 2 --delay 60 1"), 0);
    ASSERT_TRUE(waitFor(OLN_NODEOPENED));
    EXPECT_EQ(host_->take(OLN_FOCUSCHANGED)[0].text, "Home");
    Seen opened = host_->take(OLN_NODEOPENED)[0];
    // Home has no entry in `children_`, so this open leaves the rows as they were for the checks
    // that follow.
    EXPECT_EQ(opened.text, "Home");
    EXPECT_EQ(opened.flags, 0);

    // The expand box of open Inbox: the parent collapses it and its children are gone.
    Rows before = rows(t);
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(box("Inbox")) + " click 1"), 0);
    ASSERT_TRUE(waitFor(OLN_NODEOPENED));
    Seen toggled = host_->take(OLN_NODEOPENED)[0];
    EXPECT_EQ(toggled.text, "Inbox");
    EXPECT_EQ(toggled.flags, OLNOTIFY_TOGGLE | OLNOTIFY_OPEN);
    EXPECT_EQ(rows(t), (Rows{"Mail", "  Inbox", "  Outbox", "  Sent", "  Waste"}));
    EXPECT_TRUE(host_->take(OLN_FOCUSCHANGED).empty());  // a box click keeps the focus
    UpdateWindow(t);
    std::string shot = qortest::Screenshot("outliner-collapsed-branch");
    EXPECT_FALSE(shot.empty());
    // Expanding again shows the children once, also after another round.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(qortest::Xdotool("mousemove " + at(box("Inbox")) + " click 1"), 0);
        ASSERT_TRUE(waitFor(OLN_NODEOPENED));
        // Inbox starts collapsed here. Rounds 0 and 2 find it closed and round 1 finds it open, so
        // the odd round carries OLNOTIFY_OPEN and three rounds end with the branch open.
        EXPECT_EQ(host_->take(OLN_NODEOPENED)[0].flags, round % 2 ? OLNOTIFY_TOGGLE | OLNOTIFY_OPEN : OLNOTIFY_TOGGLE);
        pump();
    }
    EXPECT_EQ(rows(t), (Rows{"Mail", "  Inbox", "    Work", "    Home", "  Outbox", "  Sent", "  Waste"}));
}

TEST_F(ScreenTree, ADragAsksTheParentAndARefusedDragShowsNone)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    auto cursor = [] {
        CURSORINFO ci{sizeof ci};
        GetCursorInfo(&ci);
        return ci.hCursor;
    };
    POINT from = label("Outbox"), over = label("Waste");
    // Refused: one notification, the arrow stays, moving on selects nothing.
    dragAnswer = 0;
    // The pointer first leaves the press point by 6 and 8 pixels and then travels on to Waste. The
    // sleeps keep the press and the two moves apart.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " +
                               std::to_string(from.x + 6) + " " + std::to_string(from.y + 8) + " sleep 0.1 mousemove " +
                               at(over)),
              0);
    ASSERT_TRUE(waitFor(OLN_BEGINDRAG));
    // Gives a second, unwanted OLN_BEGINDRAG time to arrive before the records are counted.
    pump();
    auto drags = host_->take(OLN_BEGINDRAG);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].text, "Outbox");
    EXPECT_EQ(cursor(), arrow);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(text(OLGETFOCUSNODE(t)), "Outbox");
    ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    pump();
    EXPECT_EQ(text(OLGETFOCUSNODE(t)), "Outbox");
    EXPECT_EQ(text(OLGETFIRSTSEL(t)), "Outbox");

    // Accepted: the control shows its drag cursor until the button comes up.
    dragAnswer = 1;
    from = label("Sent");
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " +
                               std::to_string(from.x + 6) + " " + std::to_string(from.y + 8) + " sleep 0.1 mousemove " +
                               at(over)),
              0);
    ASSERT_TRUE(waitFor(OLN_BEGINDRAG));
    pump();
    EXPECT_EQ(host_->take(OLN_BEGINDRAG)[0].text, "Sent");
    // GetCapture sees the windows of the calling thread, which created both the tree and its
    // parent, so it can tell which of them holds the mouse.
    EXPECT_EQ(GetCapture(), t);
    EXPECT_NE(cursor(), arrow);
    std::string shot = qortest::Screenshot("outliner-dragging");
    ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return GetCapture() == nullptr; }));
    // A window sets its cursor when the pointer moves over it, so the check needs a move after the
    // release. The pointer already rests on Waste, and the way round by Mail makes it a real one.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(label("Mail")) + " mousemove " + at(over)), 0);
    pump();
    EXPECT_EQ(cursor(), arrow);

    // A parent that runs the drag itself keeps the mouse, whatever it answers.
    parentTakesTheMouse = true;
    dragAnswer = 0;
    from = label("Outbox");
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " +
                               std::to_string(from.x + 6) + " " + std::to_string(from.y + 8) + " sleep 0.1 mousemove " +
                               at(over)),
              0);
    ASSERT_TRUE(waitFor(OLN_BEGINDRAG));
    pump();
    // The answer was 0, yet the capture must stay with the parent: a refusal must not make the
    // control release a capture that is not its own.
    EXPECT_EQ(GetCapture(), host_->parent);
    EXPECT_EQ(cursor(), arrow);
    ASSERT_EQ(qortest::Xdotool("mouseup 1"), 0);
    // Host::proc does nothing with the button coming up, so the parent would keep the capture if
    // the test did not release it.
    ReleaseCapture();
}

TEST_F(ScreenTree, ScreenshotShowsImagesSelectionAndACollapsedBranch)
{
    // Work is opened and collapsed again so that it has once had children, which is what gives it
    // a box; Home serves as the contrast.
    open(find(t, "Work"));
    ASSERT_TRUE(find(t, "2024"));
    OLCOLLAPSENODE(t, find(t, "Work"));
    OLSETFOCUSNODE(t, find(t, "Home"));
    UpdateWindow(t);
    pump();
    std::string shot = qortest::Screenshot("outliner-tree");
    ASSERT_FALSE(shot.empty());
    // Has ImageMagick's convert print the colour of one pixel as text. The checks search that text
    // for the three channel values, so the notation around them does not matter.
    auto pixel = [&](POINT p) {
        std::string out;
        qortest::RunHost("convert " + qortest::ShellQuote(shot) + " -format '%[pixel:p{" + std::to_string(p.x) + "," +
                             std::to_string(p.y) + "}]' info:",
                         &out);
        return out;
    };
    // The selected row shows its selected image; the others their normal one.
    POINT home = label("Home", -20 - 4 + 10), sent = label("Sent", -20 - 4 + 10);
    EXPECT_NE(pixel(home).find("40,120,220"), std::string::npos) << pixel(home);
    EXPECT_NE(pixel(sent).find("240,200,40"), std::string::npos) << pixel(sent);
    // The collapsed branch keeps a box with a plus; Home never had children.
    POINT work = box("Work"), plain = box("Home");
    // Two pixels above the centre lies on the plus's upright stroke, so a minus sign would leave
    // this point blank.
    EXPECT_NE(pixel({work.x, work.y - 2}).find("0,0,0"), std::string::npos) << pixel({work.x, work.y - 2});
    EXPECT_EQ(pixel({plain.x, plain.y - 2}).find("0,0,0"), std::string::npos) << pixel({plain.x, plain.y - 2});
}

} // namespace
