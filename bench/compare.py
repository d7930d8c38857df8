"""Times every tarvex function for two builds of the module, interleaved.

Each build runs in its own interpreter (a worker: the Python of that build's
virtual environment), both pinned to the same CPU; this process hands the
workers the same call in turn, round after round, alternating which build
goes first, so that any drift of the machine hits both alike. Every call is
timed by the worker's CPU time and charged with the collection of young
objects that its result sets off, as bench/run.py times them. For each
function the output gives both builds' least and median over all calls, and
the ratio of the second build to the first; the load average before and
after, and the spread of the calls, say how noisy the machine was.

usage: python bench/compare.py PYTHON_BEFORE PYTHON_AFTER [--models 1000]
                               [--rounds 15] [--calls 3]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate import generate, sample_query  # noqa: E402

BENCH = str(Path(__file__).resolve().parent)

# The worker: reads one function name a line, runs it `calls` times, and
# answers with the CPU time of each call as a JSON list.
WORKER = r"""
import gc, json, sys, time
import tarvex
bench, path, faulty, query, calls = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4]), int(sys.argv[5])
sys.path.insert(0, bench)
from generate import module_calls
functions = module_calls(tarvex, path, faulty, query)
for fn in functions.values():  # warm caches and check every call works
    fn()
print(json.dumps(list(functions)), flush=True)
for line in sys.stdin:
    fn = functions[line.strip()]
    times = []
    for _ in range(calls):
        start = time.process_time()
        fn()
        gc.collect(0)
        times.append(time.process_time() - start)
    print(json.dumps(times), flush=True)
"""


def current_cpu():
    try:
        with open("/proc/self/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[36])
    except (OSError, ValueError, IndexError):
        return None


class Worker:
    def __init__(self, python, args, cpu):
        pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
        self.process = subprocess.Popen(pin + [python, "-c", WORKER, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.functions = json.loads(self.process.stdout.readline())

    def time(self, name):
        self.process.stdin.write(name + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before", help="the Python of the build to compare against")
    parser.add_argument("after", help="the Python of the build compared")
    parser.add_argument("--models", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--calls", type=int, default=3, help="calls of each function per round")
    args = parser.parse_args()
    cpu = current_cpu()
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as tmp:
        path = str(generate(Path(tmp) / "p", args.models))
        faulty = str(generate(Path(tmp) / "f", args.models, faulty=True))
        query, _ = sample_query(args.models)
        worker_args = [BENCH, path, faulty, json.dumps(query), str(args.calls)]
        workers = [Worker(args.before, worker_args, cpu), Worker(args.after, worker_args, cpu)]
        names = workers[0].functions
        samples = {name: ([], []) for name in names}
        for r in range(args.rounds):
            for name in names:
                order = (0, 1) if r % 2 == 0 else (1, 0)
                for w in order:
                    samples[name][w].extend(workers[w].time(name))
        for worker in workers:
            worker.close()
    load_after = os.getloadavg()[0]

    print(f"{args.models} models, {args.rounds} rounds of {args.calls} calls per build, by CPU time, "
          f"on one CPU; load average {load_before:.1f} before, {load_after:.1f} after")
    print()
    print("| function | before least ms | after least ms | after/before (least) "
          "| before median ms | after median ms | after/before (median) |")
    print("|---|---|---|---|---|---|---|")
    spreads = []
    for name in names:
        before, after = samples[name]
        lb, la = min(before), min(after)
        mb, ma = statistics.median(before), statistics.median(after)
        print(f"| {name} | {lb * 1e3:.2f} | {la * 1e3:.2f} | {la / lb:.3f} "
              f"| {mb * 1e3:.2f} | {ma * 1e3:.2f} | {ma / mb:.3f} |")
        for values in (before, after):
            q1, _, q3 = statistics.quantiles(values, n=4)
            spreads.append((q3 - q1) / statistics.median(values))
    print()
    print(f"spread of the calls (interquartile range over median): {statistics.median(spreads) * 100:.1f}% "
          f"for the median column, {max(spreads) * 100:.1f}% at most")


if __name__ == "__main__":
    main()
