// Printing the page on display: the margins of the settings file, the
// arithmetic that scales the laid-out page to the paper and breaks it into
// pages, the default printer, and the Print Margins dialog. The view's own
// print overrides are in print.cpp.
#pragma once
#include "afxwin.h"
#include "layout.h"

#include <vector>

// [Print Margins] Left, Right, Top, Bottom: inches, each a number followed
// by an inch mark ("1.0\""); only the leading number counts, and it is
// held to 0 to 100.
struct PrintMargins {
    double left;
    double right;
    double top;
    double bottom;
};
extern const char kPrintMarginsSection[];   // "Print Margins"
extern const char kNoMargin[];              // "0.0\"", the default
double PrintMargin_parse(LPCSTR text);
PrintMargins PrintMargins_read();

// One page of a job, from the printer's printable area and the margins.
struct PrintGeometry {
    long pageWidth;         // the printable area of the paper, hundredths of an inch
    long pageHeight;
    long left;              // the margins, hundredths of an inch (fraction dropped)
    long right;
    long top;
    long bottom;
    long printableWidth;    // between the margins
    long printableHeight;
    double scale;           // F: printer units per screen pixel
    long screenPageHeight;  // what one page holds, in screen pixels
};
enum PrintFit {
    PRINT_FITS,
    PRINT_MARGINS_DO_NOT_FIT,   // nothing would be left between the margins
    PRINT_NOTHING_TO_PRINT,     // the page has no width
};
// From the printer's HORZRES, VERTRES, LOGPIXELSX and LOGPIXELSY and the
// width of the laid-out page.
PrintFit PrintGeometry_compute(long horzRes, long vertRes, long dpiX, long dpiY, const PrintMargins& margins,
                               long viewWidth, PrintGeometry* out);
// The same from a printer's (or a metafile's) device context.
PrintFit PrintGeometry_fromDC(CDC* dc, const PrintMargins& margins, long viewWidth, PrintGeometry* out);

// Where each page starts: its first line and the page's top in the page's
// own coordinates. A line goes to the next page when it would reach the
// page's height; a page always holds at least one line, so a line taller
// than a page is printed whole on a page of its own.
struct PrintPageStart {
    const LineNode* first;
    long top;
};
std::vector<PrintPageStart> PrintPages_split(const LineNode* list, long screenPageHeight);

// Whether a default printer exists (the print dialog's PD_RETURNDEFAULT,
// no dialog shown).
BOOL Printer_hasDefault();

// The Print Margins dialog (template 229): the four margins as text, read
// from the settings when it is made and written back by OK only.
class CPrintMarginsDlg : public CDialog {
public:
    explicit CPrintMarginsDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString Bottom;
    CString Left;
    CString Right;
    CString Top;
};
