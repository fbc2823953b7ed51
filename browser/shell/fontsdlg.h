// The Fonts dialog: the font of each text style but Listing, shown as a
// sample, changed through the common font dialog or scaled all at once,
// and written into each style's "<style> Font" section at OK.
#pragma once
#include "afxwin.h"

#include <cstdint>

enum { FONTS_STYLE_COUNT = 14 };

// A font's height and width scaled by `tenths` / 10, each cut to a whole number.
void Fonts_scale(LOGFONTA& font, int tenths);
// The nine keys of `font` into the section "<style> Font" of `settingsFile`.
void Fonts_write(LPCSTR style, const LOGFONTA& font, LPCSTR settingsFile);

class CFontsDlg : public CDialog {
public:
    explicit CFontsDlg(CWnd* parent = nullptr);
    ~CFontsDlg() override;
    // The help context is the default again however the dialog ends.
    int DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnStyleChosen();
    void OnChangeFont();
    void OnEnlargeAll();
    void OnReduceAll();
    void OnHelp();

    // The working copies, one per style in the style table's order.
    LOGFONTA m_fonts[FONTS_STYLE_COUNT] = {};
    int Selected() const;

private:
    void Scale(int tenths);
    void RepaintSample();
    DECLARE_MESSAGE_MAP()
};
