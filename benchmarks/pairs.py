#!/usr/bin/env python3
"""Times one case of girandix.x or valmedio.x as whole processes, two sets
of programs in turn: a run of the first, a run of the second, and so on for
--pairs pairs, the order swapped in every other pair so that neither always
goes first. Prints each set's times, and the median and range of the
second's time over the first's, pair by pair; whether the two ranges of
times overlap and both wrote the same bytes; and the machine's load average
(over a minute) before and after, since other work on the machine moves
the times.

    taskset -c 12 benchmarks/pairs.py CASE SIZE [--build build/release]
        [--first ours] [--second plain] [--pairs 11] [--cpu 13]

CASE is girandix-random (the answers 2, SIZE, 1000, 0), girandix-hand (a
hand fill of order SIZE, every answer typed ahead) or valmedio (SIZE values
0 ... SIZE - 1). --first and --second each name a set of programs: "ours",
the build folder's bin/; "plain", the plain stdio programs of its
benchmarks/; or another build folder, whose bin/ holds the programs of a
build with one layer changed (benchmarks/layers.sh). --cpu pins the
programs to one core, while this script, which feeds their answers, runs on
another (taskset). Every run goes through the build folder's peak_run, its
files in a folder of /dev/shm, so that no run is timed while the disk takes
the last one's bytes. This is a measurement, never a test.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

from scale import digest, run

PROGRAMS = {"girandix-random": "girandix", "girandix-hand": "girandix", "valmedio": "valmedio"}


def command_of(build, programs, program):
    if programs == "ours":
        return os.path.join(build, "bin", program + ".x")
    if programs == "plain":
        return os.path.join(build, "benchmarks", program + "_plain")
    return os.path.join(os.path.abspath(programs), "bin", program + ".x")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(PROGRAMS))
    parser.add_argument("size", type=int)
    parser.add_argument("--build", default="build/release", help="the build folder (default build/release)")
    parser.add_argument("--first", default="ours", help="ours, plain or a build folder (default ours)")
    parser.add_argument("--second", default="plain", help="ours, plain or a build folder (default plain)")
    parser.add_argument("--pairs", type=int, default=11, help="pairs of runs (default 11)")
    parser.add_argument("--cpu", type=int, help="the core the programs run on, away from this script's")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    launcher = os.path.join(build, "benchmarks", "peak_run")
    program = PROGRAMS[args.case]
    commands = [command_of(build, programs, program) for programs in (args.first, args.second)]
    for path in [launcher] + commands:
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build it first")

    work = tempfile.mkdtemp(prefix="pairs-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        if args.case == "girandix-random":
            answers = f"2\n{args.size}\n1000\n0\n".encode()
        elif args.case == "girandix-hand":
            typed = " ".join(str((k * 7919) % 100000 - 50000) for k in range(args.size * args.size))
            answers = f"1\n{args.size}\n{typed}\n0\n".encode()
        else:
            answers = f"{args.size}\n".encode()
            with open(os.path.join(work, "valori.txt"), "w") as f:
                f.write("".join(f"{k}\n" for k in range(args.size)))

        def once(which):
            stdout = os.path.join(work, f"{which}.out")
            arguments = ["valori.txt", f"{which}.txt"] if program == "valmedio" else []
            seconds, _, status = run(launcher, [commands[which]] + arguments, answers, stdout, work, args.cpu)
            if status != 0:
                sys.exit(f"{commands[which]} ended with status {status}")
            written = os.path.join(work, f"{which}.txt") if program == "valmedio" else stdout
            return seconds, digest(written)

        load_before = os.getloadavg()[0]
        times = ([], [])
        same = True
        for pair in range(args.pairs):
            order = (0, 1) if pair % 2 == 0 else (1, 0)
            digests = {}
            for which in order:
                seconds, digests[which] = once(which)
                times[which].append(seconds)
            same = same and digests[0] == digests[1]
    finally:
        shutil.rmtree(work, ignore_errors=True)

    ratios = [second / first for first, second in zip(*times)]
    print(f"{args.case} {args.size}, {args.pairs} pairs; load average {load_before:.1f} before, "
          f"{os.getloadavg()[0]:.1f} after")
    for label, name, values in (("first", args.first, times[0]), ("second", args.second, times[1])):
        print(f"  {label:<6} {name}: median {statistics.median(values):.4f} s, "
              f"{min(values):.4f} to {max(values):.4f} s")
    print(f"  second over first: median {statistics.median(ratios):.3f}, {min(ratios):.3f} to {max(ratios):.3f}")
    overlap = min(times[1]) <= max(times[0]) and min(times[0]) <= max(times[1])
    print(f"  ranges of times overlap: {'yes' if overlap else 'no'}; bytes: {'same' if same else 'DIFFERENT'}")


if __name__ == "__main__":
    main()
