# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: a private cupsd (its own configuration, spool, logs, socket and port
# under a temporary folder; never the machine's own) with a backend,
# capture:/FOLDER, that writes every job it receives to FOLDER/job-<id>.
# start_private_cupsd sets WORK (the folder; jobs go to $WORK/out when a queue
# is made with -v "capture:$WORK/out"), CUPSD_PID and CUPS_SERVER, and removes
# it all on exit. The caller runs as root and defines fail().

# The here-documents stay at the margin: their lines are the files' own.
start_private_cupsd() {
  WORK=$(mktemp -d /tmp/blankir-cups.XXXXXX)
  CUPSD_PID=
  cleanup() {
    if [ -n "$CUPSD_PID" ]; then
      kill "$CUPSD_PID" 2>/dev/null || true
      wait "$CUPSD_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
  }
  trap cleanup EXIT

  mkdir -p "$WORK"/{conf,spool/tmp,cache,state,logs,run,out,bin/backend}
  # Everything cupsd runs must live in folders only root can write to.
  chmod 0755 "$WORK"
  for d in filter cgi-bin daemon monitor notifier; do
    [ -e "/usr/lib/cups/$d" ] && ln -s "/usr/lib/cups/$d" "$WORK/bin/$d"
  done
  cat > "$WORK/bin/backend/capture" <<'BACKEND'
#!/bin/sh
# capture:/FOLDER writes each job it receives to FOLDER/job-<id>.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Job capture"'; exit 0; }
dir="${DEVICE_URI#capture:}"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/job-$1.part" && mv "$dir/job-$1.part" "$dir/job-$1"
BACKEND
  chmod 0700 "$WORK/bin/backend/capture" # run as root, so it may write the folder

  # A free port on loopback (the socket is what the clients use).
  PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 16631)
  cat > "$WORK/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$PORT
Listen $WORK/run/cups.sock
LogLevel info
PageLogFormat %j name=%{job-name} sides=%{sides}
PreserveJobFiles Yes
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
  cat > "$WORK/conf/cups-files.conf" <<CONF
ServerRoot $WORK/conf
ServerBin $WORK/bin
RequestRoot $WORK/spool
TempDir $WORK/spool/tmp
CacheDir $WORK/cache
StateDir $WORK/state
AccessLog $WORK/logs/access_log
ErrorLog $WORK/logs/error_log
PageLog $WORK/logs/page_log
Sandboxing relaxed
CONF

  cupsd -f -c "$WORK/conf/cupsd.conf" -s "$WORK/conf/cups-files.conf" >"$WORK/logs/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  export CUPS_SERVER="$WORK/run/cups.sock"
  for _ in $(seq 1 100); do
    lpstat -r >/dev/null 2>&1 && break
    kill -0 "$CUPSD_PID" 2>/dev/null || { cat "$WORK/logs/cupsd.out" "$WORK/logs/error_log" >&2 || true; fail "cupsd did not start"; }
    sleep 0.1
  done
  lpstat -r >/dev/null 2>&1 || fail "cupsd did not answer"
}
