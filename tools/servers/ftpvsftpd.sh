#!/bin/sh
# Starts vsftpd for the tests: ftpvsftpd.sh DIR TOOLS
# DIR holds vsftpd.conf (written from its template) and gets the fixture tree
# in DIR/root. The named user qorftp (password "qorpass") is made when it is
# missing. vsftpd enters the tree as that user: when the user cannot reach
# DIR (a build tree under /root, say), the tree goes to a folder of its own
# under /tmp, DIR/root links to it, and the configuration names it.
set -e
dir=$1 tools=$2
mkdir -p "$dir/empty"
id -u qorftp >/dev/null 2>&1 || useradd -M -d /srv/ftp -s /usr/sbin/nologin qorftp
echo qorftp:qorpass | chpasswd
tree=$dir/root
if ! su -s /bin/sh qorftp -c "cd '$dir'" >/dev/null 2>&1; then
  tree=/tmp/qor-ftp-$(printf %s "$dir" | md5sum | cut -c1-10)
  [ -L "$dir/root" ] || rm -rf "$dir/root"
  ln -sfn "$tree" "$dir/root"
  sed -i "s#=$dir/root\$#=$tree#" "$dir/vsftpd.conf"
fi
/usr/bin/python3 "$tools/ftptree.py" "$tree"
chmod -R go+rX "$tree"
: > "$dir/vsftpd.log"
exec vsftpd "$dir/vsftpd.conf"
