// Stand-in until the compose window exists: opens an empty child titled as
// the real one would be, so the frame's commands have their window.
#include "compose.h"

#include "mailapp.h"
#include "mailstate.h"

HWND MailOpenCompose(HWND, int titleId, int, MAILMSG*)
{
    return MailCreateChild(MailString(titleId), MAIL_COMPOSE_CLASS);
}
