#!/usr/bin/env bash
# debian/copyright, in the machine-readable format, says what LICENSE says:
# the same holders, and its Expat paragraph, taken out of that format, is
# the text of LICENSE from its permission notice on.
# Usage: copyright_test.sh <debian/copyright> <LICENSE>
set -u
source "$(dirname "$0")/common.sh"

copyright=$1 license=$2
make_scratch

[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "$copyright: not in the machine-readable format"

holders=$(sed -n 's/^Copyright (c) //p' "$license" | head -n 1)
[ -n "$holders" ] || fail "$license: no Copyright (c) line"
grep -qxF "Copyright: $holders" "$copyright" || fail "$copyright: no line 'Copyright: $holders'"

# That paragraph is the one that starts with its License line.
awk 'on { print } previous == "" && $0 == "License: Expat" { on = 1 } { previous = $0 }' "$copyright" \
    | sed 's/^ //; s/^\.$//' >"$scratch/license"
sed -n '/^Permission /,$p' "$license" | cmp - "$scratch/license" \
    || fail "$copyright: the licence text differs from $license"
echo "$copyright: the holders and the licence of $license"
