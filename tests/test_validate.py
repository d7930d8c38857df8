"""validate(path): validation diagnostics of whole projects read from disk."""

import pytest

import tarvex

from conftest import EXAMPLES

MANIFEST = """\
tarvex: 1
project:
  name: test
models:
  - "models/**/*.yml"
connections:
  warehouse:
    kind: postgres
  lake:
    kind: databricks
"""

TYPES = (
    "(expected one of int8..int64, uint8..uint64, float32, float64, decimal(p,s), string, bool, date, "
    "timestamp, time, binary)"
)


def model(table, body="", source="format: parquet\n  location: data.parquet"):
    return f"version: 1\nsource:\n  {source}\ntable:\n  name: {table}\n{body}"


def diagnostics(make_project, models, manifest=MANIFEST):
    files = {"semantic.yml": manifest}
    files.update({f"models/{name}": text for name, text in models.items()})
    return tarvex.validate(make_project(files))


def messages(result):
    return [(d["file"], d["message"]) for d in result]


def test_example_project_is_valid():
    assert tarvex.validate(str(EXAMPLES / "shop")) == []


def test_empty_project_and_clean_models_are_valid(make_project):
    assert tarvex.validate(make_project({"semantic.yml": MANIFEST})) == []
    clean = model(
        "orders",
        """\
columns:
  - {name: id, type: " INT64\\t"}
  - {name: amount, type: "Decimal( 10 , 2 )"}
  - {name: at, type: timestamp, time_dimension: true}
metrics:
  - {name: revenue, expr: sum(amount), time_dimension: at}
relationships:
  - {to: orders, type: one_to_one, on: id}
views:
  - {name: v, sql: select 1}
""",
        source="format: postgres\n  connection: warehouse",
    )
    assert diagnostics(make_project, {"orders.yml": clean}) == []


def test_diagnostics_are_dicts_of_file_and_message(make_project):
    result = diagnostics(make_project, {"sub/dir/t.yml": model("t", "columns:\n  - {name: c, type: int}\n")})
    assert result == [{"file": "models/sub/dir/t.yml", "message": "column `c`: unknown column type `int` " + TYPES}]
    assert list(result[0]) == ["file", "message"]


@pytest.mark.parametrize(
    "source, body, expected",
    [
        ("format: duckdb\n  location: x.duckdb", "", ["source format `Duckdb` requires `connection`"]),
        (
            "format: mysql\n  connection: warehouse",
            "",
            ["source format `Mysql` does not match connection `warehouse` of kind `Postgres`"],
        ),
        ("format: snowflake\n  connection: Warehouse", "", ["connection `Warehouse` is not defined in semantic.yml"]),
        ("format: databricks\n  connection: lake", "", []),
        (
            "format: csv\n  connection: warehouse",
            "",
            [
                "source format `Csv` requires `location`",
                "file-based sources must not set `connection`",
                "csv/txt sources must declare columns (no embedded schema)",
            ],
        ),
        ("format: txt\n  location: ''", "", ["csv/txt sources must declare columns (no embedded schema)"]),
        ("format: txt\n  location: a.txt", "columns:\n  - {name: line, type: string}\n", []),
        ("format: json\n  location: a.json\n  connection: ''", "", ["file-based sources must not set `connection`"]),
        ("format: iceberg\n  location:", "", ["source format `Iceberg` requires `location`"]),
    ],
)
def test_sources(make_project, source, body, expected):
    result = diagnostics(make_project, {"m.yml": model("m", body, source)})
    assert messages(result) == [("models/m.yml", m) for m in expected]


def test_connection_names_semantic_yml_whatever_the_manifest_is_called(make_project):
    root = make_project(
        {
            "project.yaml": "tarvex: 1\nproject: {name: p}\nmodels: ['*.yml']\n",
            "m.yml": model("m", source="format: postgres\n  connection: warehouse"),
        }
    )
    assert messages(tarvex.validate(root + "/project.yaml")) == [
        ("m.yml", "connection `warehouse` is not defined in semantic.yml")
    ]


def test_model_checks_in_order(make_project):
    text = """\
version: 1
source: {format: parquet, location: x}
table:
  name: t
  status: deprecated
columns:
  - {name: a, type: varchar}
  - {name: a, type: "decimal(10,11)"}
  - {name: b, type: " Int65 ", time_dimension: true}
  - {name: c, type: date, time_dimension: true}
  - {name: d, type: date, time_dimension: true}
metrics:
  - {name: m, expr: "  \\n\\t"}
  - {name: m, expr: count(*), time_dimension: true}
  - {name: n, expr: count(*), time_dimension: C}
  - {name: o, expr: count(*), time_dimension: a}
views:
  - {name: v, sql: select 1}
  - {name: v, sql: "\\u3000"}
"""
    assert messages(diagnostics(make_project, {"t.yml": text})) == [
        ("models/t.yml", message)
        for message in [
            "column `a`: unknown column type `varchar` " + TYPES,
            "duplicate column `a`",
            "column `a`: unknown column type `decimal(10,11)` " + TYPES,
            "column `b`: unknown column type ` Int65 ` " + TYPES,
            "multiple columns marked time_dimension (b, c, d); only one default time axis allowed",
            "metric `m` has an empty expr",
            "duplicate metric `m`",
            "metric `m` references time_dimension `true` which is not a column",
            "metric `n` references time_dimension `C` which is not a column",
            "duplicate view `v`",
            "view `v` has an empty sql body",
            "table `t` is deprecated but has no `deprecation` note telling agents what to use instead",
        ]
    ]


def test_duplicate_tables_and_relationships_across_files(make_project):
    # Path order, not file-system order: "a/z.yml" sorts before "b.yml", and the
    # earlier of two files with one table name is the one relationships reach.
    result = diagnostics(
        make_project,
        {
            "b.yml": model(
                "orders",
                """\
columns:
  - {name: id, type: int64}
relationships:
  - {to: customers, type: many_to_one, on: customer_id}
  - {to: customers, type: many_to_one, columns: {local: id, remote: cust_key}}
  - {to: customers, type: many_to_one, on: id, columns: {local: id, remote: id}}
  - {to: customers, type: many_to_one}
  - {to: nowhere, type: many_to_one, on: id}
  - {to: orders, type: one_to_one, on: ''}
""",
            ),
            "a/z.yml": model("customers", "columns:\n  - {name: cust_key, type: int64}\n"),
            "c.yml": model("customers", "columns:\n  - {name: customer_id, type: int64}\n"),
        },
    )
    assert messages(result) == [
        ("models/c.yml", "duplicate table name `customers`"),
        ("models/b.yml", "relationship to `customers` uses local column `customer_id` which is not defined"),
        (
            "models/b.yml",
            "relationship to `customers` uses remote column `customer_id` which `customers` does not define",
        ),
        ("models/b.yml", "relationship to `customers` sets both `on` and `columns`; pick one"),
        ("models/b.yml", "relationship to `customers` needs `on` or `columns`"),
        ("models/b.yml", "relationship target `nowhere` is not a table in this project"),
        ("models/b.yml", "relationship to `orders` uses local column `` which is not defined"),
        ("models/b.yml", "relationship to `orders` uses remote column `` which `orders` does not define"),
    ]


def test_load_errors_raise_before_validation(make_project):
    root = make_project({"semantic.yml": MANIFEST, "models/bad.yml": "version: 1\n"})
    with pytest.raises(ValueError, match="missing field `source`"):
        tarvex.validate(root)
