#!/usr/bin/env bash
# Sets up, builds the client and starts it. Without DORZAN_SERVER in the environment the client is
# built against the loopback stand-in of the service, which is started beside it on fixed ports
# with a private data folder holding a demo account key.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build-run}
PEER_PORT=${DORZAN_PEER_PORT:-47700}
RPC_PORT=${DORZAN_PEER_RPC_PORT:-47701}

if [ -n "${DORZAN_SERVER:-}" ]; then
  use_peer=0
  server=$DORZAN_SERVER
  supa_url=${DORZAN_SUPA_URL:-}
  supa_key=${DORZAN_SUPA_KEY:-}
else
  use_peer=1
  server=ws://127.0.0.1:$PEER_PORT
  supa_url=http://127.0.0.1:$RPC_PORT
  supa_key=sb_publishable_loopbackstandin0000000_00000000
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORZAN_BENCH=OFF \
  "-DDORZAN_SERVER=$server" "-DDORZAN_SUPA_URL=$supa_url" "-DDORZAN_SUPA_KEY=$supa_key" >/dev/null
targets=(dorzan)
[ "$use_peer" = 1 ] && targets+=(dorzan_peer_main)
# DORZAN_DEMO_GAME=1: a stand-in game window beside the client, for the screen-reading workers.
[ "${DORZAN_DEMO_GAME:-0}" = 1 ] && targets+=(dorzan_demo_game)
cmake --build "$BUILD" -j "${JOBS:-4}" --target "${targets[@]}"

peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ "$use_peer" = 1 ]; then
  # A data folder of its own, with the stand-in's demo account key.
  export XDG_DATA_HOME="$PWD/$BUILD/data"
  data="$XDG_DATA_HOME/도르잔"
  mkdir -p "$data"
  # DORZAN_FRESH=1 starts without a key: the first-run choice and sign-up.
  if [ "${DORZAN_FRESH:-0}" = 1 ]; then
    rm -f "$data/계정키.json"
  elif [ ! -f "$data/계정키.json" ]; then
    (umask 077; printf '{"code":"demo-key","fp":"","when":0}' >"$data/계정키.json")
  fi
  "$BUILD/bin/dorzan_peer" "$PEER_PORT" "$RPC_PORT" &
  peer_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$PEER_PORT") 2>/dev/null && break
    sleep 0.1
  done
fi

client=("$BUILD/bin/dorzan")
if [ "${DORZAN_DEMO_GAME:-0}" = 1 ]; then
  # The game first, then the client; the game ends with the client.
  client=(bash -c '"$1" & game=$!; trap "kill $game 2>/dev/null" EXIT; "$2"' _ "$BUILD/bin/dorzan_demo_game"
    "$BUILD/bin/dorzan")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${client[@]}"
else
  "${client[@]}"
fi
