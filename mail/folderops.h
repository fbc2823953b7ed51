// The folder commands of the frame and of folder drops in the tree, moving
// and copying the selected messages, and the three folder dialogs.
#pragma once
#include "transfer.h"

#include <string>

// 1 when the folder `moved` may go under the folder file `targetFolder`;
// otherwise the reason is shown (none when the target is the folder itself).
int FolderCheckMove(HWND owner, OLNODE* moved, const char* targetFolder);
// Asks for a new folder's place and name (DIALOG_CR_FLDR) and makes it; 1.
int FolderCreateCommand(HINSTANCE instance, HWND owner);
// Moves the folder of `moved` (null: the tree's focused node) under
// `target` (a drop) or, without one, under the folder the user chooses;
// 1 when it moved. Shows its own refusals and failures.
int FolderMoveCommand(HINSTANCE instance, HWND owner, OLNODE* moved, OLNODE* target);
// Deletes the focused folder, its sub-folders and all their files after the
// user's OK; 1 when it was deleted.
int FolderDeleteCommand(HINSTANCE instance, HWND owner);
// The folder chooser (DIALOG_MV_MSG) for moving or copying messages: 1 and
// the folder file (13) and display name (33), or 0 when cancelled.
int FolderChooseTarget(int move, char* folderFile, char* displayName);
// Moves or copies the selected rows of the mailbox window's list to the
// folder (none: the user chooses); only while the mailbox window is active.
int MailMoveCopyMessages(HWND owner, const char* targetFolder, const char* targetName, int move);
// Commands 1003, 1004 and 1101 to 1103 of the frame; false for any other.
bool MailFolderCommand(HWND frame, UINT command);

// The dialog procedures. ChooseFolderDlgProc's lParam is 1, 2 (moving
// messages) or 3 (copying them); MoveFolderDlgProc's the moved folder file.
// They end with a movable block of tab-separated texts, or 0.
INT_PTR CALLBACK CreateFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChooseFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MoveFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog's block split at its tabs into `count` parts (the last takes the
// rest) and freed; the number of parts found, 0 without a block.
int FolderSplitResult(HGLOBAL block, std::string* parts, int count);
