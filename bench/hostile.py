"""Time every hostile input against the bound it is held to.

Each case writes its input into a fresh directory, then calls one function
`rounds` times and keeps the median. A refusal is expected to arrive as its
exception well within the bound, however large the input; a time over the
bound is marked, and this script never fails on a figure (tests/test_hostile.py
checks the outcomes themselves).

usage: python bench/hostile.py [--rounds N]
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

import tarvex

MANIFEST = "tarvex: 1\nproject:\n  name: hostile\nmodels:\n  - models/*.yml\n"
ORDERS = (
    "version: 1\nsource:\n  format: parquet\n  location: data/orders.parquet\ntable:\n  name: orders\n"
    "columns:\n  - name: amount\n    type: float64\nmetrics:\n  - name: revenue\n    expr: SUM(amount)\n"
)
HEAD = "version: 1\nsource: {format: parquet, location: x.parquet}\ntable:\n  name: t\n"


def project(root, model=ORDERS, manifest=MANIFEST):
    root = Path(root)
    (root / "models").mkdir(parents=True, exist_ok=True)
    (root / "semantic.yml").write_text(manifest)
    data = model if isinstance(model, bytes) else model.encode()
    (root / "models" / "m.yml").write_bytes(data)
    return str(root)


def alias_bomb(root):
    texts = ", ".join(["lol"] * 2000)
    columns = "".join(f"  - {{name: c{i}, type: string, synonyms: *lol}}\n" for i in range(2000))
    return project(root, HEAD + f"  tags: &lol [{texts}]\ncolumns:\n{columns}")


def fifty_megabytes(root):
    line = "    " + "x" * 95 + "\n"
    body = line * (50 * 1024 * 1024 // len(line))
    return project(root, HEAD + "  description: |\n" + body + "bogus: 1\n")


def deep_sql(root):
    expr = json.dumps("SUM(" + "(" * 10000 + "amount" + ")" * 10000 + ")")
    return project(root, ORDERS.replace("expr: SUM(amount)", "expr: " + expr))


def long_chain(root):
    expr = json.dumps("SUM(" + " + ".join(["amount"] * 100000) + ")")
    return project(root, ORDERS.replace("expr: SUM(amount)", "expr: " + expr))


def fifo(root):
    path = project(root)
    os.mkfifo(Path(root) / "models" / "pipe.yml")
    return path


def device(root):
    return project(root, manifest=MANIFEST.replace("models/*.yml", "/dev/zero"))


def link_loops(root):
    path = project(root, manifest=MANIFEST.replace("models/*.yml", "models/**/*.yml"))
    models = Path(root) / "models"
    for i in range(8):
        (models / f"d{i}").mkdir()
        (models / f"d{i}" / "up").symlink_to("..")
        (models / f"d{i}" / "self").symlink_to(".")
    return path


def many_files(root, one_entry_each):
    # 16,000 small model files, named one per manifest entry or by one `*`:
    # the two loads are to cost about the same.
    count = 16000
    models = Path(root) / "models"
    models.mkdir(parents=True)
    for i in range(count):
        (models / f"t{i}.yml").write_text(HEAD.replace("name: t", f"name: t{i}"))
    entries = "".join(f"  - models/t{i}.yml\n" for i in range(count)) if one_entry_each else "  - models/*.yml\n"
    (Path(root) / "semantic.yml").write_text(MANIFEST.replace("  - models/*.yml\n", entries))
    return str(root)


def deep_query():
    # 127 lists inside the query object: one level past the reader's limit.
    deep = []
    for _ in range(126):
        deep = [deep]
    return {"metrics": deep}


def sql(query):
    return lambda path: tarvex.generate_sql(path, query)


# name, input writer, call, bound in milliseconds
CASES = [
    ("billion laughs, quadratic (2,000 x 2,000)", alias_bomb, tarvex.validate, 500),
    ("YAML 10,000 deep", lambda r: project(r, "version: 1\ncolumns: " + "[" * 10000 + "]" * 10000), tarvex.validate, 20),
    ("model file of 50 MB", fifty_megabytes, tarvex.validate, 1500),
    ("invalid UTF-8", lambda r: project(r, b"version: 1\ncontext: caf\xe9\n"), tarvex.validate, 5),
    ("NUL byte", lambda r: project(r, b"version: 1\n\x00\n"), tarvex.validate, 5),
    ("SQL 10,000 deep", deep_sql, sql({"metrics": ["revenue"]}), 50),
    ("SQL chain of 100,000", long_chain, sql({"metrics": ["revenue"]}), 500),
    ("JSON query 128 deep", project, sql(deep_query()), 20),
    ("FIFO matched", fifo, tarvex.validate, 5),
    ("/dev/zero matched", device, tarvex.validate, 5),
    ("link loops under **", link_loops, tarvex.validate, 50),
    ("16,000 files under one *", lambda r: many_files(r, False), tarvex.validate, 500),
    ("16,000 entries of one file each", lambda r: many_files(r, True), tarvex.validate, 500),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    width = max(len(name) for name, *_ in CASES)
    print(f"{'hostile input':<{width}}  {'median ms':>10}  {'bound ms':>8}  outcome")
    missed = 0
    for name, write, call, bound in CASES:
        with tempfile.TemporaryDirectory() as root:
            path = write(root)
            times = []
            for _ in range(args.rounds):
                start = time.perf_counter()
                try:
                    call(path)
                    outcome = "result"
                except (ValueError, RuntimeError) as error:
                    outcome = type(error).__name__ + ": " + str(error)[-60:].replace(root, "")
                times.append((time.perf_counter() - start) * 1000)
        median = statistics.median(times)
        mark = "" if median <= bound else "  MISSED"
        missed += bool(mark)
        print(f"{name:<{width}}  {median:10.1f}  {bound:8d}  {outcome}{mark}")
    print(f"{len(CASES) - missed} of {len(CASES)} within their bounds")


if __name__ == "__main__":
    sys.exit(main())
