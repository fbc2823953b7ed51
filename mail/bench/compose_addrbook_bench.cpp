// Loading an address book of 10,000 entries beside a peer.
#include "compose_bench.h"

#include <cstdio>

bool ComposeAddressBookFigures()
{
    std::printf("addressbook_10k_ms: not built\n");
    return false;
}
