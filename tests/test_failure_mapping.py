"""What each function returns, and which exception each failure becomes."""

import json

import pytest

import tarvex
from conftest import MINIMAL_PROJECT, ORDERS

# Two validation errors in one model, in validation order: the column type
# (first pass) before the relationship target (second pass).
BROKEN = dict(
    MINIMAL_PROJECT,
    **{
        "models/orders.yml": ORDERS.replace("type: float64", "type: money")
        + "relationships:\n  - to: nowhere\n    type: many_to_one\n    on: order_id\n"
    },
)


def test_valid_project(make_project):
    path = make_project(MINIMAL_PROJECT)
    assert tarvex.validate(path) == []
    assert isinstance(tarvex.lint(path), list)
    bundle = tarvex.compile_bundle(path)
    assert isinstance(bundle, dict) and "orders" in bundle["tables"]
    markdown = tarvex.context_markdown(path)
    assert isinstance(markdown, str) and "orders" in markdown


def test_invalid_project_is_refused_with_every_diagnostic(make_project):
    path = make_project(BROKEN)
    diagnostics = tarvex.validate(path)
    assert len(diagnostics) == 2
    expected = "project has validation errors: " + "; ".join(f"{d['file']}: {d['message']}" for d in diagnostics)
    for function in (tarvex.compile_bundle, tarvex.context_markdown):
        with pytest.raises(ValueError) as caught:
            function(path)
        assert caught.value.args == (expected,)


def test_lint_and_generate_sql_do_not_validate(make_project):
    path = make_project(BROKEN)
    assert isinstance(tarvex.lint(path), list)
    assert "SUM" in tarvex.generate_sql(path, {"metrics": ["revenue"]})


@pytest.mark.parametrize("function", ["validate", "lint", "compile_bundle", "context_markdown"])
def test_load_error_is_a_value_error(tmp_path, function):
    missing = str(tmp_path / "absent")
    with pytest.raises(ValueError) as caught:
        getattr(tarvex, function)(missing)
    assert caught.value.args == (f"manifest not found at {missing}",)


def test_load_error_wins_over_dialect_and_query():
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql("missing-dir", {"metrics": []}, "nosuch")
    assert str(caught.value) == "manifest not found at missing-dir"


def test_dialect_names(make_project):
    path = make_project(MINIMAL_PROJECT)
    query = {"metrics": ["revenue"]}
    assert tarvex.generate_sql(path, query, "DuckDB") == tarvex.generate_sql(path, query)
    assert tarvex.generate_sql(path, query, dialect="duckdb") == tarvex.generate_sql(path, query)
    for name in ["Oracle", "", " duckdb"]:
        with pytest.raises(ValueError) as caught:
            tarvex.generate_sql(path, query, name)
        assert caught.value.args == (f"unknown dialect `{name}`",)


def test_dialect_is_checked_before_the_query(make_project):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(ValueError, match="^unknown dialect `x`$"):
        tarvex.generate_sql(path, float("nan"), "x")


@pytest.mark.parametrize("query", ["not a query", 5, None, {"metrics": "revenue"}, {"metric": ["revenue"]}])
def test_malformed_query(make_project, query):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(path, query)
    assert str(caught.value).startswith("bad query: ")
    assert len(caught.value.args) == 1


def test_plan_error_is_compact_json_with_code_first(make_project):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(path, {"metrics": ["revenu"]})
    text = str(caught.value)
    error = json.loads(text)
    assert list(error)[0] == "code"
    assert error["code"] == "unknown_metric"
    assert json.dumps(error, separators=(",", ":"), ensure_ascii=False) == text


def test_model_json_schema_reads_no_file(tmp_path, monkeypatch):
    first = tarvex.model_json_schema()
    monkeypatch.chdir(tmp_path)
    assert tarvex.model_json_schema() == first
    assert first is not tarvex.model_json_schema()


def test_sql_is_returned_as_str(make_project):
    path = make_project(MINIMAL_PROJECT)
    sql = tarvex.generate_sql(path, {"metrics": ["revenue"], "grain": "month", "limit": 10})
    assert type(sql) is str
    assert sql.lstrip().upper().startswith("SELECT")
