#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `blankir --print` against a scheduler that goes wrong half-way: a private
# cupsd behind a proxy on loopback (faulty_proxy.py) that loses a job's
# document or stops answering, and the cupsd itself stopped with SIGSTOP. Each
# run must end by itself within the scheduler's time and a little more, say
# what went out, and never report a job that did not arrive as printed.
#
#   print_faults.sh BLANKIR RECORD.vkt
set -euo pipefail

BLANKIR=$1
RECORD=$2
HERE=$(dirname "${BASH_SOURCE[0]}")
TIMEOUT=4      # BLANKIR_CUPS_TIMEOUT for every run
BOUND=$((TIMEOUT + 4)) # what a run may take at most, start-up included

fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a private cupsd runs its backends as root only for root; run the tests as root (scripts/test does)"
  exit 77
fi
for tool in cupsd lpadmin lpstat python3 timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages cups-daemon, cups-client)"
done

source "$HERE/private_cupsd.sh"
start_private_cupsd
lpadmin -p forms -E -v "capture:$WORK/out" 2>/dev/null
SOCKET=$CUPS_SERVER
PROXY_PID=
stop_proxy() {
  if [ -n "$PROXY_PID" ]; then
    kill "$PROXY_PID" 2>/dev/null || true
    wait "$PROXY_PID" 2>/dev/null || true
    PROXY_PID=
  fi
}
trap 'stop_proxy; cleanup' EXIT

# Starts the proxy (OPERATION N ACTION [DELAY]) and points CUPS_SERVER at it.
start_proxy() {
  rm -f "$WORK/port"
  python3 "$HERE/faulty_proxy.py" "$SOCKET" "$WORK/port" "$@" &
  PROXY_PID=$!
  for _ in $(seq 1 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
  [ -s "$WORK/port" ] || fail "the proxy did not start"
  export CUPS_SERVER="127.0.0.1:$(cat "$WORK/port")"
}

# Runs the print with the time bound; sets CODE, ERR and SECONDS_TAKEN.
run_print() {
  local started=$SECONDS
  rm -rf "$WORK/out"/*
  set +e
  BLANKIR_CUPS_TIMEOUT=$TIMEOUT timeout -s KILL 60 "$BLANKIR" --print forms "$RECORD" 2>"$WORK/err"
  CODE=$?
  set -e
  SECONDS_TAKEN=$((SECONDS - started))
  ERR=$(cat "$WORK/err")
  echo "$1: exit $CODE after $SECONDS_TAKEN s: $ERR"
  [ "$SECONDS_TAKEN" -le "$BOUND" ] || fail "$1: took $SECONDS_TAKEN s, more than $BOUND s ($ERR)"
  # Words that say all went well have no place in a failure.
  case "$ERR" in *successful-ok*|*"(Success)"*) fail "$1: a failure in words of success: $ERR" ;; esac
}

jobs_out() { find "$WORK/out" -name 'job-*' ! -name '*.part' | wc -l; }
wait_for_jobs() { for _ in $(seq 1 50); do [ "$(jobs_out)" -ge "$1" ] && return; sleep 0.1; done; }

# Through the proxy with nothing going wrong: both jobs, confirmed.
start_proxy Create-Job 99 stall
run_print "a proxy that passes everything"
[ "$CODE" -eq 0 ] || fail "printing through the proxy failed ($CODE): $ERR"
[ -z "$ERR" ] || fail "printing through the proxy said: $ERR"
wait_for_jobs 2
[ "$(jobs_out)" -eq 2 ] || fail "printing through the proxy gave $(jobs_out) jobs"
stop_proxy

# The second job's document is taken and the connection closed without an
# answer: the job waits in the queue without its document. Every message
# names the queue asked for, however the connection went.
start_proxy Send-Document 2 swallow
run_print "the second document swallowed"
[ "$CODE" -eq 1 ] || fail "a swallowed document ended with $CODE: $ERR"
case "$ERR" in
  *"не удалось напечатать «требование» на «forms»"*"«сведения и заявление» уже отправлены в очередь"*) ;;
  *) fail "a swallowed document was told as: $ERR" ;;
esac
[ "$(echo "$ERR" | wc -l)" -eq 1 ] || fail "more than one line: $ERR"
stop_proxy
cancel -a forms 2>/dev/null || true

# The scheduler stops answering once the first job is created: its document
# is never answered for.
start_proxy Send-Document 1 stall 0
run_print "silent after the first Create-Job"
[ "$CODE" -eq 1 ] || fail "a silent scheduler ended with $CODE: $ERR"
case "$ERR" in
  *"не удалось напечатать «сведения и заявление» на «forms»"*"не отвечает"*) ;;
  *) fail "a scheduler silent after Create-Job was told as: $ERR" ;;
esac
case "$ERR" in *"«требование» отправлено"*) fail "the second job was called sent: $ERR" ;; esac
stop_proxy
cancel -a forms 2>/dev/null || true

# The scheduler stops answering once the first job is confirmed: the second
# job's printer is looked up by Qt's own calls to CUPS, which would wait a
# minute and more each.
start_proxy Get-Job-Attributes 1 stall 0.3
run_print "silent after the first job"
[ "$CODE" -eq 1 ] || fail "a scheduler silent after the first job ended with $CODE: $ERR"
case "$ERR" in
  *"на «forms»: служба печати (CUPS) не ответила за $TIMEOUT с; «сведения и заявление» уже отправлены в очередь"*) ;;
  *"не удалось напечатать «требование» на «forms»"*"«сведения и заявление» уже отправлены в очередь"*) ;;
  *) fail "a scheduler silent after the first job was told as: $ERR" ;;
esac
stop_proxy
cancel -a forms 2>/dev/null || true

# Many records, the scheduler stalling on the second: the first record's jobs
# are confirmed, then the proxy stops answering after the second record's
# first job was confirmed (Qt's own calls for its second job hang, and the
# watch ends the run) or before the second record's first document was
# answered for (our own exchanges give up, and so does the third record).
# Every line names its record or is the summary, the summary comes last, and
# nothing of a job is left in the temporary folder (Qt's runtime folder,
# which it would make there too, is given a place of its own).
mkdir -p "$WORK/batch" "$WORK/xdg" && chmod 0700 "$WORK/xdg"
for r in first second third; do cp "$RECORD" "$WORK/batch/$r.vkt"; done
while read -r operation nth delay; do
  start_proxy "$operation" "$nth" stall "$delay"
  mkdir -p "$WORK/tmp" && rm -rf "$WORK/tmp"/*
  started=$SECONDS
  set +e
  XDG_RUNTIME_DIR="$WORK/xdg" TMPDIR="$WORK/tmp" BLANKIR_CUPS_TIMEOUT=$TIMEOUT timeout -s KILL 90 "$BLANKIR" --print forms \
    "$WORK/batch/first.vkt" "$WORK/batch/second.vkt" "$WORK/batch/third.vkt" 2>"$WORK/err"
  CODE=$?
  set -e
  taken=$((SECONDS - started))
  ERR=$(cat "$WORK/err")
  echo "a batch stalled at $operation $nth: exit $CODE after $taken s: $ERR"
  [ "$taken" -le $((3 * BOUND)) ] || fail "a stalled batch took $taken s"
  [ "$CODE" -eq 1 ] || fail "a batch stalled at $operation $nth ended with $CODE: $ERR"
  [ "$(tail -n1 "$WORK/err")" = "blankir: напечатано 1 из 3 анкет." ] \
    || fail "a batch stalled at $operation $nth: last line «$(tail -n1 "$WORK/err")»"
  grep -q "^blankir: «$WORK/batch/second.vkt»: не удалось напечатать" "$WORK/err" \
    || fail "a batch stalled at $operation $nth: the second record's failure is not told as such: $ERR"
  ! grep -q "first.vkt" "$WORK/err" || fail "the printed record is told of as failed: $ERR"
  while IFS= read -r line; do
    case "$line" in
      "blankir: «$WORK/batch/"*".vkt»: "*|"blankir: напечатано 1 из 3 анкет.") ;;
      *) fail "a batch stalled at $operation $nth: a line names no record: $line" ;;
    esac
  done < "$WORK/err"
  left=$(find "$WORK/tmp" -mindepth 1)
  [ -z "$left" ] || fail "a batch stalled at $operation $nth left behind: $left"
  stop_proxy
  cancel -a forms 2>/dev/null || true
done <<'CASES'
Get-Job-Attributes 3 0.3
Send-Document 3 0
CASES

# A stop signal while the scheduler hangs, once the run's private temporary
# folder is made: the folder goes with the run, and whatever libcups fetched
# into it. Alone, the run ends by the signal (SIGTERM: 143); in a batch, with
# the batch's summary (SIGHUP: 129). SIGINT is not sent: a shell's background
# job starts with it ignored, and the run leaves it so.
stop_while_stalled() {
  local signal=$1 expected=$2
  shift 2
  start_proxy Create-Job 1 stall 0
  mkdir -p "$WORK/tmp" && rm -rf "$WORK/tmp"/*
  XDG_RUNTIME_DIR="$WORK/xdg" TMPDIR="$WORK/tmp" BLANKIR_CUPS_TIMEOUT=30 "$BLANKIR" --print forms "$@" 2>"$WORK/err" &
  local pid=$!
  for _ in $(seq 1 100); do
    compgen -G "$WORK/tmp/blankir-print-*" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$WORK/tmp/blankir-print-*" >/dev/null || fail "no private temporary folder was made"
  sleep 0.3
  kill "-$signal" "$pid"
  set +e
  wait "$pid"
  CODE=$?
  set -e
  ERR=$(cat "$WORK/err")
  echo "$signal while the scheduler hangs ($# records): exit $CODE: $ERR"
  [ "$CODE" -eq "$expected" ] || fail "$signal while the scheduler hangs: exit $CODE, not $expected: $ERR"
  left=$(find "$WORK/tmp" -mindepth 1)
  [ -z "$left" ] || fail "$signal while the scheduler hangs left behind: $left"
  stop_proxy
  cancel -a forms 2>/dev/null || true
}
stop_while_stalled TERM 143 "$RECORD"
stop_while_stalled HUP 129 "$WORK/batch/first.vkt" "$WORK/batch/second.vkt"
[ "$(tail -n1 "$WORK/err")" = "blankir: прервано: напечатано 0 из 2 анкет." ] \
  || fail "a stopped batch print: last line «$(tail -n1 "$WORK/err")»"

# The scheduler itself stopped a moment into the print, wherever that falls
# (on a fast machine the last may come after the print).
export CUPS_SERVER=$SOCKET
for delay in 0.05 0.2 0.45; do
  ( sleep "$delay"; kill -STOP "$CUPSD_PID" ) &
  STOPPER=$!
  run_print "cupsd stopped $delay s in"
  wait "$STOPPER" || true
  kill -CONT "$CUPSD_PID"
  [ "$CODE" -eq 0 ] || [ "$CODE" -eq 1 ] || fail "a stopped cupsd ended the print with $CODE: $ERR"
  cancel -a forms 2>/dev/null || true
done

# No scheduler installed on this machine: the package is named.
if unshare -m true 2>/dev/null; then
  set +e
  ERR=$(CUPS_SERVER="$WORK/none.sock" unshare -m sh -c 'mount -t tmpfs none /usr/sbin && exec "$0" --print forms "$1"' \
        "$BLANKIR" "$RECORD" 2>&1)
  CODE=$?
  set -e
  [ "$CODE" -eq 1 ] || fail "without cupsd the print ended with $CODE: $ERR"
  case "$ERR" in *"служба печати (CUPS) не установлена, установите пакет cups"*) ;; *) fail "without cupsd: $ERR" ;; esac
else
  echo "note: no mount namespace here, the missing scheduler is not checked"
fi
echo "print faults: all cases passed"
