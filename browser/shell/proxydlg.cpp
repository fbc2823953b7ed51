/*
 * Shows the proxy settings for editing: the constructor reads them into the members, the data
 * exchange moves them to and from the controls, and OnOK applies them as one record. Cancelling
 * applies nothing.
 */
#include "proxydlg.h"
#include "dialogs.h"
#include "proxy.h"
#include "settingsres.h"

// The code below reaches the fields by the proxy module's ids, so a mismatch with the dialog's own
// must stop the build.
static_assert(IDD_PROXY_SERVERS_DLG == IDD_PROXY_SERVERS && IDC_PROXYDLG_HTTP == IDC_PROXY_HTTP &&
                  IDC_PROXYDLG_FTP == IDC_PROXY_FTP && IDC_PROXYDLG_WAIS == IDC_PROXY_WAIS &&
                  IDC_PROXYDLG_GOPHER == IDC_PROXY_GOPHER && IDC_PROXYDLG_EXCLUDE == IDC_PROXY_EXCLUDE,
              "the template's ids are the proxy module's");

BEGIN_MESSAGE_MAP(CProxyServersDlg, CDialog)
    ON_BN_CLICKED(IDC_PROXYDLG_HELP, OnHelp)
END_MESSAGE_MAP()

CProxyServersDlg::CProxyServersDlg(CWnd* parent) : CDialog(IDD_PROXY_SERVERS, parent)
{
    ProxyServerFields fields;
    ProxyServers_read(fields);
    m_ftp = fields.ftp.c_str();
    m_http = fields.http.c_str();
    m_wais = fields.wais.c_str();
    m_gopher = fields.gopher.c_str();
    m_exclude = fields.exclude.c_str();
}

void CProxyServersDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PROXY_FTP, m_ftp);
    DDX_Text(pDX, IDC_PROXY_HTTP, m_http);
    DDX_Text(pDX, IDC_PROXY_WAIS, m_wais);
    DDX_Text(pDX, IDC_PROXY_GOPHER, m_gopher);
    DDX_Text(pDX, IDC_PROXY_EXCLUDE, m_exclude);
}

BOOL CProxyServersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* http = GetDlgItem(IDC_PROXY_HTTP))
        http->SetFocus();
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    // FALSE tells Windows that the focus is already set; TRUE would let it move the focus to the
    // default control.
    return FALSE;
}

void CProxyServersDlg::OnOK()
{
    // When the exchange fails, the dialog stays open and nothing is applied.
    if (!UpdateData(TRUE))
        return;
    ProxyServerFields fields;
    fields.ftp = (LPCSTR)m_ftp;
    fields.http = (LPCSTR)m_http;
    fields.wais = (LPCSTR)m_wais;
    fields.gopher = (LPCSTR)m_gopher;
    fields.exclude = (LPCSTR)m_exclude;
    ProxyServers_apply(fields);
    EndDialog(IDOK);
}

void CProxyServersDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(PROXY_HELP_CONTEXT, HELP_CONTEXT);
}
