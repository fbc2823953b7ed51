// The compose window: one modeless dialog for an e-mail (mail mode) or a
// news article (news mode). It knows no protocol: its maker gives it the
// sender function that Send hands the fields to.
#pragma once
#include "afxwin.h"
#include "afxctl.h"
#include "smtp.h"

#include <cstdint>

enum { COMPOSE_MAIL = 0, COMPOSE_NEWS = 1 };
enum { COMPOSE_FILE_LIMIT = 1 << 20 };  // bytes of a dropped file put in the body

class CComposeDlg : public CDialog {
public:
    CComposeDlg(CWnd* parent, int mode);

    void SetSubject(LPCSTR text) { m_subject = text ? text : ""; }
    void SetRecipient(LPCSTR text) { m_recipient = text ? text : ""; }
    void SetCopyTo(LPCSTR text) { m_copyTo = text ? text : ""; }
    void SetBody(LPCSTR text) { m_body = text ? text : ""; }
    void SetReferences(LPCSTR text) { m_references = text ? text : ""; }
    void SetSender(ComposeSender sender) { m_sender = sender; }
    // The window made, laid out and shown; the object deletes itself when
    // the window ends (also when it could not be made).
    BOOL CreateWindowed();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Send: the fields go to the sender function. A result of 0 closes the
    // window; a failure or a positive result leaves it open.
    void OnSend();
    void OnOK() override { OnSend(); }
    void OnCancel() override;
    void OnDropFiles(HDROP drop);
    void OnSize(UINT type, int cx, int cy);
    void PostNcDestroy() override;
    // The controls placed for a client area of cx by cy.
    void Layout(int cx, int cy);
    // The body set from the file's text (up to its first NUL); on failure a
    // box says so and the body stays.
    BOOL LoadBodyFile(LPCSTR path);

    CString m_from, m_recipient, m_subject, m_copyTo, m_body, m_references;
    CString m_recipientLabel, m_copyToLabel;
    CComboBox m_contentType;
    CWnd* m_parent;
    int m_mode;
    BOOL m_sending = FALSE;
    ComposeSender m_sender = nullptr;

private:
    BOOL m_ended = FALSE;  // the window ended while the sender ran
    DECLARE_MESSAGE_MAP()
};

// The engine's compose slots.
void* Compose_new(int mode);
void Compose_SetBody(void* window, LPCSTR text);
void Compose_SetSender(void* window, ComposeSender sender);
void Compose_SetRecipient(void* window, LPCSTR text);
void Compose_CreateWindowed(void* window);
// A mail-mode window to `recipient` with this sender, created and shown.
void Compose_openMail(ComposeSender sender, LPCSTR recipient);
