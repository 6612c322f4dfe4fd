#!/usr/bin/env bash
# Builds both Debian packages twice with dpkg-buildpackage, without the
# tests, from two copies of the source tree in folders of different names
# and depths, and checks that each .deb is the same bytes both times.
# dpkg-buildpackage itself takes SOURCE_DATE_EPOCH from debian/changelog and
# sets the umask to 022, so nothing is set here: these are the packages that
# anyone builds from this source. On a difference, diffoscope (where
# installed) shows where they part. With --against, the packages that an
# earlier dpkg-buildpackage of the same source wrote into FOLDER stand for
# the first build, whether or not that build ran the tests.
# Usage: packaging/reproducible_test.sh [--against FOLDER] [JOBS]
set -u
source "$(dirname "$0")/common.sh"

source_dir=$(cd "$(dirname "$0")/.." && pwd)
earlier=
if [ "${1:-}" = --against ]; then
    earlier=$(cd "$2" && pwd) || fail "no folder $2"
    shift 2
fi
jobs=${1:-2}
command -v dpkg-buildpackage >/dev/null || skip "dpkg-buildpackage is not installed (Debian package dpkg-dev)"
make_scratch

build_packages() {
    local tree=$1
    copy_source_tree "$source_dir" "$tree"
    (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$tree.log" 2>&1 \
        || { tail -n 50 "$tree.log"; fail "dpkg-buildpackage in $tree"; }
}

second=$scratch/another/build-tree/programmi-in-italiano-1.0.0
if [ -n "$earlier" ]; then
    debs=("$earlier"/*_"$(dpkg --print-architecture)".deb)
else
    first=$scratch/one/programmi-in-italiano
    build_packages "$first"
    debs=("$(dirname "$first")"/*.deb)
fi
[ ${#debs[@]} -eq 2 ] && [ -f "${debs[0]}" ] || fail "not the two packages of a first build: ${debs[*]}"
build_packages "$second"

for deb in "${debs[@]}"; do
    name=$(basename "$deb")
    other=$(dirname "$second")/$name
    [ -f "$other" ] || fail "no $other"
    if ! cmp "$deb" "$other"; then
        if command -v diffoscope >/dev/null; then
            diffoscope "$deb" "$other"
        else
            echo "note: diffoscope is not installed (Debian package diffoscope); the file lists:"
            diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other")
        fi
        fail "two builds of $name differ"
    fi
    echo "$name: two builds, the same $(stat -c %s "$deb") bytes"
done
