#!/usr/bin/env bash
# Runs one test on a private Xvfb display with a small window manager, so x11 tests can run in parallel.
set -u
if [ "${1:-}" != "--inner" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" --inner "$@"
fi
shift
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $rc
