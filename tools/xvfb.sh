#!/usr/bin/env bash
# An Xvfb of the test run, started and ended by its process id.
#   xvfb.sh start DIR    writes DIR/display and DIR/pid
#   xvfb.sh stop DIR
set -euo pipefail
cmd=$1 dir=$2
mkdir -p "$dir"
case $cmd in
  start)
    "$0" stop "$dir"
    # Xvfb outlives a killed run: it must not keep the caller's descriptors,
    # such as the test lock that flock holds open.
    for fd in /proc/$$/fd/*; do
      fd=${fd##*/}
      case $fd in 0|1|2) ;; *) eval "exec $fd<&-" 2>/dev/null || true ;; esac
    done
    for n in $(seq 90 140); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$dir/log" 2>&1 &
      echo $! > "$dir/pid"
      for _ in $(seq 100); do
        if [ -e "/tmp/.X11-unix/X$n" ]; then echo ":$n" > "$dir/display"; echo "Xvfb :$n ready"; exit 0; fi
        kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
        sleep 0.1
      done
      kill "$(cat "$dir/pid")" 2>/dev/null || true
    done
    echo "xvfb: could not start Xvfb" >&2; cat "$dir/log" >&2 || true; exit 1 ;;
  stop)
    if [ -f "$dir/pid" ]; then
      pid=$(cat "$dir/pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/pid" "$dir/display"
    fi ;;
  *) echo "usage: xvfb.sh start|stop DIR" >&2; exit 2 ;;
esac
