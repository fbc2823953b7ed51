#pragma once
// JPEG decoder errors (61265 + code) and progress (61276 + code).
#define IDS_JPEG_ERROR_BASE  61265
#define IDS_JPEG_STATUS_BASE 61276
