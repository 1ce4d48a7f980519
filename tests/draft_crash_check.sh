#!/usr/bin/env bash
# The built program under a private Xvfb, driven with xdotool as a clerk
# would: a record typed and saved normally; the same typed again and the
# program killed with SIGKILL once its draft is written; the next start offers
# the draft, «Восстановить» brings it back and its save is the same file byte
# for byte; leaving through «Выход» and «Да» leaves no draft, and the start
# after that offers nothing.
# usage: draft_crash_check.sh BLANKIR
set -euo pipefail
blankir="$1"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: Xvfb or xdotool is not installed (scripts/common.sh installs them)"
  exit 77
fi

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number; -noreset keeps it
# from resetting when its last client leaves, which refuses a client that
# connects meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(cat "$tmp/display")"
export QT_QPA_PLATFORM=xcb HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
mkdir -p "$HOME"
drafts="$XDG_STATE_HOME/blankir"

start() {
  "$blankir" >>"$tmp/blankir.log" 2>&1 &
  pid=$!
  pids+=("$pid")
}
# The id of the visible window named exactly $1, waited for up to 20 s.
window() {
  # The main window's caption may name its record before the program's name.
  timeout 20 xdotool search --sync --onlyvisible --name "^(.* — )?$1\$" | head -n1 || fail "no window «$1»"
}
focus() { xdotool windowfocus --sync "$1"; }
no_draft_question() {
  sleep 2
  ! xdotool search --onlyvisible --name '^Черновик$' >/dev/null || fail "a draft was offered: $1"
}
draft_count() { find "$drafts" -name 'draft-*.vkt' 2>/dev/null | wc -l; }
type_record() {
  focus "$(window 'Бланкир')"
  # The surname's edit has the focus when the window opens.
  xdotool type --delay 20 'Ivanov Petr'
}
save_as() {
  focus "$(window 'Бланкир')"
  xdotool key ctrl+s
  focus "$(window 'Сохранить как')"
  xdotool type --delay 5 "$1"
  xdotool key Return
  for _ in $(seq 100); do [ -s "$1" ] && return; sleep 0.1; done
  fail "$1 was not saved"
}
# «Выход», then «Да»: the focus starts on «Нет», the default, and Tab takes
# it to the only other button.
leave() {
  local main geometry
  main="$(window 'Бланкир')"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # The button's centre in the window's dialog units (360 × 258, the status
  # line under the buttons included): 282, 236.
  xdotool mousemove --window "$main" $((WIDTH * 282 / 360)) $((HEIGHT * 236 / 258)) click 1
  focus "$(window 'Выход из программы')"
  xdotool key Tab space
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  fail "the program did not end after «Да»"
}

# Typed and saved normally.
start
no_draft_question "on the first start"
type_record
save_as "$tmp/typed.vkt"
leave
[ "$(draft_count)" -eq 0 ] || fail "a draft was left after a save and «Да»"

# Typed again, killed once the draft is written.
start
no_draft_question "after a deliberate exit"
type_record
for _ in $(seq 150); do [ "$(draft_count)" -eq 1 ] && break; sleep 0.1; done
[ "$(draft_count)" -eq 1 ] || fail "no draft was written"
{ kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true

# Offered; «Восстановить» is the default answer.
start
focus "$(window 'Черновик')"
xdotool key Return
save_as "$tmp/restored.vkt"
cmp "$tmp/typed.vkt" "$tmp/restored.vkt" || fail "the restored record differs from the one typed"
[ "$(draft_count)" -eq 0 ] || fail "a draft was left after the restored record was saved"
leave

# Nothing more to offer.
start
window 'Бланкир' >/dev/null
no_draft_question "after the draft was restored and saved"
leave
echo "PASS: typed, killed, restored byte for byte; nothing offered after «Да»"
