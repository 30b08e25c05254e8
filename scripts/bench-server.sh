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
# Replays are verified as in production: on PostgreSQL by BENCH_WORKERS
# (default 2) separate `--verify-worker` processes taking jobs from the
# database (the API processes replay nothing), on SQLite by as many replayer
# threads in the one process. A last phase floods BENCH_FLOOD (default 100)
# score-0 reports with replays, then reports BENCH_REPLAYS (default 24) honest
# recorded runs of BENCH_REPLAY_FRAMES (default 3600) frames through a queue of
# BENCH_VERIFY_QUEUE (default 4), retrying each 503 after 0.5 s; the replayers'
# CPU time for the set-up is printed after it.
#   bash scripts/bench-server.sh            # every set-up
#   BENCH_SETUPS="sqlite:1" bash scripts/bench-server.sh
#   BENCH_SETUPS="postgresql:1:1 postgresql:1:4" ...   # a third field: replayer workers
#   BENCH_FRONT=direct ...                  # clients straight to the service
# A board-size phase then fills the board with BENCH_BOARD_SIZES players
# (default "256 1000000"; "" skips it) by a bulk insert straight into each store
# of BENCH_BOARD_STORES (default "sqlite postgresql") and measures score reports
# and board-plus-own-rank reads on it. BENCH_VS=/other/tallowmoor-server runs
# that phase with a second server binary too, the two taking turns
# BENCH_ROUNDS (default 2) times on copies of one filled board each.
#   BENCH_SETUPS=none BENCH_VS=/tmp/old/tallowmoor-server bash scripts/bench-server.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/release
if [ ! -x "$build/tallowmoor-server" ] || [ ! -x "$build/tallowmoor-server-bench" ] || [ ! -x "$build/tallowmoor" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target tallowmoor-server tallowmoor-server-bench tallowmoor
fi
seconds=${BENCH_SECONDS:-3}
clients=${BENCH_CLIENTS:-32}
setups=${BENCH_SETUPS:-"sqlite:1 postgresql:1 postgresql:2 postgresql:4"}
[ "$setups" = none ] && setups=
front=${BENCH_FRONT:-nginx}
hostile=${BENCH_HOSTILE:-1000}
workers=${BENCH_WORKERS:-2}
work=$(mktemp -d /tmp/tallow-bench-XXXXXX)
chmod 711 "$work"  # postgres runs as nobody below it
pids=()
worker_pids=()
pgbin=/usr/lib/postgresql/15/bin
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  for p in "${pids[@]}" "${worker_pids[@]}" "${nginx_pid:-}" "${sampler_pid:-}"; do
    if [ -n "$p" ]; then kill "$p" 2> /dev/null || true; fi
  done
  wait 2>/dev/null || true
  if [ -d "$work/pg/data" ]; then as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop > /dev/null 2>&1 || true; fi
  if [ -n "${BENCH_KEEP:-}" ]; then echo "bench: kept $work" >&2; else rm -rf "$work"; fi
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

# Starts server binary $1 on database $2 (port $port, one process) and waits until
# it listens; its pid goes to $server_pid.
start_one_server() {
  local proxy=()  # older builds (BENCH_VS) may not have the flag
  if "$1" --help 2>&1 | grep -q -- --trusted-proxy; then proxy=(--trusted-proxy 127.0.0.1); fi
  "$1" --port "$port" --db "$2" --rate-ip 0 --rate-player 0 "${proxy[@]}" --no-access-log \
    --threads "${BENCH_SERVER_THREADS:-64}" --port-file "$work/port-$port-one" 2>> "$work/server.log" &
  server_pid=$!
  for _ in $(seq 600); do [ -s "$work/port-$port-one" ] && break; sleep 0.05; done
  if ! [ -s "$work/port-$port-one" ]; then
    echo "bench: $1 did not start on $2:" >&2
    tail -n 3 "$work/server.log" >&2
  fi
}
stop_one_server() {
  kill "$server_pid" 2> /dev/null || true
  wait "$server_pid" 2> /dev/null || true
  rm -f "$work/port-$port-one"
}

# A board of $3 - 256 players (the load tool signs up the other 256), its tables
# made by server binary $2, bulk-inserted into store $1; prints the database to
# copy for each run. Scores: three in ten at 10 or 11 (where honest players tie),
# the rest spread over 0-399, so about half the board is above the load tool's
# own players (their reports are 0-199).
fill_board() {
  local store=$1 bin=$2 n=$(( $3 > 256 ? $3 - 256 : 0 )) name="fill$RANDOM$RANDOM" db
  local score="CASE WHEN i % 10 < 3 THEN 10 + i % 2 ELSE (CAST(i AS BIGINT) * 7919) % 400 END"
  local board=CgkIlocal000EAIQAQ started=$SECONDS
  port=$((port + 1))
  if [ "$store" = sqlite ]; then
    db="$work/$name.sqlite"
    start_one_server "$bin" "$db"
    stop_one_server
    sqlite3 "$db" "PRAGMA busy_timeout=10000; BEGIN;
      CREATE TEMP TABLE fill AS WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < $n)
        SELECT i, lower(hex(randomblob(16))) AS id FROM seq WHERE $n > 0;
      INSERT INTO players(id, secret_hash, name, created) SELECT id, 'none', 'Filler', 0 FROM fill;
      INSERT INTO scores(board, player_id, score) SELECT '$board', id, $score FROM fill;
      COMMIT; PRAGMA wal_checkpoint(TRUNCATE);" > /dev/null
    echo "bench: $n players filled into $store for $bin in $((SECONDS - started)) s" >&2
    echo "$db"
  else
    start_pg
    as_pg "$pgbin/createdb" -h "$work/pg" -U tallow "$name"
    db="postgresql:///$name?host=$work/pg&user=tallow"
    start_one_server "$bin" "$db"
    stop_one_server
    psql -q -v ON_ERROR_STOP=1 -h "$work/pg" -U tallow -d "$name" -c "BEGIN;
      CREATE TEMP TABLE fill AS SELECT i, md5(random()::text || i::text) AS id FROM generate_series(1, $n) i;
      INSERT INTO players(id, secret_hash, name, created) SELECT id, 'none', 'Filler', 0 FROM fill;
      INSERT INTO scores(board, player_id, score) SELECT '$board', id, $score FROM fill;
      COMMIT;" -c "VACUUM ANALYZE" > /dev/null
    echo "bench: $n players filled into $store for $bin in $((SECONDS - started)) s" >&2
    echo "$name"
  fi
}

# Score reports and board + own rank, per store and board size, for this build's
# server and BENCH_VS's (alternating), each run on a fresh copy of its board.
board_size_phase() {
  local sizes=${BENCH_BOARD_SIZES-"256 1000000"} stores=${BENCH_BOARD_STORES:-"sqlite postgresql"}
  local rounds=${BENCH_ROUNDS:-2} bins=("$build/tallowmoor-server") tags=("this build") store n i r db
  if [ -n "${BENCH_VS:-}" ]; then bins+=("$BENCH_VS"); tags+=("vs"); fi
  [ -z "$sizes" ] && return
  for store in $stores; do
    # Every board first, then each round runs every size with every build in
    # turn, so the sizes' figures of one round are minutes apart at most.
    local -A filled=()
    for n in $sizes; do
      for i in "${!bins[@]}"; do filled[$n:$i]=$(fill_board "$store" "${bins[$i]}" "$n"); done
    done
    for r in $(seq "$rounds"); do
      for n in $sizes; do
        for i in "${!bins[@]}"; do
          port=$((port + 1))
          if [ "$store" = sqlite ]; then
            db="$work/run-$port.sqlite"
            cp "${filled[$n:$i]}" "$db"
          else
            as_pg "$pgbin/createdb" -h "$work/pg" -U tallow -T "${filled[$n:$i]}" "r$port"
            db="postgresql:///r$port?host=$work/pg&user=tallow"
          fi
          start_one_server "${bins[$i]}" "$db"
          target=$port
          if [ "$front" = nginx ]; then start_nginx "$port"; fi
          "$build/tallowmoor-server-bench" --port "$target" --threads "$clients" --seconds "$seconds" \
            --label "$store, $n, ${tags[$i]}" | grep -E "score report|board \+ own" \
            || echo "bench: failures on $store with $n players (${tags[$i]})"
          if [ -n "${nginx_pid:-}" ]; then kill "$nginx_pid" 2> /dev/null || true; wait "$nginx_pid" 2> /dev/null || true; fi
          nginx_pid=
          stop_one_server
          if [ "$store" = sqlite ]; then rm -f "$db" "$db-wal" "$db-shm"; else as_pg "$pgbin/dropdb" -h "$work/pg" -U tallow "r$port"; fi
        done
      done
    done
  done
}

# Recorded runs for the verification phase: honest ones in $work/honest, and
# score-0 ones (a moment of play) in $work/flood.
record_runs() {
  local s
  mkdir -p "$work/honest" "$work/flood"
  for s in $(seq "${BENCH_REPLAYS:-24}"); do
    "$build/tallowmoor" --headless --autoplay --frames "${BENCH_REPLAY_FRAMES:-3600}" --seed "$s" \
      --record "$work/honest/$s.rep" --summary "$work/honest/$s.json" > /dev/null 2>&1
  done
  for s in $(seq 1001 $(( 1000 + ${BENCH_FLOOD:-100} ))); do
    "$build/tallowmoor" --headless --autoplay --frames 12 --seed "$s" \
      --record "$work/flood/$s.rep" --summary "$work/flood/$s.json" > /dev/null 2>&1
  done
}

# CPU seconds the replays took in the processes $@ (their waited children: the
# replayer programs), from /proc before they are stopped.
replay_cpu() {
  local ticks=0 p f
  for p in "$@"; do
    if f=$(cat "/proc/$p/stat" 2> /dev/null); then
      f=${f##*) }
      set -- $f
      ticks=$(( ticks + ${14} + ${15} ))
    fi
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }'
}

if [ -n "$setups" ]; then record_runs; fi
# Below the kernel's ephemeral range (32768 up), so no client socket holds them.
port=$(( 20000 + RANDOM % 5000 ))
echo "front: $front; set-up                       phase        requests, failures, throughput, latency"
for setup in $setups; do
  # database:processes[:replayer workers]
  IFS=: read -r db procs workers_here <<< "$setup"
  workers_here=${workers_here:-$workers}
  port=$((port + 1))
  case "$db" in
    sqlite) url="$work/bench-$port.sqlite" ;;
    postgresql)
      start_pg
      as_pg "$pgbin/createdb" -h "$work/pg" -U tallow "b$port"
      url="postgresql:///b$port?host=$work/pg&user=tallow" ;;
  esac
  pids=()
  worker_pids=()
  in_process=0
  [ "$db" = sqlite ] && in_process=$workers_here
  for i in $(seq "$procs"); do
    "$build/tallowmoor-server" --port "$port" --reuse-port --db "$url" --rate-ip 0 --rate-player 0 \
      --trusted-proxy 127.0.0.1 --no-access-log --threads "${BENCH_SERVER_THREADS:-64}" \
      --replayer "$build/tallowmoor" --replay-workers "$in_process" --verify-queue "${BENCH_VERIFY_QUEUE:-4}" \
      --port-file "$work/port-$port-$i" 2>> "$work/server.log" &
    pids+=($!)
    # One at a time: the first creates the tables.
    for _ in $(seq 200); do [ -s "$work/port-$port-$i" ] && break; sleep 0.05; done
  done
  if [ "$db" = postgresql ]; then
    for i in $(seq "$workers_here"); do
      "$build/tallowmoor-server" --verify-worker --db "$url" --replayer "$build/tallowmoor" \
        --replay-workers 1 2>> "$work/worker.log" &
      worker_pids+=($!)
    done
  fi
  target=$port
  if [ "$front" = nginx ]; then start_nginx "$port"; fi
  sampler_pid=
  if [ "$db" = sqlite ]; then
    sample_size "$url-wal" "$work/wal-$port" &
    sampler_pid=$!
  fi
  "$build/tallowmoor-server-bench" --port "$target" --threads "$clients" --seconds "$seconds" \
    --hostile "$hostile" --label "$db, $procs process(es)" \
    --replays "$work/honest" --flood "$work/flood" --retry-ms 500 || echo "bench: failures in $setup (see above)"
  if [ "$db" = postgresql ]; then
    echo "$db, $procs process(es)      replayers   $workers_here worker process(es), replays took $(replay_cpu "${worker_pids[@]}") s of CPU"
  else
    echo "$db, $procs process(es)      replayers   $workers_here thread(s) in the server, replays took $(replay_cpu "${pids[@]}") s of CPU"
  fi
  if [ -n "$sampler_pid" ]; then
    kill "$sampler_pid"
    echo "$db, $procs process(es)      write-ahead log at most $(( $(cat "$work/wal-$port" 2>/dev/null || echo 0) / 1024 )) KiB"
  fi
  if [ -n "${nginx_pid:-}" ]; then kill "$nginx_pid" 2> /dev/null || true; fi
  nginx_pid=
  for p in "${pids[@]}" "${worker_pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2>/dev/null || true
done
board_size_phase
