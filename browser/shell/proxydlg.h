// The Proxy Servers dialog: the proxies for FTP, HTTP, WAIS and Gopher
// and the domains fetched directly, taken into the proxy table at OK.
#pragma once
#include "afxwin.h"

class CProxyServersDlg : public CDialog {
public:
    explicit CProxyServersDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();

    CString m_ftp, m_http, m_wais, m_gopher, m_exclude;

private:
    DECLARE_MESSAGE_MAP()
};
