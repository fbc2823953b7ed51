// The MIME header parser: the stream that reads the header of a reply,
// takes the content type, length, Location and challenges from it, and
// passes the body on to the chain built for its type.
#pragma once
#include "format.h"

#include <string>

struct Anchor;

// Every character a parser saw before the body (shown for a HEAD request).
extern std::string mimeHeaderText;

// The payment a 402 reply asked for, until the next request is written
// (winmem strings, null when none is pending).
extern char* pendingPaymentMethod;
extern char* pendingPaymentCost;
void Payment_releasePending();

Stream* MIMEParser_new(Presentation* presentation, Anchor* anchor, Stream* sink);
