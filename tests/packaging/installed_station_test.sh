#!/usr/bin/env bash
# An installed station as a desktop user meets it, run as a user who is not root (the
# user nobody through setpriv when the test runs as root): the program in <prefix>/bin
# beside the shared files of `cmake --install`, its data in the XDG data folder seeded
# from those files, the home disk recording into the data folder, a second disk the user
# may write recording at its root, and one the user may not write left out with one log
# line. The station starts headless with the demo cameras and stops cleanly on SIGTERM.
# A build tree and VIGILCORE_HOME keep their own program folders.
#
# Arguments: the build folder, the vigilcore-headless program, scripts/demo-cameras.
set -euo pipefail
build=$1 program=$2 demo=$3

tmp=$(mktemp -d)
station=
cleanup() {
    if [ -n "$station" ]; then kill -KILL "$station" 2>/dev/null || true; fi
    chmod -R u+w "$tmp" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
expect_line() {  # text file: the file holds the text
    grep -qF -- "$1" "$2" || { cat "$2" >&2; fail "no line with: $1"; }
}

chmod 755 "$tmp"
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" --component data >/dev/null
mkdir -p "$prefix/bin"
ln "$program" "$prefix/bin/vigilcore-headless" 2>/dev/null || cp "$program" "$prefix/bin/vigilcore-headless"
installed=$prefix/bin/vigilcore-headless
# A mark in the shared German file shows that the data folder was seeded from these files.
printf 'x_seeded_from=share\r\n' >> "$prefix/share/vigilcore/lang/Deutsch.lan"

home=$tmp/home open=$tmp/open-disk closed=$tmp/closed-disk
mkdir -p "$home" "$open" "$closed"
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chown nobody:nogroup "$home" "$open"
else
    as_user=()
fi
chmod 555 "$closed"
data=$home/.local/share/vigilcore
run_as_user() {
    "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin VIGILCORE_AUDIO=null \
        VIGILCORE_VOLUMES="/:$open:$closed" "$@"
}
echo "user: $("${as_user[@]}" id -un)"

# --check: what the installed station would use, creating nothing.
run_as_user "$installed" --check > "$tmp/check.txt" || { cat "$tmp/check.txt" >&2; fail "--check exit code $?"; }
expect_line "ok      program folder: $data/ (the XDG data folder of an installed program), made at the first start" "$tmp/check.txt"
expect_line "ok      shared files: $prefix/share/vigilcore/" "$tmp/check.txt"
expect_line "ok      disk /: " "$tmp/check.txt"
expect_line "records into $data/VCLog/" "$tmp/check.txt"
expect_line "records into $open/VCLog/" "$tmp/check.txt"
expect_line "--      disk $closed/: " "$tmp/check.txt"
expect_line "left out: no folder the station may write there" "$tmp/check.txt"
expect_line "Result: the station has what it needs." "$tmp/check.txt"
[ ! -e "$data" ] || fail "--check created $data"

# First start, headless, with the demo cameras.
run_as_user mkdir -p "$data/Profile"
run_as_user sh -c "\"$demo\" \"$data\" > \"$data/Profile/sources.lst\""
# Started as a plain command, so that $! is the station itself (setpriv and env exec it).
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin VIGILCORE_AUDIO=null \
    VIGILCORE_VOLUMES="/:$open:$closed" "$installed" > "$tmp/station.log" 2>&1 &
station=$!
for _ in $(seq 1 300); do
    grep -qF "System ready." "$tmp/station.log" && grep -qF "Initializing camera 3" "$tmp/station.log" && break
    kill -0 "$station" 2>/dev/null || { cat "$tmp/station.log" >&2; fail "the station ended at start"; }
    sleep 0.2
done
expect_line "System ready." "$tmp/station.log"
expect_line "Initializing camera 3" "$tmp/station.log"
expect_line "Log folder set up: $data/VCLog." "$tmp/station.log"
[ "$(grep -cF "Disk left out of recording (no folder the station may write there): $closed/" "$tmp/station.log")" = 1 ] ||
    { cat "$tmp/station.log" >&2; fail "not one line for the disk left out"; }
grep -qF "x_seeded_from=share" "$data/Lang/Deutsch.lan" || fail "Lang/ not seeded from the shared files"
for f in Lang/default.lan Lang/English.lan Profile/cam0.wav Profile/Sen7.wav Profile/FloorMap.jpg Log.db; do
    [ -f "$data/$f" ] || fail "$data/$f missing"
done
[ -d "$data/VCLog/video" ] || fail "no log folder in the data folder"
[ ! -e "$closed/VCLog" ] || fail "a folder appeared on the disk left out"

kill -TERM "$station"
rc=0
wait "$station" || rc=$?
station=
[ "$rc" = 0 ] || { cat "$tmp/station.log" >&2; fail "exit code $rc after SIGTERM"; }
expect_line "System shut down." "$tmp/station.log"
[ -f "$data/Profile/system.dat" ] || fail "settings not saved at the stop"

# A build tree keeps its data beside the program; VIGILCORE_HOME wins over both.
env -i HOME="$home" PATH=/usr/bin:/bin VIGILCORE_AUDIO=null VIGILCORE_VOLUMES="$open" \
    "$program" --check > "$tmp/build-tree.txt" || true
expect_line "program folder: $(cd "$(dirname "$program")" && pwd)/ (the program's own folder)" "$tmp/build-tree.txt"
run_as_user env VIGILCORE_HOME="$open/station" "$installed" --check > "$tmp/home.txt" || true
expect_line "program folder: $open/station/ (VIGILCORE_HOME)" "$tmp/home.txt"

echo "installed station as $("${as_user[@]}" id -un): passed"
