#!/usr/bin/env bash
# Runs one test on a private Xvfb display with a small window manager, so x11 tests can run in parallel.
# Xvfb picks the free display itself (-displayfd): tests started together never race for one number.
set -u
dir=$(mktemp -d)
xvfb= wm=
cleanup() {
  [ -n "$wm" ] && kill $wm 2>/dev/null
  [ -n "$xvfb" ] && kill $xvfb 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# XVFB_EXTRA: more server options for a row (for example "-extension MIT-SHM" to refuse it).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp ${XVFB_EXTRA:-} 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
for _ in $(seq 300); do
  [ -s "$dir/display" ] && break
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
unset XAUTHORITY
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$@"
