#!/usr/bin/env python3
"""Times girandix.x and valmedio.x as whole processes at growing sizes, side
by side with the plain stdio programs of benchmarks/plain, and shows the
time per element, the ratio to plain, the peak resident memory of each run
against the program's own baseline with no data, and whether both wrote the
same bytes.

    benchmarks/scale.py [--build build/release] [--repeat 3] [--quick] [--full]

The build folder must hold bin/girandix.x, bin/valmedio.x and the
benchmarks (configure with BUILD_BENCHMARKS=ON, the default when Google
Benchmark is installed). The best of --repeat runs is shown. This is a
measurement, never a test: nothing here passes or fails a build.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading

MIB = 1024 * 1024
LAUNCHER = None  # benchmarks/peak_run of the build folder


def run(launcher, command, stdin_bytes, stdout_path, cwd, cpu=None):
    """One run: the answers written through a pipe, as typed ahead; standard
    output to a file; on the given core, if one is given. Returns (seconds,
    peak resident bytes, exit status), as the small launcher measured them."""
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    with open(stdout_path, "wb") as out:
        child = subprocess.Popen([launcher] + command, stdin=subprocess.PIPE, stdout=out,
                                 stderr=subprocess.PIPE, cwd=cwd, preexec_fn=pin)

        def feed():
            try:
                child.stdin.write(stdin_bytes)
            except BrokenPipeError:
                pass
            child.stdin.close()

        feeder = threading.Thread(target=feed)
        feeder.start()
        report = child.stderr.read().decode()
        child.wait()
        feeder.join()
    fields = report.split()
    if child.returncode != 0 or len(fields) != 3:
        sys.exit(f"{command[0]}: could not be measured ({report.strip()})")
    return float(fields[0]), int(fields[1]) * 1024, int(fields[2])


def best_of(repeat, command, stdin_bytes, stdout_path, cwd):
    times, peaks = [], []
    for _ in range(repeat):
        seconds, peak, status = run(LAUNCHER, command, stdin_bytes, stdout_path, cwd)
        if status != 0:
            sys.exit(f"{command[0]} ended with status {status}")
        times.append(seconds)
        peaks.append(peak)
    return min(times), max(peaks)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release", help="the build folder (default build/release)")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each measurement; the best is shown")
    parser.add_argument("--quick", action="store_true", help="the smaller sizes only")
    parser.add_argument("--full", action="store_true", help="also the hand fill of order 4000 (16 million answers)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    ours = {name: os.path.join(build, "bin", name) for name in ("girandix.x", "valmedio.x")}
    plain = {name: os.path.join(build, "benchmarks", name)
             for name in ("girandix_plain", "valmedio_plain", "draws_only", "peak_run")}
    global LAUNCHER
    LAUNCHER = plain["peak_run"]
    for path in list(ours.values()) + list(plain.values()):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the suite and the benchmarks first")

    orders = [250, 500, 1000] if args.quick else [250, 500, 1000, 2000, 3000, 4000]
    hand_orders = [250, 500] if args.quick else [250, 500, 1000, 2000] + ([4000] if args.full else [])
    counts = [10**4, 10**5] if args.quick else [10**4, 10**5, 10**6, 10**7]
    work = tempfile.mkdtemp(prefix="scale-")
    rows = []
    try:
        print(f"nproc {os.cpu_count()}, best of {args.repeat} runs, build {build}\n", flush=True)

        # Baselines: the programs with no data.
        base_g = best_of(args.repeat, [ours["girandix.x"]], b"0\n", os.path.join(work, "out"), work)[1]
        base_gp = best_of(args.repeat, [plain["girandix_plain"]], b"0\n", os.path.join(work, "out"), work)[1]
        open(os.path.join(work, "empty.txt"), "w").close()
        base_v = best_of(args.repeat, [ours["valmedio.x"], "empty.txt", "copy.txt"], b"0\n",
                         os.path.join(work, "out"), work)[1]
        base_vp = best_of(args.repeat, [plain["valmedio_plain"], "empty.txt", "copy.txt"], b"0\n",
                          os.path.join(work, "out"), work)[1]
        print(f"baseline peak memory with no data: girandix.x {base_g / MIB:.2f} MiB (plain {base_gp / MIB:.2f}), "
              f"valmedio.x {base_v / MIB:.2f} MiB (plain {base_vp / MIB:.2f})\n")

        def girandix_case(label, order, answers, floor_command):
            elements = order * order
            data = order * order * 4 + order * 8  # the rows and the row table
            t_ours, peak = best_of(args.repeat, [ours["girandix.x"]], answers, os.path.join(work, "ours.out"), work)
            t_plain, _ = best_of(args.repeat, [plain["girandix_plain"]], answers, os.path.join(work, "plain.out"), work)
            t_floor = None
            if floor_command is not None:
                t_floor, _ = best_of(args.repeat, floor_command, b"", os.path.join(work, "draws.out"), work)
            same = digest(os.path.join(work, "ours.out")) == digest(os.path.join(work, "plain.out"))
            rows.append((label, order, elements, t_ours, t_plain, t_floor, peak, base_g, data, same))

        for order in orders:
            answers = f"2\n{order}\n1000\n0\n".encode()
            girandix_case("girandix random", order, answers, [plain["draws_only"], str(order), "1000"])
        for order in hand_orders:
            typed = " ".join(str((k * 7919) % 100000 - 50000) for k in range(order * order))
            answers = f"1\n{order}\n{typed}\n0\n".encode()
            girandix_case("girandix by hand", order, answers, None)

        source = os.path.join(work, "valori.txt")
        with open(source, "w") as f:
            f.write("".join(f"{k}\n" for k in range(max(counts))))
        for count in counts:
            data = count * 4  # the value array
            answers = f"{count}\n".encode()
            t_ours, peak = best_of(args.repeat, [ours["valmedio.x"], "valori.txt", "ours.txt"], answers,
                                   os.path.join(work, "out"), work)
            t_plain, _ = best_of(args.repeat, [plain["valmedio_plain"], "valori.txt", "plain.txt"], answers,
                                 os.path.join(work, "out"), work)
            same = digest(os.path.join(work, "ours.txt")) == digest(os.path.join(work, "plain.txt"))
            rows.append(("valmedio", count, count, t_ours, t_plain, None, peak, base_v, data, same))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    header = (f"{'case':<17} {'size':>9} {'ours s':>8} {'plain s':>8} {'ours ns/el':>10} {'plain ns/el':>11} "
              f"{'plain/ours':>10} {'draws s':>8} {'ours/draws':>10} {'peak MiB':>9} {'data MiB':>9} "
              f"{'over base+data':>14} {'memory':>6} {'bytes':>5}")
    print(header)
    print("-" * len(header))
    for label, size, elements, t_ours, t_plain, t_floor, peak, base, data, same in rows:
        extra = (peak - base - data) / MIB
        floor_s = f"{t_floor:8.3f}" if t_floor is not None else f"{'':8}"
        ratio_floor = f"{t_ours / t_floor:10.2f}" if t_floor is not None else f"{'':10}"
        print(f"{label:<17} {size:>9} {t_ours:8.3f} {t_plain:8.3f} {t_ours / elements * 1e9:10.1f} "
              f"{t_plain / elements * 1e9:11.1f} {t_plain / t_ours:10.2f} {floor_s} {ratio_floor} "
              f"{peak / MIB:9.1f} {data / MIB:9.1f} {extra:+13.2f}M {'ok' if extra <= 2 else 'OVER':>6} "
              f"{'same' if same else 'DIFF':>5}")


if __name__ == "__main__":
    main()
