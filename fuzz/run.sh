#!/usr/bin/env bash
# Coverage-guided fuzzing of every input surface of the suite with AFL++.
#
#   fuzz/run.sh SECONDS
#
# Builds the programs with AFL's compiler wrapper and AddressSanitizer +
# UndefinedBehaviorSanitizer (build/fuzz) and plainly (build/fuzz-plain),
# fuzzes each target for SECONDS (targets in parallel, at most nproc at a
# time), then replays every input AFL kept through the sanitizer build.
# A crash, a sanitizer report, a run that does not end, an exit status other
# than 0 and 1, or any byte on standard error is a finding; the script prints
# a line per target and ends with status 1 if there was any.
#
# Needs afl++ (Debian package, which brings clang), cmake and g++. Reads no
# standard input; runs as root or not. FUZZ_TARGETS="stringa valmedio"
# restricts the run; FUZZ_JOBS bounds the parallel fuzzers.
#
#   fuzz/run.sh 30      the short run of CI, about two minutes in all
#   fuzz/run.sh 3600    a long run: an hour for each target
#
# What AFL kept, and each finding with its report, stays in
# build/fuzz/results/<target>/.
set -u -o pipefail

seconds=${1:-}
if [[ ! $seconds =~ ^[0-9]+$ || $seconds -lt 1 ]]; then
    echo "usage: fuzz/run.sh SECONDS" >&2
    exit 2
fi

fuzz_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$fuzz_dir")
build=$source_dir/build/fuzz
plain=$source_dir/build/fuzz-plain
results=$build/results
jobs=${FUZZ_JOBS:-$(nproc)}

# name | executable | arguments (@@: the input as a file; otherwise it is standard input)
# valmedio reads its count from standard input and its source from
# /dev/stdin, which opens the same input again from its start: one input
# drives both.
targets_table="
girandix   girandix.x
anagrafica anagrafica.x elenco.txt
stringa    stringa.x @@
genvalori  genvalori.x valori.txt
valmedio   valmedio.x /dev/stdin copia.txt
"
wanted=${FUZZ_TARGETS:-girandix anagrafica stringa genvalori valmedio}

declare -A executable arguments
for name in $wanted; do
    line=$(awk -v n="$name" '$1 == n' <<<"$targets_table")
    if [[ -z $line ]]; then
        echo "fuzz: unknown target $name" >&2
        exit 2
    fi
    read -r _ exe args <<<"$line"
    executable[$name]=$exe
    arguments[$name]=${args:-}
done

# For CI: no screen, no questions about the machine's set-up.
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_AFFINITY=1 AFL_FAST_CAL=1 AFL_NO_CRASH_README=1 AFL_QUIET=1
# Single blocks above 1 GiB fail instead of being taken, so that a huge
# count does not eat the machine while several fuzzers run.
sanitizer_memory=allocator_may_return_null=1:max_allocation_size_mb=1024
# The leak check at exit costs more than a whole run: the fuzzers go without
# it, and the replay below, which has it, catches leaks.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:$sanitizer_memory
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

build_programs() {
    local programs=()
    # The logs go beside the build trees, whose parent a fresh clone lacks.
    mkdir -p "$(dirname "$build")"
    for name in $wanted; do programs+=("$name"); done
    echo "fuzz: building ${programs[*]} (instrumented, sanitizers on)"
    CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$source_dir" -B "$build" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SANITIZERS=ON -DBUILD_TESTING=OFF \
        >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; return 1; }
    cmake --build "$build" --target "${programs[@]}" -j"$(nproc)" >"$build.build.log" 2>&1 \
        || { tail -40 "$build.build.log"; return 1; }
    echo "fuzz: building ${programs[*]} (plain, for inputs that ask for much memory or time)"
    cmake -S "$source_dir" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >"$plain.configure.log" 2>&1 || { cat "$plain.configure.log"; return 1; }
    cmake --build "$plain" --target "${programs[@]}" -j"$(nproc)" >"$plain.build.log" 2>&1 \
        || { tail -40 "$plain.build.log"; return 1; }
}

fuzz_one() {
    local name=$1
    local out=$results/$name
    rm -rf "$out"
    mkdir -p "$out/work"
    local command=("$build/bin/${executable[$name]}")
    # shellcheck disable=SC2206  # the arguments are single words
    command+=(${arguments[$name]})
    (cd "$out/work" && afl-fuzz -i "$fuzz_dir/seeds/$name" -o "$out/afl" \
        -x "$fuzz_dir/dictionaries/$name.dict" -t 1000+ -m none -V "$seconds" \
        -- "${command[@]}" </dev/null >"$out/afl.log" 2>&1)
    echo $? >"$out/afl.status"
}

# One replay of one input. Prints a verdict word: ok, slow (ended only given
# more time and a memory limit), memory (the sanitizer's allocator refused a
# block; the plain build copes), or finding.
replay_one() {
    local name=$1 input=$2 kind_of_input=$3 work
    work=$(mktemp -d "$results/$name/replay.XXXXXX")
    local args=() arg
    for arg in ${arguments[$name]}; do
        [[ $arg == @@ ]] && arg=$input
        args+=("$arg")
    done
    local err=$work/stderr status verdict
    (cd "$work" && ASAN_OPTIONS=detect_leaks=1:$sanitizer_memory \
        timeout -k 1 5 "$build/bin/${executable[$name]}" "${args[@]}" <"$input" >/dev/null 2>"$err") 2>/dev/null
    status=$?
    if [[ $status -le 1 && ! -s $err ]]; then
        verdict=ok
    elif [[ $status -eq 124 || $status -eq 137 ]] ||
        grep -qE 'allocator is out of memory|requested allocation size|allocation-size-too-big' "$err"; then
        # Much work or much memory asked for: the plain build, with half a
        # GiB of address space and half a minute, must end cleanly.
        local kind=slow
        [[ $status -eq 124 || $status -eq 137 ]] || kind=memory
        (cd "$work" && timeout -k 1 30 prlimit --as=$((512 * 1024 * 1024)) \
            "$plain/bin/${executable[$name]}" "${args[@]}" <"$input" >/dev/null 2>"$err.plain") 2>/dev/null
        status=$?
        if [[ $status -le 1 && ! -s $err.plain ]]; then verdict=$kind; else verdict=finding; fi
    else
        verdict=finding
    fi
    # A crash that AFL saw must show up again, or be explained by memory.
    [[ $kind_of_input == crash && $verdict != memory ]] && verdict=finding
    if [[ $verdict == finding ]]; then
        local keep=$results/$name/findings/$(basename "$input")
        mkdir -p "$(dirname "$keep")"
        cp "$input" "$keep"
        { echo "exit status $status"; cat "$err" "$err.plain" 2>/dev/null; } >"$keep.report"
    fi
    rm -rf "$work"
    echo "$verdict"
}

replay_all() {
    local name=$1 afl=$results/$1/afl/default
    local verdicts=$results/$name/verdicts file
    : >"$verdicts"
    for file in "$fuzz_dir/seeds/$name"/* "$afl"/queue/id:* "$afl"/hangs/id:*; do
        [[ -f $file ]] && replay_one "$name" "$file" input >>"$verdicts"
    done
    for file in "$afl"/crashes/id:*; do
        [[ -f $file ]] && replay_one "$name" "$file" crash >>"$verdicts"
    done
}

stat_of() {
    awk -v key="$2" '$1 == key { print $3 }' "$results/$1/afl/default/fuzzer_stats" 2>/dev/null
}

count_of() {
    grep -cx "$2" "$results/$1/verdicts" 2>/dev/null
}

run_parallel() {
    local task=$1 name
    for name in $wanted; do
        while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
        "$task" "$name" &
    done
    wait
}

build_programs || { echo "fuzz: build failed"; exit 1; }
mkdir -p "$results"
echo "fuzz: fuzzing $wanted for $seconds s each, $jobs at a time"
run_parallel fuzz_one
echo "fuzz: replaying every kept input through the sanitizer build"
run_parallel replay_all

failed=0
printf '%-11s %10s %6s %8s %6s %8s %5s %7s %9s\n' target executions paths crashes hangs replayed slow memory findings
for name in $wanted; do
    afl_status=$(cat "$results/$name/afl.status" 2>/dev/null || echo 1)
    findings=$(count_of "$name" finding)
    printf '%-11s %10s %6s %8s %6s %8s %5s %7s %9s\n' "$name" \
        "$(stat_of "$name" execs_done)" "$(stat_of "$name" corpus_count)" \
        "$(stat_of "$name" saved_crashes)" "$(stat_of "$name" saved_hangs)" \
        "$(wc -l <"$results/$name/verdicts")" "$(count_of "$name" slow)" \
        "$(count_of "$name" memory)" "$findings"
    if [[ $afl_status -ne 0 ]]; then
        echo "  afl-fuzz failed (status $afl_status), see $results/$name/afl.log"
        tail -5 "$results/$name/afl.log"
        failed=1
    fi
    if [[ $findings -ne 0 ]]; then
        echo "  findings kept in $results/$name/findings/"
        failed=1
    fi
done
if ((failed)); then
    echo "fuzz: FAILED"
    exit 1
fi
echo "fuzz: no findings"
