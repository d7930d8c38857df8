#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into OUT/<target>/.

Seeds come from the project files under examples/ and tests/fixtures/ (model
files, manifests, the metric expressions, filters, column types and model
patterns written in them) and from the hand-written seeds in fuzz/seeds/.

    make_seeds.py OUT
"""
import hashlib
import re
import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SQL_TARGETS = [f"sql_{d}_fuzz" for d in ("duckdb", "postgres", "databricks", "snowflake", "tsql")]


def yaml_files():
    for base in (ROOT / "examples", ROOT / "tests" / "fixtures"):
        if base.is_dir():
            for path in sorted(base.rglob("*")):
                if path.suffix in (".yml", ".yaml") and path.is_file() and not path.is_symlink():
                    yield path


def scalar(value):
    value = value.strip()
    if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
        value = value[1:-1]
    return value


def main(out):
    out = Path(out)
    seeds = {}

    def add(target, data):
        if isinstance(data, str):
            data = data.encode("utf-8", "surrogateescape")
        seeds.setdefault(target, {})[hashlib.sha1(data).hexdigest()] = data

    for path in yaml_files():
        try:
            data = path.read_bytes()
        except OSError:
            continue
        if len(data) > 64 * 1024:
            continue
        add("manifest_fuzz" if path.name == "semantic.yml" else "model_fuzz", data)
        text = data.decode("utf-8", "replace")
        for line in text.splitlines():
            key, _, value = line.strip().lstrip("- ").partition(":")
            value = scalar(value)
            if not value:
                continue
            if key in ("expr", "sql"):
                for target in SQL_TARGETS:
                    add(target, value)
            elif key == "type":
                add("column_type_fuzz", value)
        for block in re.findall(r"^\s*filters:\s*\n((?:\s+- .*\n)+)", text, re.M):
            filters = [scalar(item.strip()[2:]) for item in block.splitlines()]
            for target in SQL_TARGETS:
                add(target, "\x01".join(["SUM(amount)"] + filters))
        for block in re.findall(r"^models:\s*\n((?:\s+- .*\n)+)", text, re.M):
            for item in block.splitlines():
                add("glob_fuzz", scalar(item.strip()[2:]))

    hand = ROOT / "fuzz" / "seeds"
    for directory in sorted(hand.iterdir()) if hand.is_dir() else []:
        targets = SQL_TARGETS if directory.name == "sql" else [directory.name]
        for path in sorted(directory.iterdir()):
            for target in targets:
                add(target, path.read_bytes())

    for target, files in seeds.items():
        directory = out / target
        if directory.exists():
            shutil.rmtree(directory)
        directory.mkdir(parents=True)
        for name, data in files.items():
            (directory / name).write_bytes(data)
    for target in sorted(seeds):
        print(f"{target}: {len(seeds[target])} seeds")


if __name__ == "__main__":
    main(sys.argv[1])
