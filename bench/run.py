"""Benchmark every tarvex function against the YAML parser's floor and PyYAML.

For each project size the generator writes a project; then, round after
round, the floor (bench/floor: read + libyaml events, nothing built), PyYAML
and each tarvex function are timed one after another, so that any drift of
the machine hits every column alike. Each figure is the median over rounds,
shown in milliseconds and as a ratio to the floor of the same run.

usage: python bench/run.py FLOOR_BINARY [--sizes 10,100,1000] [--rounds N]
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import yaml

import tarvex

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate import generate, sample_query  # noqa: E402


def median_time(fn, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def yaml_files(root):
    return [root / "semantic.yml"] + sorted((root / "models").rglob("*.yml"))


def pyyaml(loader, root):
    def run():
        for path in yaml_files(root):
            with open(path, encoding="utf-8") as f:
                yaml.load(f, Loader=loader)
    return run


def import_cost(rounds):
    """Extra start-up time of `import tarvex` over a bare interpreter."""
    def start(code):
        t = time.perf_counter()
        subprocess.run([sys.executable, "-c", code], check=True)
        return time.perf_counter() - t

    bare, with_import = [], []
    for _ in range(rounds):
        bare.append(start("pass"))
        with_import.append(start("import tarvex"))
    return statistics.median(with_import) - statistics.median(bare)


def bench_size(floor_binary, n, rounds):
    with tempfile.TemporaryDirectory() as tmp:
        root = generate(Path(tmp) / f"p{n}", n)
        path = str(root)
        query, _ = sample_query(n)
        repeats = max(1, 200 // n)
        columns = {
            "floor": None,
            "CSafeLoader": pyyaml(yaml.CSafeLoader, root),
            "safe_load": pyyaml(yaml.SafeLoader, root),
            "validate": lambda: tarvex.validate(path),
            "lint": lambda: tarvex.lint(path),
            "compile_bundle": lambda: tarvex.compile_bundle(path),
            "context_markdown": lambda: tarvex.context_markdown(path),
            "generate_sql duckdb": lambda: tarvex.generate_sql(path, query, "duckdb"),
            "generate_sql tsql": lambda: tarvex.generate_sql(path, query, "tsql"),
        }
        for name, fn in columns.items():  # warm caches and check every call works
            if fn is not None:
                fn()
        samples = {name: [] for name in columns}
        for r in range(rounds):
            for name, fn in columns.items():
                if name == "safe_load" and r % 4:
                    continue  # pure-Python YAML is slow; a few rounds suffice
                if fn is None:
                    out = subprocess.run([floor_binary, path, str(repeats)], check=True,
                                         capture_output=True, text=True).stdout
                    samples[name].append(float(out))
                else:
                    samples[name].append(median_time(fn, repeats))
        return {name: statistics.median(values) for name, values in samples.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("floor")
    parser.add_argument("--sizes", default="10,100,1000")
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    results = {n: bench_size(args.floor, n, args.rounds) for n in sizes}
    names = list(next(iter(results.values())))
    header = "| function | " + " | ".join(f"{n} models: ms (x floor)" for n in sizes) + " |"
    print(header)
    print("|---|" + "---|" * len(sizes))
    for name in names:
        cells = []
        for n in sizes:
            t = results[n][name]
            cells.append(f"{t * 1e3:.2f} ({t / results[n]['floor']:.2f}x)")
        print(f"| {name} | " + " | ".join(cells) + " |")
    print(f"\nimport tarvex adds {import_cost(15) * 1e3:.2f} ms to a bare interpreter start")


if __name__ == "__main__":
    main()
