#!/usr/bin/env bash
# The running program heard through the screen reader Orca itself: a private
# Xvfb with a window manager (openbox), a private session bus with the
# accessibility bus, Orca with speech and braille off writing what it would
# say to its debug file, which orca_check.py reads while it drives the keys.
# usage: orca_check.sh BLANKIR RECORD.vkt
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool xmodmap dbus-run-session openbox orca; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/common.sh installs it)"
    exit 77
  fi
done
if [ ! -x "$launcher" ] || ! /usr/bin/python3 -c 'import orca.debug' 2>/dev/null; then
  echo "SKIP: at-spi2-core or Orca's Python modules are missing (scripts/common.sh installs them)"
  exit 77
fi

if [ "${1:-}" != "--inside" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_DATA_HOME="$tmp/data" \
    XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run" ORCA_CHECK_DIR="$tmp"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  "$here/under_xvfb.sh" dbus-run-session -- "$0" --inside "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
  exit $?
fi

shift
blankir="$1"
# A copy: the program holds the record it opens with a lock file beside it,
# which must not land among the sources.
cp "$2" "$ORCA_CHECK_DIR/"
record="$ORCA_CHECK_DIR/$(basename "$2")"
pids=()
# Orca, left with no program to read, may not end on SIGTERM: a few seconds
# at most, then SIGKILL, so that the check never hangs on its own helpers.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
}
trap finish EXIT
# «λ» gets a key of its own: xdotool otherwise maps a spare key to it for the
# moment of the keystroke and back, and a program slow to read the keystroke
# finds the key mapped to nothing.
xmodmap -e "keycode any = Greek_lambda"
"$launcher" --launch-immediately &
pids+=($!)
openbox --sm-disable >"$ORCA_CHECK_DIR/openbox.log" 2>&1 &
pids+=($!)
speech="$ORCA_CHECK_DIR/orca.out"
/usr/bin/python3 "$here/orca_check.py" --orca --replace -d speech -d braille --debug-file "$speech" \
  >"$ORCA_CHECK_DIR/orca.log" 2>&1 &
pids+=($!)
status=0
# Its own errors beside its findings, on the output that ctest keeps.
timeout 110 /usr/bin/python3 "$here/orca_check.py" "$speech" "$blankir" "$record" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- Orca's own output:"
  tail -n 20 "$ORCA_CHECK_DIR/orca.log" || true
fi
exit "$status"
