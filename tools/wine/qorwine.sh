#!/usr/bin/env bash
# Wine prefixes of the build tree, never the user's own.
#
#   qorwine.sh template DIR              boot DIR/template once (kept)
#   qorwine.sh start KIND DIR [HOLDER [PRINTER]]
#                                        fresh DIR/KIND from the template, persistent wineserver;
#                                        HOLDER (qorhold.exe) keeps the system processes up,
#                                        PRINTER (qorprinter.exe) gives the prefix its printer
#   qorwine.sh stop KIND DIR             end that wineserver
#   qorwine.sh run KIND DIR EXE [ARGS]   run EXE in DIR/KIND
#
# KIND is "null" (Wine's null graphics driver: windows without a display),
# "bare" (the same, and never a printer), "x11" (the X11 driver on the Xvfb
# of DIR/xvfb) or "desktop" (the X11 driver on the user's own display; kept
# between runs).
set -euo pipefail

WINE=${QOR_WINE:-}
if [ -z "$WINE" ]; then
  for w in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then WINE=$w; break; fi
  done
fi
[ -n "$WINE" ] || { echo "qorwine: wine is not installed (run ./qor setup)" >&2; exit 1; }
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Process ids of the wineservers of prefix $1, however often its folder was
# made again: their environment names it.
servers_of() {
  local p=$1 pid
  for pid in $(pgrep -x wineserver64 2>/dev/null; pgrep -x wineserver 2>/dev/null); do
    { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$p" && echo "$pid"
  done
  return 0
}

running() {
  [ -d "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

# Ends the servers of prefix $1 and waits until they are gone: an ending
# server still writes the prefix's registry, and a prefix deleted or copied
# meanwhile is left without a kernel32.dll that loads.
end_server() {
  local p=$1 pids pid i
  pids=$(servers_of "$p")
  WINEPREFIX="$p" "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX="$p" "$WINESERVER" -w >/dev/null 2>&1 || true
  for pid in $pids; do
    running "$pid" && kill -TERM "$pid" 2>/dev/null
    for i in $(seq 1 600); do running "$pid" || break; sleep 0.05; done
    if running "$pid"; then echo "qorwine: the server $pid of $p does not end" >&2; return 1; fi
  done
  return 0
}

template() {
  local dir=$1 t=$1/template
  mkdir -p "$dir"
  exec 9>"$dir/.template.lock"
  flock 9
  if [ ! -f "$t/.booted" ]; then
    end_server "$t"
    end_server "$t.new"
    rm -rf "$t" "$t.new"
    mkdir -p "$t.new"
    (unset DISPLAY; WINEPREFIX="$t.new" "$WINE" wineboot -i >/dev/null 2>&1 || true
     WINEPREFIX="$t.new" "$WINESERVER" -w)
    end_server "$t.new"
    [ -f "$t.new/system.reg" ] || { echo "qorwine: wineboot failed in $t.new" >&2; exit 1; }
    mkdir -p "$t.new/drive_c/windows/Fonts"
    for f in /usr/share/wine/fonts/* /usr/share/fonts/truetype/liberation/*.ttf; do
      [ -e "$f" ] && ln -sf "$f" "$t.new/drive_c/windows/Fonts/"
    done
    touch "$t.new/.booted"
    mv "$t.new" "$t"
  fi
  exec 9>&-
}

# Settings a prefix of this kind needs, appended to its user.reg before its server starts.
user_settings() {
  local kind=$1 graphics=x11
  [ "$kind" = null ] || [ "$kind" = bare ] && graphics=null
  cat <<REG

[Software\\\\Wine\\\\Drivers] 1700000000
"Audio"=""
"Graphics"="$graphics"

[Software\\\\Wine\\\\WineDbg] 1700000000
"ShowCrashDialog"=dword:00000000

[Software\\\\Wine\\\\X11 Driver] 1700000000
"Managed"="N"
"Decorated"="N"
REG
}

# Descriptors inherited from the caller, such as the test lock that flock
# holds open: the servers and system processes started here outlive a killed
# run and would keep the lock taken.
close_inherited() {
  local fd
  for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    case $fd in
      0|1|2) ;;
      *) eval "exec $fd<&-" 2>/dev/null || true ;;
    esac
  done
}

start() {
  local kind=$1 dir=$2 p=$2/$1
  close_inherited
  template "$dir"
  end_server "$p"
  rm -rf "$p"
  cp -a "$dir/template" "$p"
  user_settings "$kind" >> "$p/user.reg"
  # CTest waits on inherited pipes: the server keeps none.
  WINEPREFIX="$p" setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1
  local holder=${3:-} printer=${4:-}
  if [ -n "$holder" ]; then
    (export WINEPREFIX="$p"
     [ "$kind" = x11 ] && export DISPLAY=$(cat "$dir/xvfb/display")
     [ "$kind" = x11 ] || unset DISPLAY
     setsid "$WINE" "$holder" </dev/null >/dev/null 2>&1 &)
    # Returns once the system processes and the desktop are up.
    (export WINEPREFIX="$p"
     [ "$kind" = x11 ] && export DISPLAY=$(cat "$dir/xvfb/display")
     [ "$kind" = x11 ] || unset DISPLAY
     "$WINE" "$holder" once </dev/null >/dev/null 2>&1)
  fi
  # A fresh prefix has no printer: the PostScript one, printing to files.
  if [ -n "$printer" ] && [ "$kind" != bare ]; then
    (export WINEPREFIX="$p"; unset DISPLAY
     "$WINE" "$printer" </dev/null >/dev/null) || { echo "qorwine: no printer in $p" >&2; exit 1; }
  fi
  echo "wine prefix $p ready"
}

stop() {
  end_server "$2/$1"
}

run() {
  local kind=$1 dir=$2; shift 2
  local p=$dir/$kind
  [ -d "$p" ] || { echo "qorwine: prefix $p does not exist (start it first)" >&2; exit 1; }
  export WINEPREFIX=$p
  case $kind in
    null|bare) unset DISPLAY ;;
    x11) export DISPLAY=$(cat "$dir/xvfb/display") ;;
  esac
  exec "$WINE" "$@"
}

cmd=${1:-}; shift || true
case $cmd in
  template) template "$@" ;;
  start) start "$@" ;;
  stop) stop "$@" ;;
  run) run "$@" ;;
  *) echo "usage: qorwine.sh template|start|stop|run ..." >&2; exit 2 ;;
esac
