// The entries of POP3.DLL and SMTP.DLL the mail client calls, in one
// table: the program fills it from the libraries once, and a test replaces
// only the entries it must fake.
#pragma once
#include "mailapi.h"

struct MailLibs {
    decltype(&LOGIN) Login;
    decltype(&LOGOFF) Logoff;
    decltype(&LISTMAIL) ListMail;
    decltype(&READMAIL) ReadMail;
    decltype(&READMAILHEADER) ReadMailHeader;
    decltype(&SAVEMAIL) SaveMail;
    decltype(&DELETEMAIL) DeleteMail;
    decltype(&SENDMAIL) SendMail;
    decltype(&SENDMAILFROMFILE) SendMailFromFile;
    decltype(&MONITORMAIL) MonitorMail;
    decltype(&POP3_ERROR_MESSAGE) Pop3ErrorMessage;
    decltype(&SMTP_RELAYSENDMAIL) SmtpRelaySendMail;
    decltype(&SMTP_SENDMAILFROMFILE) SmtpSendMailFromFile;
    decltype(&SMTP_ERROR_MESSAGE) SmtpErrorMessage;
};

// The libraries' own entries.
void MailLibs_fill(MailLibs* libs);
void MailLibs_set(const MailLibs* libs);  // null: the libraries' own entries
const MailLibs& Libs();
