#!/usr/bin/env bash
# Load test of lumora-service with wrk at 64 connections: catalogue GET (brotli, as browsers ask) and the
# cloud-copy POST, with requests/s, p99 latency and the resident memory idle and after the load.
#
# Usage: bench/service/run.sh [build-dir]   (default: build-service next to the repository root)
#   ROUNDS=3        rounds; every configuration runs once per round, in turn, and the medians are reported
#   DURATION=10s    each wrk run
#   BASELINE=FILE   another lumora-service binary (an older build) measured side by side, on SQLite and, when
#                   the PostgreSQL runs are on, on PostgreSQL
#   POSTGRES=0      leave out the PostgreSQL runs (default: on when the server programs are installed); they
#                   use a throwaway server with fsync on (service/tests/postgres/server.sh --durable), a
#                   fresh database per round
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${1:-$repo/build-service}"
bin="$build/service/lumora-service"
duration="${DURATION:-10s}"
rounds="${ROUNDS:-3}"
[ -x "$bin" ] || { echo "build the service first: $bin not found" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
postgres="${POSTGRES:-}"
if [ -z "$postgres" ]; then
  if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then postgres=1; else postgres=0; fi
fi

tmp="$(mktemp -d)"
chmod 755 "$tmp"
pid=""
cleanup() {
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [ "$postgres" = 1 ] && "$repo/service/tests/postgres/server.sh" stop "$tmp/pg" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

configs=()
[ -n "${BASELINE:-}" ] && configs+=("baseline-sqlite")
configs+=("sqlite")
if [ "$postgres" = 1 ]; then
  "$repo/service/tests/postgres/server.sh" start "$tmp/pg" --durable
  pgurl="$(sed -n 1p "$tmp/pg")"
  [ -n "${BASELINE:-}" ] && configs+=("baseline-pg")
  configs+=("postgresql")
fi

ms() {  # wrk's latency ("812.00us", "3.51ms", "1.02s") in milliseconds
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/ && v !~ /ms$/) n *= 1000; printf "%.2f", n }'
}
rss() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }

# One configuration once: prints "config rps_get p99_get_ms rps_post p99_post_ms rss_idle rss_after errors".
measure() {
  local config="$1" round="$2" exe="$bin" db
  case "$config" in
    baseline-sqlite) exe="$BASELINE"; db=(--db "$tmp/$config-$round.db") ;;
    sqlite) db=(--db "$tmp/$config-$round.db") ;;
    postgresql | baseline-pg)
      [ "$config" = baseline-pg ] && exe="$BASELINE"
      local schema="${config//-/_}_$round"
      psql -q "$pgurl" -c "CREATE SCHEMA $schema" >/dev/null
      db=(--database "$pgurl?options=-c%20search_path%3D$schema") ;;
  esac
  # wrk's 64 connections all come from one address: the per-address caps are raised for the load test.
  "$exe" --port 0 "${db[@]}" --data "$repo/service/data" --no-web --max-connections-per-address 256 \
    --rate-limit catalogue=0/1m --rate-limit read=0/1m >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  for _ in $(seq 200); do grep -q '^listening on' "$tmp/out" 2>/dev/null && break; sleep 0.05; done
  local url
  url="$(sed -n 's/^listening on //p' "$tmp/out")"
  [ -n "$url" ] || { cat "$tmp/err" >&2; exit 1; }
  local idle get post
  idle="$(rss)"
  get="$(wrk -t2 -c64 -d"$duration" --latency -H 'Accept-Encoding: gzip, deflate, br' -H 'X-Product: lumora' \
    "$url/api/recipes?product=lumora")"
  post="$(wrk -t2 -c64 -d"$duration" --latency -s "$here/post-data.lua" "$url/api/mine/data")"
  local after errors
  after="$(rss)"
  errors="$(printf '%s\n%s\n' "$get" "$post" | awk '/Non-2xx|Socket errors/ {n++} END {print n + 0}')"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "$config" \
    "$(awk '/Requests\/sec/ {print $2}' <<<"$get")" "$(ms "$(awk '$1 == "99%" {print $2}' <<<"$get")")" \
    "$(awk '/Requests\/sec/ {print $2}' <<<"$post")" "$(ms "$(awk '$1 == "99%" {print $2}' <<<"$post")")" \
    "$idle" "$after" "$errors"
}

echo "rounds: $rounds, $duration per wrk run, 64 connections; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %10s %9s %10s %9s %9s %9s %6s\n' config "get/s" "get p99" "post/s" "post p99" "RSS idle" "RSS end" errors
for round in $(seq "$rounds"); do
  for config in "${configs[@]}"; do
    line="$(measure "$config" "$round")"
    echo "$line" >>"$tmp/results"
    printf '%-16s %10s %7sms %10s %7sms %7sMB %7sMB %6s\n' $line
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== medians of $rounds rounds"
printf '%-16s %10s %9s %10s %9s %9s %9s\n' config "get/s" "get p99" "post/s" "post p99" "RSS idle" "RSS end"
for config in "${configs[@]}"; do
  line="$config"
  for col in 2 3 4 5 6 7; do
    line="$line $(awk -v c="$config" -v k="$col" '$1 == c {print $k}' "$tmp/results" | sort -g |
      awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')"
  done
  printf '%-16s %10s %7sms %10s %7sms %7sMB %7sMB\n' $line
done
