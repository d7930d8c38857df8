"""Benchmark every tarvex function against the YAML parser's floor and PyYAML.

For each project size the generator writes a project, and the same project
with a few validation errors and lint warnings in every model (every
diagnostic costs too); then, round after round, the floor (bench/floor: read +
libyaml events, nothing built), PyYAML and each tarvex function are timed one
after another, so that any drift of the machine hits every column alike. Each
figure is the least over rounds of the least of a round's calls (at least
three), shown in milliseconds and as a ratio to the floor of the same project
in the same run: other work on the machine only ever adds time, so the least
is the steadiest estimate (`--statistic median` takes medians instead). The
targets that the figures are held to close the output; a missed one is
marked, and this script never fails on a figure.

Calls are timed by the process's CPU time by default (`--clock cpu`): on a
machine that other work shares, a call that is descheduled midway is then not
charged for the wait, as the wall clock (`--clock wall`) would charge it. The
output is the run's part of the README's performance section, as it stands
there: the machine and its load, the table, the import cost, the spread of
the rounds and the targets; `--readme README.md` also writes it into the
README in place of the last.

usage: python bench/run.py FLOOR_BINARY [--sizes 10,100,1000] [--rounds N]
                           [--clock cpu|wall] [--statistic min|median] [--readme PATH]
"""

import argparse
import datetime
import gc
import os
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

import yaml

import tarvex

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate import generate, module_calls, sample_query  # noqa: E402

# Each function's ceiling as a multiple of the floor, at every size.
CEILINGS = {
    "validate": 1.3,
    "lint": 1.4,
    "compile_bundle": 2.0,
    "context_markdown": 1.4,
    "generate_sql duckdb": 1.3,
    "generate_sql tsql": 1.3,
    "validate, faulty": 1.4,
    "lint, faulty": 1.5,
}
# Tighter ceilings at the largest size, where a project's load dominates.
LARGE_CEILINGS = {
    "validate": 1.15,
    "lint": 1.15,
    "compile_bundle": 1.90,
    "context_markdown": 1.20,
    "generate_sql duckdb": 1.15,
    "generate_sql tsql": 1.15,
}
FAULTY = ", faulty"  # columns timed on the project with faults, against its own floor


def floor_of(name):
    return "floor" + FAULTY if name.endswith(FAULTY) else "floor"
PEER_SPEEDUP = 7.0  # every function at least this much faster than CSafeLoader
LINEARITY = 1.1  # largest size's ratio at most this times the smallest size's
IMPORT_MS = 3.0


def pin_to_one_cpu():
    """Keeps this process, and the floor processes that it starts, on the CPU
    that it runs on now, so that the floor and the functions that it is
    compared with meet the same core, cache and clock."""
    if not hasattr(os, "sched_setaffinity"):
        return
    try:
        with open("/proc/self/stat") as f:
            cpu = int(f.read().rsplit(")", 1)[1].split()[36])
        os.sched_setaffinity(0, {cpu})
    except (OSError, ValueError, IndexError):
        pass


CLOCKS = {"cpu": time.process_time, "wall": time.perf_counter}


STATISTICS = {"median": statistics.median, "min": min}
STATISTIC_NAMES = {"median": "median", "min": "least"}


def call_time(fn, repeats, clock, pick):
    """The time of `fn` over `repeats` calls by `pick`, each call charged with
    the collection of young objects that its result sets off: a call that
    holds the cyclic collector back would otherwise hand that work to
    whatever runs next."""
    times = []
    for _ in range(repeats):
        start = clock()
        fn()
        gc.collect(0)
        times.append(clock() - start)
    return pick(times)


def yaml_files(root):
    return [root / "semantic.yml"] + sorted((root / "models").rglob("*.yml"))


def pyyaml(loader, root):
    def run():
        for path in yaml_files(root):
            with open(path, encoding="utf-8") as f:
                yaml.load(f, Loader=loader)
    return run


def import_cost(rounds):
    """What `import tarvex` adds to a bare interpreter start: the median time
    of the import statement in a fresh interpreter (loading the library,
    resolving its symbols, creating the module), and, for comparison, the
    difference of the median start-up times with and without the import,
    which carries the noise of whole process starts."""
    def start(code):
        t = time.perf_counter()
        subprocess.run([sys.executable, "-c", code], check=True)
        return time.perf_counter() - t

    timed_import = "import time; t = time.perf_counter(); import tarvex; print(time.perf_counter() - t)"
    bare, with_import, statement = [], [], []
    for _ in range(rounds):
        bare.append(start("pass"))
        with_import.append(start("import tarvex"))
        out = subprocess.run([sys.executable, "-c", timed_import], check=True, capture_output=True, text=True)
        statement.append(float(out.stdout))
    return statistics.median(statement), statistics.median(with_import) - statistics.median(bare)


def bench_size(floor_binary, n, rounds, clock, pick):
    with tempfile.TemporaryDirectory() as tmp:
        root = generate(Path(tmp) / f"p{n}", n)
        path = str(root)
        faulty = str(generate(Path(tmp) / f"f{n}", n, faulty=True))
        query, _ = sample_query(n)
        repeats = max(3, 200 // n)
        floors = {"floor": path, "floor" + FAULTY: faulty}
        calls = module_calls(tarvex, path, faulty, query)
        columns = {
            "floor": None,
            "CSafeLoader": pyyaml(yaml.CSafeLoader, root),
            "safe_load": pyyaml(yaml.SafeLoader, root),
            **{name: fn for name, fn in calls.items() if not name.endswith(FAULTY)},
            "floor" + FAULTY: None,
            **{name: fn for name, fn in calls.items() if name.endswith(FAULTY)},
        }
        # The generated project must be clean, or the functions would time
        # their refusals instead of their work; the faulty one must not be.
        for check in ("validate", "lint"):
            found = getattr(tarvex, check)(path)
            if found:
                sys.exit(f"generated project of {n} models is not clean: {check} reports {found[:3]}")
            if len(getattr(tarvex, check)(faulty)) < 2 * n:
                sys.exit(f"faulty project of {n} models draws too few diagnostics from {check}")
        for name, fn in columns.items():  # warm caches and check every call works
            if fn is not None:
                fn()
        samples = {name: [] for name in columns}
        for r in range(rounds):
            for name, fn in columns.items():
                if name == "safe_load" and r % 5:
                    continue  # pure-Python YAML is slow; a few rounds suffice
                if fn is None:
                    out = subprocess.run([floor_binary, floors[name], str(repeats), clock], check=True,
                                         capture_output=True, text=True).stdout
                    samples[name].append(pick([float(line) for line in out.split()]))
                elif name == "safe_load":
                    samples[name].append(call_time(fn, 1, CLOCKS[clock], pick))
                else:
                    samples[name].append(call_time(fn, repeats, CLOCKS[clock], pick))
        return samples


def spread(values):
    """The interquartile range of a column's rounds over their median."""
    q1, _, q3 = statistics.quantiles(values, n=4)
    return (q3 - q1) / statistics.median(values)


def machine():
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        cpu = ""
    return f"{os.cpu_count()} CPUs (`nproc`)" + (f", \"{cpu}\" as /proc/cpuinfo names it" if cpu else "")


def load_average():
    return os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")


def verdicts(results, sizes, import_ms):
    """One line per target: what it asks, the worst figure, met or MISSED."""
    lines = []

    def line(ok, text):
        lines.append(f"{'met   ' if ok else 'MISSED'} {text}")

    ratio = {n: {name: t / results[n][floor_of(name)] for name, t in results[n].items()} for n in sizes}
    for name, ceiling in CEILINGS.items():
        worst = max(ratio[n][name] for n in sizes)
        line(worst <= ceiling, f"{name} <= {ceiling}x floor at every size (worst {worst:.3f}x)")
    large = max(sizes)
    for name, ceiling in LARGE_CEILINGS.items():
        figure = ratio[large][name]
        line(figure <= ceiling, f"{name} <= {ceiling:.2f}x floor at {large} models ({figure:.3f}x)")
    slowest = min(results[n]["CSafeLoader"] / results[n][name] for n in sizes for name in CEILINGS)
    line(slowest >= PEER_SPEEDUP, f"every function >= {PEER_SPEEDUP:.0f}x faster than CSafeLoader "
                                  f"(least {slowest:.1f}x)")
    if len(sizes) > 1:
        small, large = min(sizes), max(sizes)
        growth = max(ratio[large][name] / ratio[small][name] for name in CEILINGS)
        line(growth <= LINEARITY, f"{large}-model ratio <= {LINEARITY}x the {small}-model ratio "
                                  f"(worst {growth:.3f}x)")
    line(import_ms <= IMPORT_MS, f"import tarvex adds <= {IMPORT_MS:.0f} ms (adds {import_ms:.2f} ms)")
    return lines


README_BEGIN = "<!-- bench run: begin -->"
README_END = "<!-- bench run: end -->"


def replace_in_readme(path, section):
    """Puts `section` between the README's two markers, in place of what was
    there."""
    text = Path(path).read_text(encoding="utf-8")
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        sys.exit(f"{path} has no {README_BEGIN} ... {README_END} block")
    head = text[:begin + len(README_BEGIN)]
    Path(path).write_text(head + "\n" + section + "\n" + text[end:], encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("floor")
    parser.add_argument("--sizes", default="10,100,1000")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--clock", choices=sorted(CLOCKS), default="cpu")
    parser.add_argument("--statistic", choices=sorted(STATISTICS), default="min")
    parser.add_argument("--readme", metavar="PATH",
                        help="also write the section into this README, between its bench run markers")
    args = parser.parse_args()
    pin_to_one_cpu()
    sizes = [int(s) for s in args.sizes.split(",")]
    load_before = load_average()
    pick = STATISTICS[args.statistic]
    samples = {n: bench_size(args.floor, n, args.rounds, args.clock, pick) for n in sizes}
    load_after = load_average()
    results = {n: {name: pick(values) for name, values in columns.items()} for n, columns in samples.items()}
    names = list(next(iter(results.values())))

    clock = "CPU time" if args.clock == "cpu" else "wall-clock time"
    out = [textwrap.fill(
        f"One `make bench` run, on {datetime.date.today().isoformat()}: {machine()}, with a load average "
        f"of {load_before:.1f} as it began and {load_after:.1f} as it ended. Each figure is the "
        f"{STATISTIC_NAMES[args.statistic]} over {args.rounds} interleaved rounds of the "
        f"{STATISTIC_NAMES[args.statistic]} of each round's calls, by {clock}.", width=78), ""]
    out.append("| function | " + " | ".join(f"{n} models: ms (x floor)" for n in sizes) + " |")
    out.append("|---|" + "---|" * len(sizes))
    for name in names:
        cells = []
        for n in sizes:
            t = results[n][name]
            cells.append(f"{t * 1e3:.2f} ({t / results[n][floor_of(name)]:.2f}x)")
        out.append(f"| {name} | " + " | ".join(cells) + " |")
    statement, process = import_cost(31)
    out.append("")
    out.append(f"    import tarvex adds {statement * 1e3:.2f} ms to a bare interpreter start "
               f"(whole process starts differ by {process * 1e3:.2f} ms)")
    large = max(sizes)
    spreads = {name: spread(values) for name, values in samples[large].items() if len(values) >= 4}
    if spreads:
        noisiest = max(spreads, key=spreads.get)
        out.append(f"    spread of the rounds at {large} models (interquartile range over median): "
                   f"{statistics.median(spreads.values()) * 100:.1f}% for the median column, "
                   f"{spreads[noisiest] * 100:.1f}% at most ({noisiest})")
    out.append("")
    out.extend("    " + text for text in verdicts(results, sizes, statement * 1e3))
    section = "\n".join(out)
    print(section)
    if args.readme:
        replace_in_readme(args.readme, section)


if __name__ == "__main__":
    main()
