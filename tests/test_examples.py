"""The example project and the quickstart stay in working order."""

import subprocess
import sys

import tarvex
from conftest import EXAMPLES

SHOP = str(EXAMPLES / "shop")


def test_shop_validates_clean_and_draws_lint_warnings():
    assert tarvex.validate(SHOP) == []
    warnings = tarvex.lint(SHOP)
    assert warnings and all(w["file"].startswith("models") for w in warnings)


def test_shop_compiles_in_every_dialect():
    query = {"metrics": ["revenue"], "dimensions": ["customers.segment"], "grain": "month"}
    for dialect in ["duckdb", "postgres", "databricks", "snowflake", "tsql"]:
        assert tarvex.generate_sql(SHOP, query, dialect).startswith("SELECT")


def test_quickstart_runs():
    result = subprocess.run([sys.executable, str(EXAMPLES / "quickstart.py")],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert "unknown_dimension" in result.stdout
