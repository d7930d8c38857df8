"""lint(path): documentation warnings of whole projects read from disk."""

import pytest

import tarvex

from conftest import EXAMPLES

MANIFEST = "tarvex: 1\nproject: {name: test}\nmodels: ['models/*.yml']\n"

DOCUMENTED = """\
version: 1
source: {format: parquet, location: x}
table:
  name: orders
  description: one row per order
  grain: order
  owner: sales
columns:
  - {name: id, type: int64, description: key, primary_key: true}
  - {name: line, type: int64, description: line number, primary_key: true}
metrics:
  - name: revenue
    expr: sum(amount)
    description: gross revenue
    context: before refunds
    example_queries: [what was revenue last week?]
"""


def lint(make_project, models):
    files = {"semantic.yml": MANIFEST}
    files.update({f"models/{name}": text for name, text in models.items()})
    return [(d["file"], d["message"]) for d in tarvex.lint(make_project(files))]


def test_example_project_lints_to_a_list_of_dicts():
    result = tarvex.lint(str(EXAMPLES / "shop"))
    assert all(list(d) == ["file", "message"] for d in result)


def test_documented_project_is_quiet(make_project):
    assert lint(make_project, {"orders.yml": DOCUMENTED}) == []


def test_bare_table_draws_four_warnings(make_project):
    bare = "version: 1\nsource: {format: csv}\ntable: {name: bare}\n"
    assert lint(make_project, {"bare.yml": bare}) == [
        ("models/bare.yml", "table `bare` has no description"),
        ("models/bare.yml", "table `bare` has no grain; agents cannot reason about row meaning"),
        ("models/bare.yml", "table `bare` has no owner"),
        ("models/bare.yml", "table `bare` declares no primary key column"),
    ]


@pytest.mark.parametrize(
    "value, warned",
    [
        ('""', False),
        ("''", False),
        ('" "', False),
        ('"null"', False),
        ("", True),
        ("~", True),
        ("null", True),
        ("NULL", True),
    ],
)
def test_only_absent_descriptions_are_missing(make_project, value, warned):
    text = DOCUMENTED.replace("description: one row per order", f"description: {value}")
    expected = [("models/orders.yml", "table `orders` has no description")] if warned else []
    assert lint(make_project, {"orders.yml": text}) == expected


def test_columns_and_metrics_in_declaration_order(make_project):
    text = DOCUMENTED.replace("primary_key: true", "primary_key: false").replace(
        "  - {name: line, type: int64, description: line number, primary_key: false}\n",
        "  - {name: line, type: int64, description: line number, primary_key: false}\n"
        "  - {name: old, type: int64, deprecated: {note: gone}}\n"
        "  - {name: old, type: int64}\n",
    ) + """\
  - name: bare
    expr: count(*)
    example_queries:
  - name: partial
    expr: count(*)
    description: something
    example_queries: []
    context: ""
"""
    assert lint(make_project, {"orders.yml": text}) == [
        ("models/orders.yml", message)
        for message in [
            "table `orders` declares no primary key column",
            "column `old` has no description",
            "column `old` has no description",
            "metric `bare` has no description",
            "metric `bare` has no `context`; agents will guess at caveats",
            "metric `bare` has no example_queries; these anchor agent question-matching",
            "metric `partial` has no example_queries; these anchor agent question-matching",
        ]
    ]


def test_invalid_projects_are_linted_model_by_model(make_project):
    # Two files declare the same table: validation would refuse the project,
    # lint still speaks for each file.
    a = DOCUMENTED.replace("  owner: sales\n", "")
    b = DOCUMENTED.replace("  grain: order\n", "")
    assert lint(make_project, {"a.yml": a, "b.yml": b}) == [
        ("models/a.yml", "table `orders` has no owner"),
        ("models/b.yml", "table `orders` has no grain; agents cannot reason about row meaning"),
    ]
