#!/usr/bin/env bash
# Builds girandix.x and valmedio.x once for each layer named, with
# benchmarks/layers/<layer>.patch applied to a copy of the working tree's
# tracked files, in build/layers/<layer>/, the release preset's build type.
# A patch either puts a layer that stays in its plain form (generator,
# short-path, shortcuts) or changes the buffer sizes, or, named with-...,
# puts back a layer that was measured and taken out. pairs.py then times
# such a build against the suite's own (--second build/layers/<layer>).
#
#     benchmarks/layers.sh generator shortcuts ...    (all of them when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

layers=("$@")
if [ ${#layers[@]} -eq 0 ]; then
    for patch in benchmarks/layers/*.patch; do
        layers+=("$(basename "$patch" .patch)")
    done
fi
for layer in "${layers[@]}"; do
    tree=build/layers/$layer
    rm -rf "$tree"
    mkdir -p "$tree/src"
    git ls-files -z | xargs -0 cp --parents -t "$tree/src"
    patch --quiet -d "$tree/src" -p1 <"benchmarks/layers/$layer.patch"
    cmake -S "$tree/src" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$tree" --target girandix valmedio -j8 >/dev/null
    echo "$tree/bin: girandix.x and valmedio.x with $layer.patch"
done
