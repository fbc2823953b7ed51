// The two halves of ./qor bench compose.
#ifndef QOR_MAIL_COMPOSE_BENCH_H
#define QOR_MAIL_COMPOSE_BENCH_H

// A message with a 10 MB attachment sent from the compose window beside
// uuencode piped into smtplib; prints send_10mb_s, peer_send_10mb_s and
// send_vs_peer. False when either side failed.
bool ComposeSendFigures();
// An address file of 10,000 entries loaded into the address book beside
// Python reading and sorting it; prints addressbook_10k_ms,
// python_addressbook_ms and addressbook_vs_python.
bool ComposeAddressBookFigures();

#endif
