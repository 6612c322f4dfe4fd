#!/usr/bin/env bash
# Builds the suite's .deb and the grader's twice, in two build folders of
# different names and depths, with the same SOURCE_DATE_EPOCH, and checks
# that each package is the same bytes both times. On a difference,
# diffoscope (where installed) shows where they part.
# Usage: packaging/reproducible_test.sh [JOBS]
set -u
source "$(dirname "$0")/common.sh"

source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-2}
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed (Debian package dpkg)"
make_scratch

# The time of the last commit, as a release build would take it; a fixed
# one outside a git checkout.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1766534400)
fi
export SOURCE_DATE_EPOCH
# cpack gives the three members of the .deb modes that follow the umask:
# both builds take 022, the umask that dpkg-buildpackage sets.
umask 022

# Builds only what the packages hold (the grader is built from the
# tests' cases, so they are configured too), then packages it.
build_package() {
    local build=$1
    cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF >"$build.log" 2>&1 \
        && cmake --build "$build" -j "$jobs" --target package_contents >>"$build.log" 2>&1 \
        && (cd "$build" && cpack -G DEB -B "$build/package" \
            && cpack -G DEB --config CPackVerificaConfig.cmake -B "$build/package") >>"$build.log" 2>&1 \
        || { cat "$build.log"; fail "building the packages in $build"; }
}

first=$scratch/one
second=$scratch/another/build-tree
mkdir -p "$(dirname "$second")"
build_package "$first"
build_package "$second"

debs=("$first"/package/*.deb)
[ ${#debs[@]} -eq 2 ] && [ -f "${debs[0]}" ] || fail "not the two packages in $first/package"
for deb in "${debs[@]}"; do
    name=$(basename "$deb")
    [ -f "$second/package/$name" ] || fail "$second/package has no $name"
    if ! cmp "$first/package/$name" "$second/package/$name"; then
        if command -v diffoscope >/dev/null; then
            diffoscope "$first/package/$name" "$second/package/$name"
        else
            echo "note: diffoscope is not installed (Debian package diffoscope); the file lists:"
            diff <(dpkg-deb -c "$first/package/$name") <(dpkg-deb -c "$second/package/$name")
        fi
        fail "two builds of $name differ"
    fi
    echo "$name: two builds, the same $(stat -c %s "$first/package/$name") bytes (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
done
