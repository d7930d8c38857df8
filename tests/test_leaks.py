"""Repeated calls leave nothing behind: no references, no objects, no memory.

Every one of the six functions runs a few thousand times, with inputs that
succeed and inputs that fail at each stage (binding, loading, validation,
dialect, query intake, planning). Afterwards the reference counts of every
object handed in, and of the json functions the module calls, are what they
were; the interpreter holds no more objects or traced memory; and the
process's resident memory has not grown with the number of calls.
"""

import gc
import json
import resource
import sys
import tracemalloc
from pathlib import Path

import pytest

import tarvex
from conftest import MANIFEST, ORDERS, write_files

# Long texts make every leaked project, model or result large enough to see
# in the resident memory of a few thousand calls.
DESCRIPTION = "Customer-facing order field, kept for audit purposes. " * 10
_COLUMNS, _METRICS = ORDERS.split("metrics:\n")
WIDE_ORDERS = (
    _COLUMNS
    + "".join(f"  - name: extra_{i}\n    type: string\n    description: {DESCRIPTION}\n" for i in range(40))
    + "metrics:\n"
    + _METRICS
)
# Everything read, then refused at the very end of the file.
BROKEN_AT_END = WIDE_ORDERS + "unexpected_key: 1\n"
# Loads, but validation refuses it (compile_bundle, context_markdown).
INVALID_ORDERS = WIDE_ORDERS.replace("type: int64", "type: int65", 1)

GOOD_QUERY = {"metrics": ["revenue"], "dimensions": ["amount"], "order_by": [{"field": "revenue", "desc": True}]}


@pytest.fixture(scope="module")
def projects(tmp_path_factory):
    root = tmp_path_factory.mktemp("leaks")
    return {
        "good": write_files(root / "good", {"semantic.yml": MANIFEST, "models/orders.yml": WIDE_ORDERS}),
        "broken": write_files(root / "broken", {"semantic.yml": MANIFEST, "models/orders.yml": BROKEN_AT_END}),
        "invalid": write_files(root / "invalid", {"semantic.yml": MANIFEST, "models/orders.yml": INVALID_ORDERS}),
        "missing": str(root / "nowhere"),
    }


def cases(p):
    """(name, function, positional arguments, keyword arguments) for each road."""
    bad_query = {"metrics": ["revenue"], "limit": -1}
    unknown_metric = {"metrics": ["revenu"]}
    nan_query = {"metrics": [float("nan")]}
    return [
        ("validate", tarvex.validate, (p["good"],), {}),
        ("validate-missing", tarvex.validate, (p["missing"],), {}),
        ("validate-broken", tarvex.validate, (p["broken"],), {}),
        ("validate-kwarg", tarvex.validate, (), {"path": p["good"]}),
        ("validate-typeerror", tarvex.validate, (p["good"], p["good"]), {}),
        ("lint", tarvex.lint, (p["good"],), {}),
        ("lint-broken", tarvex.lint, (p["broken"],), {}),
        ("compile_bundle", tarvex.compile_bundle, (p["good"],), {}),
        ("compile_bundle-invalid", tarvex.compile_bundle, (p["invalid"],), {}),
        ("context_markdown", tarvex.context_markdown, (p["good"],), {}),
        ("context_markdown-invalid", tarvex.context_markdown, (p["invalid"],), {}),
        ("model_json_schema", tarvex.model_json_schema, (), {}),
        ("generate_sql", tarvex.generate_sql, (p["good"], GOOD_QUERY, "postgres"), {}),
        ("generate_sql-default", tarvex.generate_sql, (p["good"], GOOD_QUERY), {}),
        ("generate_sql-plan-error", tarvex.generate_sql, (p["good"], unknown_metric, "tsql"), {}),
        ("generate_sql-bad-query", tarvex.generate_sql, (p["good"], bad_query), {}),
        ("generate_sql-nan", tarvex.generate_sql, (p["good"], nan_query), {}),
        ("generate_sql-unknown-dialect", tarvex.generate_sql, (p["good"], GOOD_QUERY, "oracle"), {}),
        ("generate_sql-dialect-type", tarvex.generate_sql, (p["good"], GOOD_QUERY), {"dialect": None}),
        ("generate_sql-broken", tarvex.generate_sql, (p["broken"], GOOD_QUERY), {}),
    ]


def call(function, args, kwargs):
    try:
        function(*args, **kwargs)
    except (ValueError, RuntimeError, TypeError):
        pass


def watched_objects(args, kwargs):
    """Every object a call receives, down to the items of a query, and what the module calls."""
    seen = [json, json.dumps, json.loads, tarvex]
    stack = list(args) + list(kwargs.values())
    while stack:
        obj = stack.pop()
        if obj is None or any(obj is s for s in seen):
            continue
        seen.append(obj)
        if isinstance(obj, dict):
            stack.extend(obj.keys())
            stack.extend(obj.values())
        elif isinstance(obj, (list, tuple)):
            stack.extend(obj)
    return seen


def under_sanitizer():
    # AddressSanitizer holds freed memory in quarantine, so resident memory
    # says nothing about leaks when its runtime is loaded.
    return "libasan" in Path("/proc/self/maps").read_text()


def resident_bytes():
    pages = int(Path("/proc/self/statm").read_text().split()[1])
    return pages * resource.getpagesize()


def test_each_call_returns_every_reference_and_object(projects):
    for name, function, args, kwargs in cases(projects):
        for _ in range(20):
            call(function, args, kwargs)
        watched = watched_objects(args, kwargs)
        gc.collect()
        refs_before = [sys.getrefcount(obj) for obj in watched]
        objects_before = len(gc.get_objects())
        for _ in range(300):
            call(function, args, kwargs)
        gc.collect()
        refs_after = [sys.getrefcount(obj) for obj in watched]
        assert refs_after == refs_before, f"{name}: references held: {list(zip(map(repr, watched), refs_before, refs_after))}"
        assert len(gc.get_objects()) - objects_before < 20, f"{name}: objects accumulate"


def test_no_traced_python_memory_accumulates(projects):
    all_cases = cases(projects)
    for _, function, args, kwargs in all_cases:
        call(function, args, kwargs)
    tracemalloc.start()
    try:
        for _ in range(10):
            for _, function, args, kwargs in all_cases:
                call(function, args, kwargs)
        gc.collect()
        before, _ = tracemalloc.get_traced_memory()
        for _ in range(100):
            for _, function, args, kwargs in all_cases:
                call(function, args, kwargs)
        gc.collect()
        after, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # A result string or exception kept alive per call would add well over
    # this for 2,000 calls.
    assert after - before < 64 * 1024


@pytest.mark.skipif(under_sanitizer(), reason="resident memory is meaningless under AddressSanitizer")
def test_resident_memory_stays_flat(projects):
    all_cases = cases(projects)
    for _ in range(30):
        for _, function, args, kwargs in all_cases:
            call(function, args, kwargs)
    gc.collect()
    before = resident_bytes()
    for _ in range(250):
        for _, function, args, kwargs in all_cases:
            call(function, args, kwargs)
    gc.collect()
    grown = resident_bytes() - before
    # Each loaded project holds some 25 kB of text: a project, model or
    # result leaked per call would grow the process by tens of megabytes.
    assert grown < 8 * 1024 * 1024, f"resident memory grew by {grown} bytes over 5,000 calls"
