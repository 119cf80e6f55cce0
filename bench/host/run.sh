#!/usr/bin/env bash
# Desktop program benchmarks, side by side with Debian Chromium in --app mode on the same interface:
#   1. cold start to "UI ready" (page loaded, its scripts ran, program exited through its normal exit path)
#   2. peak memory (summed PSS of the program and all its helper processes)
#   3. binary size with the embedded interface
# Usage: bench/host/run.sh [path/to/lumora] [ui-dist-folder]
# Needs: Xvfb, dbus-daemon, hyperfine, chromium, node, python3, WebKitWebDriver, lumora-service. Runs on a private X display and session bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
lumora="$(realpath "${1:-$root/build-host/host/lumora}")"
dist="$(realpath "${2:-$root/ui/dist}")"
runs="${RUNS:-15}"
[ -x "$lumora" ] || { echo "no lumora binary at $lumora" >&2; exit 1; }
[ -f "$dist/index.html" ] || { echo "no index.html in $dist" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS="$(dbus-daemon --session --fork --print-address=1 --print-pid=1 > "$work/bus"; head -n1 "$work/bus")"
pids+=("$(sed -n 2p "$work/bus")")
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export NO_AT_BRIDGE=1
mkdir -p "$HOME"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dist" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/index.html"
chromium_cmd="node --experimental-websocket $here/chromium_ready.mjs $url $work/chromium-profile"

# The memory run with the Meals page needs its catalogue: the reference service serves the same files and
# answers it (SERVICE_BIN, default build/service/lumora-service).
service="${SERVICE_BIN:-$root/build/service/lumora-service}"
[ -x "$service" ] || { echo "no lumora-service at $service (set SERVICE_BIN)" >&2; exit 1; }
sport="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$service" --host 127.0.0.1 --port "$sport" --db "$work/service.db" --web-root "$dist" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$sport/index.html" >/dev/null && break; sleep 0.1; done
origin="http://127.0.0.1:$sport"

echo "== cold start to UI ready (warm-up 3, $runs runs each)"
hyperfine --warmup 3 --runs "$runs" --export-json "$work/start.json" \
  -n lumora "$lumora --bench-exit-on-load" \
  -n "chromium --app" "$chromium_cmd"
python3 - "$work/start.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"{r['command']}: median {r['median']:.3f} s, mean {r['mean']:.3f} s, min {r['min']:.3f} s")
print(f"lumora / chromium (median): {results[0]['median'] / results[1]['median']:.2f}")
PY

echo "== peak memory (PSS of the whole process tree), median of 5"
for name in lumora chromium; do
  for i in 1 2 3 4 5; do
    if [ "$name" = lumora ]; then
      python3 "$here/peak_memory.py" -- "$lumora" --bench-exit-on-load
    else
      python3 "$here/peak_memory.py" --exclude node -- $chromium_cmd
    fi
  done | sed -n 's/peak_pss_mib=\([0-9.]*\).*/\1/p' | sort -n | sed -n 3p | sed "s/^/$name peak MiB: /"
done

echo "== peak memory with the Today page and then the Meals page shown once (driven, catalogue from the service), median of 5"
for name in lumora chromium; do
  for i in 1 2 3 4 5; do
    if [ "$name" = lumora ]; then
      python3 "$here/peak_memory.py" --exclude WebKitWebDriver --exclude python3 -- \
        python3 "$here/lumora_meals.py" "$lumora" --service "$origin"
    else
      python3 "$here/peak_memory.py" --exclude node -- \
        node --experimental-websocket "$here/chromium_ready.mjs" "$origin/index.html" "$work/chromium-meals" --then-meals
    fi
  done | sed -n 's/peak_pss_mib=\([0-9.]*\).*/\1/p' | sort -n | sed -n 3p | sed "s/^/$name peak MiB (Today + Meals): /"
done

echo "== binary size"
strip -o "$work/lumora.stripped" "$lumora"
echo "lumora (stripped, interface embedded): $(stat -c %s "$work/lumora.stripped") bytes"
echo "interface files: $(du -sb "$dist" | cut -f1) bytes in $(find "$dist" -type f | wc -l) files"
