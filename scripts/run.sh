#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job: a suite
# server (tgserver) with its SQLite store and one node with a virtual sign and
# a virtual pager, the desktop client (tgsign) connected to it, and a sample
# alert, which shows in the scrolling sign (the ticker) with its tone.
#
#   scripts/run.sh                      server and client on this machine
#   TG_SIGN=list scripts/run.sh         the list sign instead of the ticker
#   TG_NODE=DESK2 scripts/run.sh        another node name (default DESK1)
#   TG_PORT=6520 scripts/run.sh         the local server on a fixed port
#                                       (default: a free port)
#   TG_SERVER=10.0.0.5 [TG_PORT=6520] scripts/run.sh
#                                       only the client, against another server
#                                       (which must know the node TG_NODE)
#
# Everything the run writes stays under build/run/: the suite database, the
# client's home folder, configuration and settings, and the logs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
source scripts/build-env.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tgsign tgserver

bin="$PWD/build/default"
tgserver="$bin/server/tgserver"
tgsign="$bin/desktop/tgsign"
node="${TG_NODE:-DESK1}"
sign="${TG_SIGN:-scrolling}"
case "$sign" in
  scrolling | list) ;;
  *) echo "run.sh: TG_SIGN must be 'scrolling' or 'list'" >&2; exit 2 ;;
esac
run="$PWD/build/run"
mkdir -p "$run"

# The client's fixed folders live under a private root, so the run needs no
# rights on /etc or /home and leaves the machine as it was. The configuration
# file has one "KEY value" per line; the server reads the same file, and
# LOST_CONNECTION_NOTIFY has it give the signs a notice to show when the
# client loses the server.
export TOLLGAR_ROOT="$run/root"
home="$TOLLGAR_ROOT/home/tollgar"
mkdir -p "$home" "$TOLLGAR_ROOT/etc/tollgar" "$TOLLGAR_ROOT/tmp"
cat >"$home/tollgar.cfg" <<EOF
HOSTNAME $node
TGBANNER_ERROR_DELAY_RECONNECT 2
LOST_CONNECTION_NOTIFY 1
EOF
# The client's settings (its registry store) too.
export XDG_CONFIG_HOME="$run/config"

# Without a display the client still runs, drawing off screen.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display found; the client draws off screen (QT_QPA_PLATFORM=offscreen)."
  echo "run.sh: what it shows is in its log, build/run/tgsign.out."
  export QT_QPA_PLATFORM=offscreen
fi

server_pid=""
client_pid=""
# Ends one of the run's programs: SIGTERM (the client saves its settings and
# leaves the server; the server stops its engine), then up to 30 s for it to
# go, then SIGKILL, so the run never hangs on its way out.
stop() {
  local pid=$1 name=$2
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "run.sh: $name did not end within 30 s; killed." >&2
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  if [ -n "$client_pid" ]; then stop "$client_pid" tgsign; fi
  if [ -n "$server_pid" ]; then stop "$server_pid" tgserver; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${TG_SERVER:-}" ]; then
  server="$TG_SERVER"
  port="${TG_PORT:-6520}"
else
  db="$run/suite.db"
  server=127.0.0.1
  # A new store is made with what an installation starts with, then gets the
  # node with its virtual sign and pager; a kept one is reused.
  if [ ! -f "$db" ]; then
    "$tgserver" init --db "$db"
  fi
  if ! "$tgserver" nodes --db "$db" | awk -v n="$node" '$1 == n { found = 1 } END { exit !found }'; then
    "$tgserver" node add --db "$db" "$node"
    "$tgserver" device add --db "$db" --node "$node" --kind "VIRTL SIGN"
    "$tgserver" device add --db "$db" --node "$node" --kind "VIRTL PAGE"
  fi
  "$tgserver" display --db "$db" --sign "$sign"
  log="$run/tgserver.log"
  : >"$log"
  if [ -z "${TG_PORT:-}" ]; then
    # Port 0: the server takes a free port and prints it first.
    coproc SERVER { exec "$tgserver" serve --db "$db" --port 0 2>>"$log"; }
    server_pid=$SERVER_PID
    if ! read -r -t 20 port <&"${SERVER[0]}"; then
      echo "run.sh: tgserver did not start; see build/run/tgserver.log" >&2
      exit 1
    fi
  else
    port="$TG_PORT"
    "$tgserver" serve --db "$db" --port "$port" 2>>"$log" &
    server_pid=$!
    for _ in $(seq 200); do
      grep -q "listening on" "$log" && break
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    if ! grep -q "listening on" "$log"; then
      echo "run.sh: tgserver did not start; see build/run/tgserver.log" >&2
      exit 1
    fi
  fi
  echo "run.sh: tgserver listens on $server:$port (log: build/run/tgserver.log)"
fi

"$tgsign" -server_ip "$server" -port "$port" >"$run/tgsign.out" 2>&1 &
client_pid=$!
echo "run.sh: tgsign started as node $node against $server:$port (log: build/run/tgsign.out)"

if [ -z "${TG_SERVER:-}" ]; then
  "$tgserver" alert --db "$db" --node "$node" \
    --text "TEST ALERT: this is a test of the notification system" --sound "["
  cat <<EOF
run.sh: a sample alert is queued; it shows in the $sign sign with its tone.
  Another alert:  $tgserver alert --db $db --node $node --text "YOUR TEXT" [--slot N] [--sound LETTER]
  A page:         $tgserver page --db $db --node $node --text "YOUR TEXT"
  The queue:      $tgserver queue --db $db
Press Ctrl-C here to end the run (the client and the server stop).
EOF
else
  echo "run.sh: press Ctrl-C here to end the client."
fi
wait "$client_pid" || true
client_pid=""
