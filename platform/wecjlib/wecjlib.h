// WECJLIB.DLL: JPEG pictures in global memory decoded to a packed 8-bit
// device-independent bitmap with its colour table.
#pragma once
#include <windows.h>

// Callback kinds and codes.
#define ECJ_SIZE    0   // value1 = width, value2 = height
#define ECJ_STATUS  1   // code 0 decoding, 1 creating histogram, 2 mapping colours
#define ECJ_ERROR   2   // codes below; the decode ends
#define ECJ_ERR_NOTJPEG      1
#define ECJ_ERR_OPEN         2
#define ECJ_ERR_EOF          3
#define ECJ_ERR_MEMORY       4
#define ECJ_ERR_FORMAT       5
#define ECJ_ERR_COMPONENT    6
#define ECJ_ERR_MARKER       7
#define ECJ_ERR_RST          8
#define ECJ_ERR_PRECISION    9
#define ECJ_ERR_ABORT        10

// A callback that returns non-zero for a size or status report stops the
// decode (reported as ECJ_ERR_ABORT).
typedef int(CALLBACK* ECJCALLBACK)(int kind, int code, long value1, long value2);

#ifdef __cplusplus
extern "C" {
#endif
// The packed bitmap (BITMAPINFOHEADER, 256 RGBQUADs, bottom-up rows) in a new
// movable global block, or 0. The three reserved arguments are 0.
HGLOBAL WINAPI ECJ_DECODEMEM(HGLOBAL data, DWORD length, int reserved1, int reserved2, int reserved3,
                             ECJCALLBACK callback);
#ifdef __cplusplus
}
#endif
typedef HGLOBAL(WINAPI* ECJ_DECODEMEMPROC)(HGLOBAL, DWORD, int, int, int, ECJCALLBACK);
