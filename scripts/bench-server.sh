#!/usr/bin/env bash
# Load benchmark of tallowmoor-server on loopback: sign-in, score report and
# leaderboard read throughput with p50/p99 latency, on SQLite and on PostgreSQL,
# with 1 and 3 server processes (sharing one port through SO_REUSEPORT). Rate
# limits are switched off for the run (one address sends everything) and the
# access log too. Each phase runs BENCH_SECONDS (default 3) seconds from
# BENCH_CLIENTS (default 32) keep-alive connections. Not part of CI.
#   bash scripts/bench-server.sh            # all four set-ups
#   BENCH_SETUPS="sqlite:1" bash scripts/bench-server.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -x "$build/tallowmoor-server" ] || [ ! -x "$build/tallowmoor-server-bench" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target tallowmoor-server tallowmoor-server-bench
fi
seconds=${BENCH_SECONDS:-3}
clients=${BENCH_CLIENTS:-32}
setups=${BENCH_SETUPS:-"sqlite:1 sqlite:3 postgresql:1 postgresql:3"}
work=$(mktemp -d /tmp/tallow-bench-XXXXXX)
chmod 711 "$work"  # postgres runs as nobody below it
pids=()
pgbin=/usr/lib/postgresql/15/bin
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -d "$work/pg/data" ]; then as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop > /dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_pg() {
  [ -d "$work/pg/data" ] && return
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown nobody "$work/pg"
  as_pg "$pgbin/initdb" -D "$work/pg/data" -U tallow --auth=trust -E UTF8 --no-instructions > /dev/null
  as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-k $work/pg -c listen_addresses= -p 5432 -c max_connections=400 -c shared_buffers=256MB" start > /dev/null
}

port=$(( 20000 + RANDOM % 20000 ))
echo "set-up                       phase        requests, failures, throughput, latency"
for setup in $setups; do
  db=${setup%%:*}
  procs=${setup##*:}
  port=$((port + 1))
  case "$db" in
    sqlite) url="$work/bench-$port.sqlite" ;;
    postgresql)
      start_pg
      as_pg "$pgbin/createdb" -h "$work/pg" -U tallow "b$port"
      url="postgresql:///b$port?host=$work/pg&user=tallow" ;;
  esac
  pids=()
  for i in $(seq "$procs"); do
    "$build/tallowmoor-server" --port "$port" --reuse-port --db "$url" --rate-ip 0 --rate-player 0 \
      --no-access-log --threads "${BENCH_SERVER_THREADS:-128}" --port-file "$work/port-$port-$i" 2>> "$work/server.log" &
    pids+=($!)
    # One at a time: the first creates the tables.
    for _ in $(seq 200); do [ -s "$work/port-$port-$i" ] && break; sleep 0.05; done
  done
  "$build/tallowmoor-server-bench" --port "$port" --threads "$clients" --seconds "$seconds" \
    --label "$db, $procs process(es)" || echo "bench: failures in $setup (see above)"
  for p in "${pids[@]}"; do kill "$p"; done
  wait 2>/dev/null || true
done
