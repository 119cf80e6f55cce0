#!/usr/bin/env bash
# A throwaway PostgreSQL server for the service's tests and benchmark: a fresh cluster in a folder of its
# own under the temporary directory, listening on 127.0.0.1 at a free port, its socket in that folder.
#   server.sh start STATE [--durable]   writes the address (first line) and the folder to STATE
#   server.sh stop STATE                stops the server and removes its folder
# Without --durable the server skips fsync (tests check behaviour, not the disk); the benchmark passes
# --durable so that every commit is flushed as on a real server. PostgreSQL refuses to run as root: as root
# the cluster belongs to the "postgres" user that Debian's postgresql package creates.
set -euo pipefail
cmd="${1:-}" state="${2:-}"
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE [--durable]" >&2; exit 2; }

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL server programs not found under /usr/lib/postgresql (apt-get install postgresql)" >&2
  exit 1
fi
owner=""
if [ "$(id -u)" = 0 ]; then
  id postgres >/dev/null 2>&1 || { echo "as root, the cluster needs the postgres user (apt-get install postgresql)" >&2; exit 1; }
  owner=postgres
fi
as_owner() { if [ -n "$owner" ]; then runuser -u "$owner" -- "$@"; else "$@"; fi; }

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir="$(sed -n 2p "$state")"
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in */lumora-pg-*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

case "$cmd" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "usage: $0 start|stop STATE [--durable]" >&2; exit 2 ;;
esac

stop  # a server a killed run left behind
durable=0
[ "${3:-}" = "--durable" ] && durable=1
dir="$(mktemp -d "${TMPDIR:-/tmp}/lumora-pg-XXXXXX")"
chmod 755 "$dir"
[ -n "$owner" ] && chown "$owner" "$dir"
as_owner "$bindir/initdb" -D "$dir/data" --auth=trust --username=lumora --encoding=UTF8 --locale=C -N \
  >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
settings=(-c listen_addresses=127.0.0.1 -k "$dir" -c max_connections=300 -c shared_buffers=32MB)
[ "$durable" = 1 ] || settings+=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
# A port that another program holds makes the start fail; then the next one is tried.
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "-p $port ${settings[*]}" start \
    >/dev/null 2>&1; then
    "$bindir/createdb" -h 127.0.0.1 -p "$port" -U lumora lumora_test
    printf 'postgresql://lumora@127.0.0.1:%s/lumora_test\n%s\n' "$port" "$dir" >"$state"
    echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port, folder $dir"
    exit 0
  fi
done
cat "$dir/server.log" >&2 || true
rm -rf "$dir"
echo "the PostgreSQL test server did not start" >&2
exit 1
