// Resource ids of the document engine's own resources (document.rc).
#pragma once

#define IDS_COMMENT_NOT_ENDED 41
// Titles of form buttons without a VALUE.
#define IDS_FORM_SUBMIT 14
#define IDS_FORM_RESET 15
// Loads refused by the view.
#define IDS_ALREADY_LOADING 10
#define IDS_EXIT_PREVIEW 42
// A lookahead on an address that is not HTTP.
#define IDS_NO_LOOKAHEAD 61231

// Placeholders of pictures: a fetch that failed, a picture not loaded yet.
#define IDB_BROKEN_PICTURE 111
#define IDB_PENDING_PICTURE 112
// Bullets of list levels 1, 2 and 3.
#define IDI_BULLET1 142
#define IDI_BULLET2 145
#define IDI_BULLET3 147

// Cursors: over a link; dragging a link where it can be dropped, and where not.
#define IDC_ANCHOR_HAND 112
#define IDC_DRAG_DROP 225
#define IDC_DRAG_NO_DROP 226
