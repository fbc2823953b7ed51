// The folder commands of the frame and of folder drops in the tree.
#pragma once
#include "transfer.h"

// 1 when the folder `moved` may go under the folder file `targetFolder`;
// otherwise the reason is shown (none when the target is the folder itself).
int FolderCheckMove(HWND owner, OLNODE* moved, const char* targetFolder);
// Moves the folder of `moved` (null: the tree's focused node) under
// `target` (a drop); 1 when it moved. Shows its own refusals.
int FolderMoveCommand(HINSTANCE instance, HWND owner, OLNODE* moved, OLNODE* target);
// Deletes the focused folder, its sub-folders and all their files after the
// user's OK; 1 when it was deleted.
int FolderDeleteCommand(HINSTANCE instance, HWND owner);
