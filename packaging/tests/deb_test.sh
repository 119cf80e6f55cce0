#!/usr/bin/env bash
# Builds the Debian packages from a finished build tree with CPack and checks them the way a machine that
# installs them would: control fields and contents, lintian, an installation into a throwaway root with the
# maintainer scripts, the service started from the installed files with its unit's command line, the
# installed desktop program started on a private X server, and removal and purge.
# Usage: deb_test.sh BUILD_DIR   (environment: LUMORA_VERSION, LUMORA_SOURCE_DIR, CPACK_COMMAND, LUMORA_APP_ID)
set -euo pipefail

build="$(realpath "$1")"
version="${LUMORA_VERSION:?}"
source_dir="${LUMORA_SOURCE_DIR:?}"
cpack="${CPACK_COMMAND:-cpack}"
app_id="${LUMORA_APP_ID:?}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every tool is needed: a missing one fails the test.
for tool in "$cpack" dpkg dpkg-deb dpkg-query lintian ldd objdump python3 systemd-analyze man Xvfb xauth \
  dbus-daemon timeout; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup installs it)"
done
[ "$(id -u)" = 0 ] || die "dpkg --root needs root to give the installed files their owners; run as root"

work="$(mktemp -d /tmp/lumora-deb-test.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

arch="$(dpkg --print-architecture)"
host_deb="$work/out/lumora_${version}_${arch}.deb"
service_deb="$work/out/lumora-service_${version}_${arch}.deb"

echo "== cpack -G DEB"
(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  die "cpack failed"
}
made="$(cd "$work/out" && ls -1 ./*.deb | sed 's#^\./##' | sort | tr '\n' ' ')"
expected="$(printf '%s\n' "lumora_${version}_${arch}.deb" "lumora-service_${version}_${arch}.deb" | sort | tr '\n' ' ')"
[ "$made" = "$expected" ] || die "cpack made [$made], expected [$expected]"

echo "== control fields"
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$host_deb" "$service_deb"; do
  name="$(basename "$deb" | cut -d_ -f1)"
  [ "$(field "$deb" Package)" = "$name" ] || fail "$deb: Package is $(field "$deb" Package)"
  [ "$(field "$deb" Version)" = "$version" ] || fail "$name: Version is $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$name: Architecture is $(field "$deb" Architecture)"
  [ "$(field "$deb" Priority)" = optional ] || fail "$name: Priority is $(field "$deb" Priority)"
  [[ "$(field "$deb" Section)" == non-free/* ]] || fail "$name: Section $(field "$deb" Section) is not non-free"
  [[ "$(field "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^@]+\>$ ]] || fail "$name: Maintainer $(field "$deb" Maintainer)"
  [ -n "$(field "$deb" Description | sed -n 2p)" ] || fail "$name: no long description"
done
grep -qx '/etc/default/lumora-service' <(dpkg-deb --ctrl-tarfile "$service_deb" | tar -xO ./conffiles) ||
  fail "lumora-service: /etc/default/lumora-service is not a conffile"

# Depends, checked against a second source: the libraries each binary names (NEEDED), resolved by the dynamic
# linker and owned by packages of this machine, must all be in Depends, and every dependency must be
# installed here in a version that satisfies it.
depends_names() { field "$1" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | sed '/^$/d' | sort -u; }
owner_of() {
  local path="$1" alt
  alt="$( [[ "$path" == /usr/* ]] && echo "${path#/usr}" || echo "/usr$path")"
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null; } |
    head -n1 | cut -d: -f1
}
check_library_depends() {
  local deb="$1" binary="$2" name soname path pkg
  name="$(field "$deb" Package)"
  mkdir -p "$work/x/$name"
  dpkg-deb -x "$deb" "$work/x/$name"
  local deps
  deps="$(depends_names "$deb")"
  while read -r soname; do
    path="$(ldd "$work/x/$name$binary" | awk -v s="$soname" '$1 == s && $2 == "=>" && $3 ~ /^\// { print $3 }')"
    [ -n "$path" ] || { fail "$name: $soname is not found by the dynamic linker"; continue; }
    pkg="$(owner_of "$path")"
    [ -n "$pkg" ] || { fail "$name: no package owns $path"; continue; }
    grep -Fqx "$pkg" <<<"$deps" || fail "$name: links $soname from $pkg, which Depends lacks"
  done < <(objdump -p "$work/x/$name$binary" | awk '$1 == "NEEDED" { print $2 }')
  local clause dep op ver have relation='\((>=|<=|>>|<<|=) *([^)]+)\)'
  while read -r clause; do
    dep="$(sed 's/ *(.*//' <<<"$clause")"
    have="$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' "$dep" 2>/dev/null || true)"
    [[ "$have" == "ii "* ]] || { fail "$name: dependency $dep is not installed on this machine"; continue; }
    if [[ "$clause" =~ $relation ]]; then
      op="${BASH_REMATCH[1]}" ver="${BASH_REMATCH[2]}"
      dpkg --compare-versions "${have#ii }" "$(sed 's/>>/gt/;s/<</lt/;s/>=/ge/;s/<=/le/;s/=/eq/' <<<"$op")" "$ver" ||
        fail "$name: $dep ${have#ii } does not satisfy ($op $ver)"
    fi
  done < <(field "$deb" Depends | sed 's/, */\n/g')
}
check_library_depends "$host_deb" /usr/bin/lumora
check_library_depends "$service_deb" /usr/bin/lumora-service
for dep in libwebkit2gtk-4.1-0 libgtk-3-0 fonts-noto-cjk fonts-noto-color-emoji; do
  depends_names "$host_deb" | grep -Fqx "$dep" || fail "lumora does not depend on $dep"
done
for dep in libsqlite3-0 libsodium23 libbrotli1 zlib1g libpq5; do
  depends_names "$service_deb" | grep -Fqx "$dep" || fail "lumora-service does not depend on $dep"
done

echo "== contents"
contents() { dpkg-deb -c "$1" | awk '{ sub(/^\./, "", $6); print $1, $2, $6 }'; }
expect_file() { # deb mode path
  grep -qx -- "$2 root/root $3" <(contents "$1") || fail "$(basename "$1"): no $3 with mode $2 owned by root"
}
expect_file "$host_deb" -rwxr-xr-x /usr/bin/lumora
expect_file "$host_deb" -rw-r--r-- "/usr/share/applications/$app_id.desktop"
for size in 16 24 32 48 64 128 256; do
  expect_file "$host_deb" -rw-r--r-- "/usr/share/icons/hicolor/${size}x${size}/apps/lumora.png"
done
expect_file "$host_deb" -rw-r--r-- /usr/share/icons/hicolor/scalable/apps/lumora.svg
expect_file "$service_deb" -rwxr-xr-x /usr/bin/lumora-service
expect_file "$service_deb" -rw-r--r-- /usr/lib/systemd/system/lumora-service.service
expect_file "$service_deb" -rw------- /etc/default/lumora-service
expect_file "$service_deb" -rw-r--r-- /usr/share/lumora-service/web/index.html
for pkg in lumora lumora-service; do
  deb="$work/out/${pkg}_${version}_${arch}.deb"
  expect_file "$deb" -rw-r--r-- "/usr/share/doc/$pkg/copyright"
  expect_file "$deb" -rw-r--r-- "/usr/share/doc/$pkg/changelog.gz"
  expect_file "$deb" -rw-r--r-- "/usr/share/man/man1/$pkg.1.gz"
  # Nothing outside the places a package may write to.
  while read -r stray; do
    fail "$pkg: unexpected path $stray"
  done < <(contents "$deb" | awk '{ print $3 }' | grep -v -e '^/usr/' -e '^/etc/default/' -e '^/$' -e '^/etc/$' || true)
done
# The whole content folder, byte for byte, and the web edition the service serves.
diff -rq "$source_dir/service/data" "$work/x/lumora-service/usr/share/lumora-service/data" >&2 ||
  fail "the packaged data folder differs from service/data"
for png in "$work"/x/lumora/usr/share/icons/hicolor/*x*/apps/lumora.png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  dims="$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")"
  [ "$dims" = "$size" ] || fail "icon $png is $dims"
done
# The changelog names this version, and the copyright file is machine-readable with a licence for every
# Files paragraph.
zcat "$work/x/lumora/usr/share/doc/lumora/changelog.gz" | head -n1 | grep -q "^lumora ($version) " ||
  fail "the changelog does not start with version $version"
copyright="$work/x/lumora/usr/share/doc/lumora/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: no Format line"
awk '/^Files:/ { files = 1 } /^License:/ { if (files) { files = 0 } } /^$/ { if (files) bad = 1 } END { exit bad }' \
  "$copyright" || fail "copyright: a Files paragraph without License"
# The update manifest that ships tells Linux users which package file to install.
python3 - "$work/x/lumora-service/usr/share/lumora-service/data/update.json" "lumora_${version}_${arch}.deb" "$version" <<'PY' || fail "update.json: the linux entry does not name the package"
import json, sys
linux = json.load(open(sys.argv[1]))["platforms"]["linux"]
assert linux["version"] == sys.argv[3], linux["version"]
assert sys.argv[2] in linux["notes"], linux["notes"]
PY

echo "== lintian"
# Exit status 1 means error tags, anything else but 0 that lintian itself failed; warnings are shown.
lintian_status=0
lintian --tag-display-limit 0 --display-info "$host_deb" "$service_deb" >"$work/lintian.log" 2>&1 ||
  lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" = 0 ] || fail "lintian ended with $lintian_status"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

echo "== install into a throwaway root (dpkg --root, maintainer scripts run with DPKG_ROOT)"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
# The libraries and fonts are this machine's (checked above), not the empty root's: --force-depends.
dpkg_root() { dpkg --root="$root" --force-script-chrootless --force-depends --log="$work/dpkg.log" "$@"; }
dpkg_root -i "$host_deb" "$service_deb" >"$work/dpkg-install.log" 2>&1 || {
  cat "$work/dpkg-install.log" >&2
  die "dpkg -i into the throwaway root failed"
}
for pkg in lumora lumora-service; do
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}' "$pkg")" = "ii " ] ||
    fail "$pkg is not installed and configured in the root"
done
unit="$root/usr/lib/systemd/system/lumora-service.service"
[ -L "$root/etc/systemd/system/multi-user.target.wants/lumora-service.service" ] ||
  fail "postinst did not enable lumora-service.service"

echo "== the unit"
# systemd-analyze checks every directive; only the binary's place is moved into the root.
mkdir -p "$work/unit"
sed "s#^ExecStart=/usr/bin/#ExecStart=$root/usr/bin/#" "$unit" >"$work/unit/lumora-service.service"
verify="$(MANPATH="$root/usr/share/man" systemd-analyze verify "$work/unit/lumora-service.service" 2>&1)" ||
  fail "systemd-analyze verify failed"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(unit_value DynamicUser)" = yes ] || fail "the unit does not run as a user of its own"
[ "$(unit_value StateDirectory)" = lumora-service ] || fail "the unit has no state folder"
[ "$(unit_value ProtectSystem)" = strict ] || fail "ProtectSystem is not strict"
for key in NoNewPrivileges ProtectHome PrivateTmp; do
  [ "$(unit_value "$key")" = yes ] || fail "$key is not yes"
done
[ "$(unit_value RestrictAddressFamilies)" = "AF_INET AF_INET6 AF_UNIX" ] || fail "RestrictAddressFamilies"
[ "$(unit_value EnvironmentFile)" = "-/etc/default/lumora-service" ] || fail "EnvironmentFile"

echo "== the installed service, started with the unit's command line"
read -r -a exec_start <<<"$(unit_value ExecStart)"
[ "${exec_start[0]}" = /usr/bin/lumora-service ] || fail "ExecStart runs ${exec_start[0]}"
exec_start[0]="$root${exec_start[0]}"
# The unit's environment, then what an operator's /etc/default file would set: a free port and a state
# folder of this test.
unit_env=()
while read -r line; do
  read -r -a assignments <<<"$line"
  unit_env+=("${assignments[@]}")
done < <(unit_value Environment)
printf '%s\n' "${unit_env[@]}" | grep -qx 'LUMORA_HOST=127.0.0.1' || fail "the unit does not listen on 127.0.0.1"
printf '%s\n' "${unit_env[@]}" | grep -qx 'LUMORA_PORT=8787' || fail "the unit does not use port 8787"
printf '%s\n' "${unit_env[@]}" | grep -qx 'LUMORA_DB=/var/lib/lumora-service/lumora.db' ||
  fail "the unit does not keep its database in the state folder"
grep -v '^\s*\(#\|$\)' "$root/etc/default/lumora-service" && fail "the shipped /etc/default file sets something"
# The operator fills in who runs the service on the two lines the file offers for it. systemd reads the
# file as NAME=VALUE lines, comments skipped and surrounding quotes taken off; so does this test.
sed -i -e 's/^#LUMORA_OPERATOR_NAME=$/LUMORA_OPERATOR_NAME="星光家庭 工作室"/' \
  -e 's/^#LUMORA_OPERATOR_CONTACT=$/LUMORA_OPERATOR_CONTACT=privacy@example.org/' "$root/etc/default/lumora-service"
operator_env=()
while IFS='=' read -r key value; do
  value="${value%\"}"
  operator_env+=("$key=${value#\"}")
done < <(grep -v '^\s*\(#\|$\)' "$root/etc/default/lumora-service")
[ "${#operator_env[@]}" = 2 ] || fail "the settings file offers no LUMORA_OPERATOR_NAME and LUMORA_OPERATOR_CONTACT lines"
state="$work/state"
mkdir -p "$state" "$work/service-home"
# A release the installed manifest alone announces: the answer below proves which data folder is read.
python3 - "$root/usr/share/lumora-service/data/update.json" <<'PY'
import json, sys
path = sys.argv[1]
manifest = json.load(open(path))
manifest["platforms"]["linux"]["version"] = "99.0.0"
json.dump(manifest, open(path, "w"), ensure_ascii=False)
PY
env -i PATH=/usr/bin:/bin HOME="$work/service-home" "${unit_env[@]}" "${operator_env[@]}" LUMORA_PORT=0 \
  LUMORA_DB="$state/lumora.db" \
  "${exec_start[@]}" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
pids+=("$service_pid")
for _ in $(seq 150); do
  grep -q '^listening on ' "$work/service.out" && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
address="$(sed -n 's#^listening on \(http://127\.0\.0\.1:[0-9]*\)$#\1#p' "$work/service.out")"
[ -n "$address" ] || {
  cat "$work/service.out" "$work/service.err" >&2
  die "the installed service did not start"
}
python3 - "$address" "$root/usr/share/lumora-service" "lumora_${version}_${arch}.deb" <<'PY' || fail "the installed service answers wrongly"
import glob, json, sys, urllib.request
address, share, package = sys.argv[1:]
def get(path):
    with urllib.request.urlopen(address + path, timeout=10) as r:
        return r.status, r.read()
status, body = get("/api/recipes?product=lumora")
recipes = json.loads(body)
ids = {r["id"] for f in sorted(glob.glob(share + "/data/recipes*.json")) for r in json.load(open(f))}
assert status == 200 and recipes.get("ok") is True, (status, body[:200])
assert {r["id"] for r in recipes["list"]} == ids, "the catalogue is not the installed recipes"
assert len(ids) > 0
status, body = get("/")
assert status == 200 and body == open(share + "/web/index.html", "rb").read(), "/ is not the installed web edition"
status, body = get("/policy/lumora/privacy")
page = body.decode()
assert status == 200 and "星光家庭 工作室" in page and "privacy@example.org" in page, "the operator from /etc/default is not in the privacy policy"
assert "未设置" not in page, "the privacy policy still shows a placeholder"
request = urllib.request.Request(
    address + "/api/update/check",
    data=json.dumps({"product": "lumora", "platform": "deskhost", "currentVersion": "1.4.0"}).encode(),
    headers={"Content-Type": "application/json", "User-Agent": "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"})
with urllib.request.urlopen(request, timeout=10) as r:
    reply = json.loads(r.read())
assert reply.get("hasUpdate") is True and reply.get("version") == "99.0.0", reply
assert package in reply.get("notes", ""), reply
PY
[ -s "$state/lumora.db" ] || fail "the service did not create its SQLite file in the state folder"

echo "== the installed desktop program under Xvfb"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
pids+=("$(sed -n 2p "$work/bus")")
desktop_home="$work/desktop-home"
mkdir -p "$desktop_home"
status=0
env -i PATH=/usr/bin:/bin HOME="$desktop_home" DISPLAY=":$(head -n1 "$work/display")" \
  DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")" XDG_DATA_HOME="$desktop_home/data" \
  XDG_CACHE_HOME="$desktop_home/cache" XDG_CONFIG_HOME="$desktop_home/config" NO_AT_BRIDGE=1 \
  LUMORA_SERVICE="$address" timeout 120 "$root/usr/bin/lumora" --bench-exit-on-load \
  >"$work/lumora.out" 2>"$work/lumora.err" || status=$?
if [ "$status" != 0 ]; then
  cat "$work/lumora.out" "$work/lumora.err" >&2
  fail "the installed lumora --bench-exit-on-load ended with $status"
fi
# The embedded interface ran: its first start wrote the family's store into the web view's local storage
# of the program's own origin, inside the data folder named by the application id.
python3 - "$desktop_home/data/$app_id/localstorage" <<'PY' || fail "the installed lumora's page wrote no store under \$XDG_DATA_HOME/$app_id"
import glob, sqlite3, sys
files = glob.glob(sys.argv[1] + "/lumora_app_*.localstorage")
assert files, "no local storage of lumora://app"
assert sqlite3.connect(files[0]).execute("SELECT count(*) FROM ItemTable").fetchone()[0] > 0, "empty store"
PY

kill -TERM "$service_pid"
service_status=0
wait "$service_pid" || service_status=$?
[ "$service_status" = 0 ] || fail "the service ended with $service_status after SIGTERM"

echo "== remove and purge"
dpkg_root -r lumora-service >"$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log" >&2; fail "dpkg -r failed"; }
[ ! -e "$unit" ] && [ ! -e "$root/usr/bin/lumora-service" ] || fail "remove left the program or its unit"
[ -e "$root/etc/default/lumora-service" ] || fail "remove took the conffile, which only purge may"
# The families' database, where systemd keeps a DynamicUser's state folder, outlives even a purge.
mkdir -p "$root/var/lib/private/lumora-service"
cp "$state/lumora.db" "$root/var/lib/private/lumora-service/lumora.db"
dpkg_root -P lumora-service lumora >"$work/dpkg-purge.log" 2>&1 || { cat "$work/dpkg-purge.log" >&2; fail "dpkg -P failed"; }
cmp -s "$state/lumora.db" "$root/var/lib/private/lumora-service/lumora.db" || fail "purge touched the database"
grep -q 'database in /var/lib/lumora-service was kept' "$work/dpkg-purge.log" || fail "purge did not say it kept the database"
[ ! -e "$root/etc/default/lumora-service" ] || fail "purge left /etc/default/lumora-service"
[ ! -e "$root/etc/systemd/system/multi-user.target.wants/lumora-service.service" ] || fail "purge left the unit enabled"
left="$(cd "$root" && find usr etc -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "purge left files: $left"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages: $(basename "$host_deb") $(basename "$service_deb"): all checks passed"
