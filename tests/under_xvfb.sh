#!/usr/bin/env bash
# Runs a test program on a private Xvfb of a small screen (1024×768), the way
# a clerk's program meets a real X server: window placement, focus and
# painting through xcb rather than the offscreen platform.
# usage: under_xvfb.sh PROGRAM [ARGS...]
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/common.sh installs it)"
  exit 77
fi

tmp="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && { kill "$xvfb" && wait "$xvfb"; } 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number; -noreset keeps it
# from resetting when its last client leaves, which refuses a client that
# connects meanwhile.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
"$@"
