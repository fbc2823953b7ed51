// The browser's small dialogs: the protocol layer's prompts, the FTP login,
// a general text entry, a plain notice, the Payment Required dialog, and the
// function that centres each of them; with the functions that fill the
// engine's dialog slots.
#pragma once
#include "afxwin.h"
#include "afxdlgs.h"

#include <cstdint>
#include <string>
#include <vector>

struct PaymentFields;

// Places `window` in the centre of `parent`'s window rectangle (of the full
// screen without a parent), pushed back onto the screen when it passes an edge.
void CenterDialog(HWND window, HWND parent);
// Where CenterDialog puts a window of that rectangle (for the tests).
RECT CenterDialog_place(const RECT& window, const RECT* parent, int screenWidth, int screenHeight);

// The help context the application's Help command opens while a dialog runs
// (0: the default).
void Dialog_setHelpContext(DWORD context);
DWORD Dialog_helpContext();

class CPromptDlg : public CDialog {
public:
    // Template 137 (plain) or 138 (hidden typing).
    CPromptDlg(UINT templateId, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_text;    // edit 148
    CString m_prompt;  // label 147
};

class CFtpLoginDlg : public CDialog {
public:
    explicit CFtpLoginDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_login;
    CString m_password;
};

class CTextEntryDlg : public CDialog {
public:
    // Without a caption string 61232 ("Text Entry Dialog") is the caption.
    CTextEntryDlg(CWnd* parent, LPCSTR caption, LPCSTR text, UINT templateId = 149, DWORD helpContext = 0);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();
    CString m_caption;
    CString m_text;
    DWORD m_helpContext;
    DECLARE_MESSAGE_MAP()
};

// Any template, shown centred.
class CNoticeDlg : public CDialog {
public:
    CNoticeDlg(UINT templateId, CWnd* parent);
    BOOL OnInitDialog() override;
};

class CPaymentDlg : public CDialog {
public:
    // The fields start as `fields` (from [Billing]); `cost` is shown as received.
    CPaymentDlg(CWnd* parent, LPCSTR cost, const PaymentFields& fields);
    ~CPaymentDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnMonthUpdate();
    void OnYearUpdate();

    CString m_cost, m_nameOnCard, m_company, m_address, m_city, m_state, m_postalCode, m_phone, m_eveningPhone,
        m_accountNumber, m_month, m_year, m_cardType, m_firstName, m_lastName;
    int m_country = -1;         // index in the country list
    CString m_countryCode;      // of the chosen country, after OK
    // The fields as the charge string takes them (after OK).
    PaymentFields Fields() const;

private:
    void CheckTwoDigits(BOOL month);
    void ReleaseCountries();
    // The code of pair `index` of resource 10001 ("" when there is none).
    CString CountryCode(int index) const;
    HGLOBAL m_countries = nullptr;
    const char* m_countryData = nullptr;
    DWORD m_countrySize = 0;
    BOOL m_checking = FALSE;
    DECLARE_MESSAGE_MAP()
};

// The pairs {code, name} of a country resource's bytes, in their order; the
// list ends at an empty text or at the end of the bytes.
struct CountryPair {
    std::string code, name;
};
std::vector<CountryPair> Countries_parse(const char* data, DWORD size);

// The engine's dialog slots.
// Prompt 137 or 138 with `message`: the text typed (a winmem string), null after Cancel.
char* Dialogs_prompt(int dialog, LPCSTR message, LPCSTR defaultText);
// The FTP Login dialog for `login`: the password typed (a winmem string), null after Cancel.
char* Dialogs_ftpLogin(LPCSTR login);
// The Payment Required dialog: 1 after OK with the fields checked.
int Dialogs_payment(LPCSTR cost, LPCSTR host, PaymentFields* fields);
