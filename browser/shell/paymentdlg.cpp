// The Payment Required dialog: the charge card and billing data of a 402
// reply's retry, checked by the payment exchange's own rules.
#include "dialogs.h"
#include "dialogres.h"
#include "funnel.h"
#include "payment.h"

#include <cstring>
#include <vector>

namespace {

// The exchange carries the card type as text, not as an index, so these very strings end up in the
// payment fields.
const char* const kCardTypes[] = {"VISA", "Mastercard", "American Express"};

// Copies by length, so the text is not cut at a null character inside it.
std::string text(const CString& s)
{
    return std::string((LPCSTR)s, (size_t)s.GetLength());
}

} // namespace

// Reads null-terminated strings in pairs, code then name, until an empty code or the end of the
// data. The strings "AA", "Alpha", "" give one pair; a code without a complete name after it is
// dropped, and null data gives an empty list.
std::vector<CountryPair> Countries_parse(const char* data, DWORD size)
{
    std::vector<CountryPair> pairs;
    DWORD at = 0;
    auto next = [&](std::string& out) {
        // The search is bounded by the bytes left, so a last string without its terminator ends
        // the parsing instead of being read past the end.
        const void* end = at < size ? std::memchr(data + at, '\0', size - at) : nullptr;
        if (!end)
            return false;
        out.assign(data + at, (const char*)end);
        at = (DWORD)((const char*)end - data) + 1;
        return true;
    };
    CountryPair pair;
    while (data && next(pair.code) && !pair.code.empty() && next(pair.name))
        pairs.push_back(pair);
    return pairs;
}

BEGIN_MESSAGE_MAP(CPaymentDlg, CDialog)
    ON_EN_UPDATE(IDC_PAY_MONTH, OnMonthUpdate)
    ON_EN_UPDATE(IDC_PAY_YEAR, OnYearUpdate)
END_MESSAGE_MAP()

CPaymentDlg::CPaymentDlg(CWnd* parent, LPCSTR cost, const PaymentFields& f)
    : CDialog(IDD_PAYMENT, parent), m_cost(cost ? cost : "")
{
    // The fields start from the caller's values, except the country, whose selection is made in
    // OnInitDialog.
    m_nameOnCard = f.nameOnCard.c_str();
    m_company = f.company.c_str();
    m_address = f.address.c_str();
    m_city = f.city.c_str();
    m_state = f.state.c_str();
    m_postalCode = f.postalCode.c_str();
    m_phone = f.phone.c_str();
    m_eveningPhone = f.eveningPhone.c_str();
    m_accountNumber = f.accountNumber.c_str();
    m_month = f.month.c_str();
    m_year = f.year.c_str();
    m_cardType = f.cardType.c_str();
    m_firstName = f.firstName.c_str();
    m_lastName = f.lastName.c_str();
}

CPaymentDlg::~CPaymentDlg()
{
    ReleaseCountries();
}

void CPaymentDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PAY_COST, m_cost);
    DDX_Text(pDX, IDC_PAY_NAME, m_nameOnCard);
    DDX_Text(pDX, IDC_PAY_COMPANY, m_company);
    DDX_Text(pDX, IDC_PAY_ADDRESS, m_address);
    DDX_Text(pDX, IDC_PAY_CITY, m_city);
    DDX_Text(pDX, IDC_PAY_STATE, m_state);
    // The country travels as a list index; CountryCode turns it into a code at OK.
    DDX_CBIndex(pDX, IDC_PAY_COUNTRY, m_country);
    DDX_Text(pDX, IDC_PAY_POSTAL, m_postalCode);
    DDX_Text(pDX, IDC_PAY_PHONE, m_phone);
    DDX_Text(pDX, IDC_PAY_EVENING, m_eveningPhone);
    DDX_Text(pDX, IDC_PAY_ACCOUNT, m_accountNumber);
    DDX_Text(pDX, IDC_PAY_MONTH, m_month);
    DDX_Text(pDX, IDC_PAY_YEAR, m_year);
    DDX_CBString(pDX, IDC_PAY_CARD_TYPE, m_cardType);
    DDX_Text(pDX, IDC_PAY_FIRST, m_firstName);
    DDX_Text(pDX, IDC_PAY_LAST, m_lastName);
}

BOOL CPaymentDlg::OnInitDialog()
{
    // Both lists must be filled before CDialog::OnInitDialog, whose data exchange selects entries
    // in them by m_country and m_cardType.
    HWND cards = ::GetDlgItem(m_hWnd, IDC_PAY_CARD_TYPE);
    for (const char* card : kCardTypes)
        ::SendMessageA(cards, CB_ADDSTRING, 0, (LPARAM)card);
    HWND countries = ::GetDlgItem(m_hWnd, IDC_PAY_COUNTRY);
    ::SendMessageA(countries, CB_RESETCONTENT, 0, 0);
    HINSTANCE module = AfxGetResourceHandle();
    if (HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_COUNTRIES), (LPCSTR)RT_RCDATA)) {
        m_countries = ::LoadResource(module, found);
        // The pointer and size are kept because CountryCode parses the same data again at OK. If
        // the resource can't be found or loaded, the size is 0 and the list stays empty.
        m_countryData = m_countries ? (const char*)::LockResource(m_countries) : nullptr;
        m_countrySize = m_countryData ? ::SizeofResource(module, found) : 0;
    }
    // The list keeps the resource's order, so an index is a pair's index.
    for (const CountryPair& pair : Countries_parse(m_countryData, m_countrySize))
        ::SendMessageA(countries, CB_ADDSTRING, 0, (LPARAM)pair.name.c_str());
    const int count = (int)::SendMessageA(countries, CB_GETCOUNT, 0, 0);
    // The preset is used just when the list reaches that far; otherwise -1 leaves nothing
    // selected.
    m_country = count > PAYMENT_US_COUNTRY ? PAYMENT_US_COUNTRY : -1;
    // Filling the month and year controls sends update notifications; the flag keeps
    // CheckTwoDigits from answering them.
    m_checking = TRUE;
    CDialog::OnInitDialog();
    m_checking = FALSE;
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    return TRUE;
}

CString CPaymentDlg::CountryCode(int index) const
{
    std::vector<CountryPair> pairs = Countries_parse(m_countryData, m_countrySize);
    // An index of -1, for no selection, or one past the end gives an empty code.
    return index >= 0 && index < (int)pairs.size() ? CString(pairs[(size_t)index].code.c_str()) : CString();
}

void CPaymentDlg::CheckTwoDigits(BOOL month)
{
    // The repair below writes the controls again, which comes back here.
    if (m_checking)
        return;
    m_checking = TRUE;
    // Reading every control first means that the write-back below puts the other fields back as
    // the user left them.
    UpdateData(TRUE);
    CString& checked = month ? m_month : m_year;
    std::string value = text(checked);
    std::string boxes = Payment_checkTwoDigits(value);
    // Each line of `boxes` becomes a message box of its own: "A\nB" shows "A", then "B". A newline
    // at the very end adds no empty box.
    for (size_t at = 0; at < boxes.size();) {
        size_t end = boxes.find('\n', at);
        if (end == std::string::npos)
            end = boxes.size();
        Funnel_MessageBox(m_hWnd, boxes.substr(at, end - at).c_str(), AfxGetAppName(), MB_OK);
        at = end + 1;
    }
    if (!boxes.empty()) {
        checked = value.c_str();
        UpdateData(FALSE);
    }
    // Two characters complete the month, so the focus moves on; the year has no such step. The
    // length is taken after any repair.
    if (month && m_month.GetLength() == 2)
        NextDlgCtrl();
    m_checking = FALSE;
}

void CPaymentDlg::OnMonthUpdate()
{
    CheckTwoDigits(TRUE);
}

void CPaymentDlg::OnYearUpdate()
{
    CheckTwoDigits(FALSE);
}

// The country code is filled in by OnOK, so the result is complete just after the dialog ended
// with IDOK.
PaymentFields CPaymentDlg::Fields() const
{
    PaymentFields f;
    f.nameOnCard = text(m_nameOnCard);
    f.company = text(m_company);
    f.address = text(m_address);
    f.city = text(m_city);
    f.state = text(m_state);
    f.countryCode = text(m_countryCode);
    f.postalCode = text(m_postalCode);
    f.phone = text(m_phone);
    f.eveningPhone = text(m_eveningPhone);
    f.cardType = text(m_cardType);
    f.accountNumber = text(m_accountNumber);
    f.month = text(m_month);
    f.year = text(m_year);
    f.firstName = text(m_firstName);
    f.lastName = text(m_lastName);
    return f;
}

void CPaymentDlg::OnOK()
{
    m_checking = TRUE;
    UpdateData(TRUE);
    m_checking = FALSE;
    // The code must be looked up before Fields() is called, for the check sees it there, and
    // before ReleaseCountries drops the data.
    m_countryCode = CountryCode(m_country);
    std::string refused = Payment_checkFields(Fields());
    if (!refused.empty()) {
        // The dialog stays open and the country data is kept, so the next OK can look the code up
        // again.
        m_countryCode.Empty();
        Funnel_MessageBox(m_hWnd, refused.c_str(), "QOR Charge", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ReleaseCountries();
    EndDialog(IDOK);
}

void CPaymentDlg::OnCancel()
{
    ReleaseCountries();
    CDialog::OnCancel();
}

void CPaymentDlg::ReleaseCountries()
{
    // Win32 resources need no unlocking; the handle is only forgotten.
    m_countryData = nullptr;
    m_countrySize = 0;
    m_countries = nullptr;
}

// Returns 1 and replaces `*fields` just when the dialog ended with IDOK. Null `fields`, a cancel
// or a dialog that could not be shown gives 0 and leaves the caller's data as it was.
int Dialogs_payment(LPCSTR cost, LPCSTR, PaymentFields* fields)
{
    if (!fields)
        return 0;
    CPaymentDlg dlg(AfxGetMainWnd(), cost, *fields);
    if (dlg.DoModal() != IDOK)
        return 0;
    *fields = dlg.Fields();
    return 1;
}
