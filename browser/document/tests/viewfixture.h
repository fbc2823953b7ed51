// What the view tests share: pages built through the real HTML stream, a
// view in a hidden frame of a given client size, fonts of one fixed-pitch
// face, and painting into a 24-bit DIB section.
#pragma once
#include "docfixture.h"
#include "layout.h"
#include "options.h"
#include "view.h"

#include <string>
#include <vector>

// What a paint left in a 24-bit picture.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const;
    // Pixels of `colour` inside `rect` (client coordinates), and their bounding box.
    int Count(COLORREF colour, const RECT& rect) const;
    RECT Bounds(COLORREF colour) const;
};

// The items of one line, for looking at.
struct LineView {
    long top;
    long bottom;
    std::vector<LineItem*> items;
};

class ViewTest : public DocumentTest {
public:
    void SetUp() override;
    void TearDown() override;

    // The page through the SGML parser, the HTML stream and the builder.
    CWinvindeDoc* Build(const std::string& html, LPCSTR address = "http://host.example/dir/page.html");
    // A view whose client area is width x height, showing `doc`, in a frame
    // of frameStyle (a hidden pop-up unless set) at the screen's top left.
    CWinvindeView* Show(CWinvindeDoc* doc, int width, int height);
    DWORD frameStyle = WS_POPUP;
    void Resize(int width, int height);
    // The frame and its view gone; the next Show makes new ones.
    void CloseView();
    // OnDraw into a memory DC as a paint would call it (white background).
    Canvas Paint();
    std::vector<LineView> Lines() const;
    // Items with text, in page order.
    std::vector<LineItem*> TextItems() const;
    LineItem* RunOf(const std::string& text) const;

    // Width and height of a character of the test face at Normal's size.
    int charWidth = 0;
    int charHeight = 0;
    CFrameWnd* frame = nullptr;
    CWinvindeView* view = nullptr;

private:
    BrowserOptions savedOptions_ = {};
};
