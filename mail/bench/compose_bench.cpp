// ./qor bench compose: sending a large attachment and loading a large
// address book, each beside a peer doing the same.
#include "compose_bench.h"

int main()
{
    bool sent = ComposeSendFigures();
    bool loaded = ComposeAddressBookFigures();
    return sent && loaded ? 0 : 1;
}
