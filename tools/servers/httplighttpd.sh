#!/bin/sh
# Starts lighttpd for the tests and the benchmark: httplighttpd.sh DIR TOOLS [BIG]
# DIR holds lighttpd.conf (written from http-lighttpd.conf) and gets the two
# sites in DIR/www; with BIG, the default site also serves big.bin of BIG bytes.
set -e
dir=$1 tools=$2 big=${3:-0}
/usr/bin/python3 "$tools/httpsites.py" "$dir/www" --big "$big"
exec lighttpd -D -f "$dir/lighttpd.conf"
