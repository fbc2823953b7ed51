// Links dropped on other programs. FileDrop_post hands a saved file to a
// window that accepts dropped files, in the block DragQueryFile and
// DragQueryPoint read (Win32's DROPFILES). FileDrop_fromFileManager finds
// the directory of the File Manager under a drop point through its windows:
// drive windows "WFS_Tree" with a tree pane "DirTree" and a directory pane
// "WFS_Dir", each holding its list box first, and the directory shown in
// the drive window's caption.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#define FILEMANAGER_FRAME_CLASS "WFS_Frame"

// Posts WM_DROPFILES with `file` at `screenPoint` to `target`; FALSE when
// the block could not be made or posted (it is then freed). The block is
// this process's memory: Wine does not carry it to another process (the
// receiver reads no names), so FileDrop_handOver posts only to its own.
BOOL FileDrop_post(POINT screenPoint, HWND target, LPCSTR file);

// The directory under `point` (client coordinates of `window`), drive and
// path without a closing '\' (a root is drive and '\'); empty when there
// is none. FALSE when it did not fit `size` (the buffer is then empty).
BOOL FileDrop_fromFileManager(HWND window, POINT point, LPSTR buffer, int size);

// The kind of the directory pane's entry under `point` by its icon's
// colours: 0 a directory, 1 the parent entry, 2 anything else.
int FileDrop_entryKind(HWND list, POINT point);

// What a drop needs of the view: the local name of the linked document
// (`n` counts up while the name is taken) and the save of the document to
// a path (TRUE when the file holds it).
struct FileDropSaver {
    std::function<std::string(LPCSTR url, int n)> localFile;
    std::function<BOOL(LPCSTR url, LPCSTR path)> save;
};

// Hands the saved `file` to the program of `target` dropped on at
// `screenPoint`: as a drag and drop of the file (CF_HDROP) to the drop
// target registered under the point, in any process; else, to a window of
// this process that accepts files, as WM_DROPFILES. TRUE when it was taken.
BOOL FileDrop_handOver(POINT screenPoint, HWND target, LPCSTR file);

// Saves the document of `url` where it was dropped: into the File
// Manager's directory under the point when `target` is its frame, else
// into the temporary directory and handed over to `target` (a file that
// was not taken is deleted). The path saved to, or empty when nothing was
// saved.
std::string FileDrop_link(LPCSTR url, HWND target, POINT screenPoint, const FileDropSaver& saver);
