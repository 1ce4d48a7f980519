#!/usr/bin/env bash
# The program under a private Xvfb and session bus with the accessibility bus
# running, read by screen_reader_check.py through AT-SPI.
# usage: screen_reader_check.sh BLANKIR
set -euo pipefail
blankir="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

launcher=/usr/libexec/at-spi-bus-launcher
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v dbus-run-session >/dev/null \
  || [ ! -x "$launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: Xvfb, xdotool, dbus-run-session, at-spi2-core or python3-pyatspi is missing (scripts/common.sh installs them)"
  exit 77
fi

if [ "${1:-}" != "--inside" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # An X server and a session bus of its own, gone with the check.
  "$here/under_xvfb.sh" dbus-run-session -- "$0" --inside "$blankir" 2> >(grep -v 'Failed to set fd limit' >&2)
  exit $?
fi

blankir="$2"
"$launcher" --launch-immediately &
launcher_pid=$!
program_pid=""
finish() {
  [ -n "$program_pid" ] && { kill "$program_pid" && wait "$program_pid"; } 2>/dev/null || true
  { kill "$launcher_pid" && wait "$launcher_pid"; } 2>/dev/null || true
}
trap finish EXIT
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$blankir" &
program_pid=$!
timeout 180 /usr/bin/python3 "$here/screen_reader_check.py"
