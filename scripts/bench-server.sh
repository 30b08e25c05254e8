#!/usr/bin/env bash
# Load benchmark of tallowmoor-server on loopback: sign-in, score report and
# leaderboard read throughput with p50/p99 latency, on SQLite and on PostgreSQL
# with 1, 2 and 4 server processes (sharing one port through SO_REUSEPORT),
# behind nginx configured from deploy/nginx.conf.in as the README tells an
# operator to run it. A last phase reads the board again while BENCH_HOSTILE
# (default 1000) connections from another loopback address sit idle or trickle
# a byte a second, next to the same read just before it: honest p99 with and
# without them. On SQLite the write-ahead log's largest size is reported.
# Rate limits are switched off for the run (one address sends everything) and
# the access log too. Each phase runs BENCH_SECONDS (default 3) seconds from
# BENCH_CLIENTS (default 32) keep-alive connections. Not part of CI.
#   bash scripts/bench-server.sh            # every set-up
#   BENCH_SETUPS="sqlite:1" bash scripts/bench-server.sh
#   BENCH_FRONT=direct ...                  # clients straight to the service
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -x "$build/tallowmoor-server" ] || [ ! -x "$build/tallowmoor-server-bench" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target tallowmoor-server tallowmoor-server-bench
fi
seconds=${BENCH_SECONDS:-3}
clients=${BENCH_CLIENTS:-32}
setups=${BENCH_SETUPS:-"sqlite:1 postgresql:1 postgresql:2 postgresql:4"}
front=${BENCH_FRONT:-nginx}
hostile=${BENCH_HOSTILE:-1000}
work=$(mktemp -d /tmp/tallow-bench-XXXXXX)
chmod 711 "$work"  # postgres runs as nobody below it
pids=()
pgbin=/usr/lib/postgresql/15/bin
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  for p in "${pids[@]}" "${nginx_pid:-}" "${sampler_pid:-}"; do
    if [ -n "$p" ]; then kill "$p" 2> /dev/null || true; fi
  done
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

# nginx from the repository's configuration in front of the service on $1; the
# port it listens on goes to $target.
start_nginx() {
  local upstream=$1 dir="$work/nginx-$1" listen=$(( $1 + 5000 ))
  mkdir -p "$dir"
  sed -e "s|@RUN_DIR@|$dir|g" -e "s|@LISTEN@|127.0.0.1:$listen|" -e "s|@UPSTREAM@|127.0.0.1:$upstream|" \
    deploy/nginx.conf.in > "$dir/nginx.conf"
  nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" -g 'daemon off;' > /dev/null 2>> "$dir/error.log" &
  nginx_pid=$!
  for _ in $(seq 200); do [ -s "$dir/nginx.pid" ] && break; sleep 0.05; done
  sleep 0.2
  if ! kill -0 "$nginx_pid" 2> /dev/null; then
    echo "bench: nginx did not start:" >&2
    tail -n 5 "$dir/error.log" >&2
  fi
  target=$listen
}

# The largest size of a file, sampled every 0.1 s, written to $2 until killed.
sample_size() {
  local most=0 n
  while true; do
    n=$(stat -c %s "$1" 2>/dev/null || echo 0)
    [ "$n" -gt "$most" ] && most=$n && echo "$most" > "$2"
    sleep 0.1
  done
}

# Below the kernel's ephemeral range (32768 up), so no client socket holds them.
port=$(( 20000 + RANDOM % 5000 ))
echo "front: $front; set-up                       phase        requests, failures, throughput, latency"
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
      --trusted-proxy 127.0.0.1 --no-access-log --threads "${BENCH_SERVER_THREADS:-64}" \
      --port-file "$work/port-$port-$i" 2>> "$work/server.log" &
    pids+=($!)
    # One at a time: the first creates the tables.
    for _ in $(seq 200); do [ -s "$work/port-$port-$i" ] && break; sleep 0.05; done
  done
  target=$port
  if [ "$front" = nginx ]; then start_nginx "$port"; fi
  sampler_pid=
  if [ "$db" = sqlite ]; then
    sample_size "$url-wal" "$work/wal-$port" &
    sampler_pid=$!
  fi
  "$build/tallowmoor-server-bench" --port "$target" --threads "$clients" --seconds "$seconds" \
    --hostile "$hostile" --label "$db, $procs process(es)" || echo "bench: failures in $setup (see above)"
  if [ -n "$sampler_pid" ]; then
    kill "$sampler_pid"
    echo "$db, $procs process(es)      write-ahead log at most $(( $(cat "$work/wal-$port" 2>/dev/null || echo 0) / 1024 )) KiB"
  fi
  if [ -n "${nginx_pid:-}" ]; then kill "$nginx_pid" 2> /dev/null || true; fi
  nginx_pid=
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2>/dev/null || true
done
