#!/usr/bin/env bash
# Load test of lumora-service with wrk at 64 connections: catalogue GET (brotli, as browsers ask) and the
# cloud-copy POST. Prints requests/s, latency percentiles and the resident memory idle and under load.
# Usage: bench/service/run.sh [build-dir]   (default: build-service next to the repository root)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${1:-$repo/build-service}"
bin="$build/service/lumora-service"
duration="${DURATION:-10s}"
[ -x "$bin" ] || { echo "build the service first: $bin not found" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }

tmp="$(mktemp -d)"
out="$tmp/out"
# wrk's 64 connections all come from one address: the per-address caps are raised for the load test.
"$bin" --port 0 --db "$tmp/bench.db" --data "$repo/service/data" --no-web --max-connections-per-address 256 \
  --rate-limit catalogue=0/1m --rate-limit read=0/1m >"$out" 2>"$tmp/err" &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
for _ in $(seq 100); do grep -q '^listening on' "$out" 2>/dev/null && break; sleep 0.05; done
url="$(sed -n 's/^listening on //p' "$out")"
[ -n "$url" ] || { cat "$tmp/err" >&2; exit 1; }
rss() { awk '/^VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$pid/status"; }

echo "service: $url (pid $pid)"
echo "idle RSS after start: $(rss)"
if command -v curl >/dev/null; then
  size="$(curl -s -H 'Accept-Encoding: br' -o /dev/null -w '%{size_download}' "$url/api/recipes?product=lumora")"
  plain="$(curl -s -o /dev/null -w '%{size_download}' "$url/api/recipes?product=lumora")"
  echo "recipes reply: $plain bytes, $size bytes with brotli"
fi

echo "== catalogue GET /api/recipes?product=lumora (Accept-Encoding: br), 64 connections, $duration"
wrk -t2 -c64 -d"$duration" --latency -H 'Accept-Encoding: gzip, deflate, br' -H 'X-Product: lumora' \
  "$url/api/recipes?product=lumora" | grep -E 'Requests/sec|Latency|50%|90%|99%|Non-2xx|Socket errors'
echo "RSS after catalogue load: $(rss)"

echo "== cloud-copy POST /api/mine/data (20 tasks, ~1.6 KB), 64 connections, $duration"
wrk -t2 -c64 -d"$duration" --latency -s "$here/post-data.lua" "$url/api/mine/data" |
  grep -E 'Requests/sec|Latency|50%|90%|99%|Non-2xx|Socket errors'
echo "RSS after cloud-copy load: $(rss)"
sleep 6  # keep-alive connections close
echo "idle RSS after load: $(rss)"
