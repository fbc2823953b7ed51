// The least of the mailbox window's list helpers that the message commands
// call, until the mailbox window itself provides them.
#include "maillist.h"

// Looks the list up afresh on each call; the result is null while no mailbox window exists, and
// the row helpers below test for that.
HWND MailListWindow()
{
    return g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_LIST) : nullptr;
}

// The row's item data is the MailListItem pointer itself; a null list and a row out of range both
// end as LB_ERR and give null.
MailListItem* MailListGetItem(HWND list, int row)
{
    LRESULT data = list ? SendMessageA(list, LB_GETITEMDATA, row, 0) : LB_ERR;
    return data == LB_ERR ? nullptr : (MailListItem*)data;
}

int MailListSelection(HWND list, int* rows, int max)
{
    // LB_ERR is -1, so a failed query becomes 0 and callers can loop over the count.
    int n = list ? (int)SendMessageA(list, LB_GETSELITEMS, max, (LPARAM)rows) : 0;
    return n < 0 ? 0 : n;
}

void MailListRemoveRow(HWND list, int row)
{
    if (list)
        SendMessageA(list, LB_DELETESTRING, row, 0);
}

void MailListRepaintIcon(HWND list, int row)
{
    RECT r;
    if (list && SendMessageA(list, LB_GETITEMRECT, row, (LPARAM)&r) != LB_ERR) {
        // 20 pixels is where MailDrawListItem starts the row's text, so the text is not repainted.
        r.right = r.left + 20;
        InvalidateRect(list, &r, TRUE);
    }
}

void MailShowRowCount(HWND list)
{
    int n = list ? (int)SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    if (HWND field = MailSetStatusText(2, nullptr))
        SetWindowTextA(field, MailFormat(IDS_MESSAGECOUNT, n).c_str());
}

int MailSelectFolder(HWND, OLNODE*, const char*, int)
{
    return 0;
}

int MailFindDialog(HWND, char*)
{
    return 0;
}

void MailSortList(HWND, HWND, int)
{
}
