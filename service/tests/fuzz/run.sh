#!/usr/bin/env bash
# Builds the service's fuzz targets with clang and runs each for SECONDS (default 45).
# Usage: service/tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
seconds="${2:-45}"
command -v clang++ >/dev/null || { echo "clang++ is missing: scripts/setup installs it" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# Seeds: each input is [coding][bytes per read][head length][head][body].
seeds="$build/seeds"
corpus="$build/corpus"
mkdir -p "$seeds" "$corpus"
json='{"anonId":"ABCDEFGH","kind":"tasks","data":[1,{"a":"b"}],"text":"\u4f60\u597d"}'
printf '\000\020\026/api/mine/data?a=b+c%%20%s' "$json" >"$seeds/plain"
{ printf '\001\100\014/api/x?q=1&r'; printf '%s' "$json" | gzip -c; } >"$seeds/gzip"
{ printf '\001\003\004gzip'; head -c 200000 /dev/zero | gzip -c; } >"$seeds/bomb"

"$build/fuzz_request" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
  "$corpus" "$seeds"
