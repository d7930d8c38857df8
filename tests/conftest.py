"""Shared helpers for the tarvex test suite."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import tarvex

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"


def write_files(root, files):
    """Writes {relative path: text} under root (texts are dedented) and returns root as str."""
    root = Path(root)
    for name, text in files.items():
        target = root / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(textwrap.dedent(text), encoding="utf-8")
    return str(root)


@pytest.fixture
def make_project(tmp_path):
    """make_project({path: text}) writes the files into tmp_path and returns its path as str."""
    return lambda files: write_files(tmp_path, files)


def python_env():
    """The environment of a fresh interpreter that imports the same tarvex as this one."""
    env = dict(os.environ)
    module_dir = str(Path(tarvex.__file__).resolve().parent)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
    return env


def run_python(code, *args, timeout=60):
    """Runs code (with args as sys.argv[1:]) in a fresh interpreter that imports the same tarvex as this one."""
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code), *map(str, args)],
        capture_output=True,
        text=True,
        env=python_env(),
        timeout=timeout,
    )


MANIFEST = """\
tarvex: 1
project:
  name: mini
models:
  - models/*.yml
"""

ORDERS = """\
version: 1
source:
  format: parquet
  location: data/orders.parquet
table:
  name: orders
columns:
  - name: order_id
    type: int64
    primary_key: true
  - name: amount
    type: float64
  - name: ordered_at
    type: timestamp
    time_dimension: true
metrics:
  - name: revenue
    expr: SUM(amount)
"""

# A project that validates cleanly: one parquet-backed table with a metric.
MINIMAL_PROJECT = {"semantic.yml": MANIFEST, "models/orders.yml": ORDERS}
