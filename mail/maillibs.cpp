/*
 * Holds one process-wide table of library function pointers, filled during static initialisation,
 * which callers read through a const reference and a test can swap whole.
 */
#include "maillibs.h"

namespace {

MailLibs Own()
{
    MailLibs libs;
    MailLibs_fill(&libs);
    return libs;
}

MailLibs g_libs = Own();

} // namespace

void MailLibs_fill(MailLibs* libs)
{
    libs->Login = LOGIN;
    libs->Logoff = LOGOFF;
    libs->ListMail = LISTMAIL;
    libs->ReadMail = READMAIL;
    libs->ReadMailHeader = READMAILHEADER;
    libs->SaveMail = SAVEMAIL;
    libs->DeleteMail = DELETEMAIL;
    libs->SendMail = SENDMAIL;
    libs->SendMailFromFile = SENDMAILFROMFILE;
    libs->MonitorMail = MONITORMAIL;
    libs->Pop3ErrorMessage = POP3_ERROR_MESSAGE;
    libs->SmtpRelaySendMail = SMTP_RELAYSENDMAIL;
    libs->SmtpSendMailFromFile = SMTP_SENDMAILFROMFILE;
    libs->SmtpErrorMessage = SMTP_ERROR_MESSAGE;
}

void MailLibs_set(const MailLibs* libs)
{
    // The table is copied, so the caller's struct may go away; references from Libs() stay valid.
    g_libs = libs ? *libs : Own();
}

const MailLibs& Libs()
{
    return g_libs;
}
