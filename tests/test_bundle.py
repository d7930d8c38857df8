"""compile_bundle: the context bundle as a dict, its join graph, and refusal."""

import pytest

import tarvex

MANIFEST = """\
tarvex: 1
project:
  name: shop
  description: Shop data
connections:
  wh:
    kind: postgres
    host: db.local
    port: 5432
  Alpha:
    kind: duckdb
models:
  - models/*.yml
"""

ORDERS = """\
version: 1
source:
  format: parquet
  location: s3://lake/orders/
table:
  name: orders
columns:
  - name: order_id
    type: int64
    primary_key: true
  - name: customer_id
    type: int64
relationships:
  - to: customers
    type: many_to_one
    on: customer_id
"""

CUSTOMERS = """\
version: 2
source:
  format: postgres
  connection: wh
  schema: crm
table:
  name: customers
  description: ""
  status: certified
  tags: [crm, crm]
columns:
  - name: customer_id
    type: int64
    classification: pii
    synonyms: [client]
metrics:
  - name: customer_count
    expr: COUNT(*)
    valid_grains: [week, day]
    deprecated:
      note: use active_customers
views:
  - name: recent
    sql: SELECT 1
context: |
  Customers of the shop.
"""

ZONES = """\
version: 1
source:
  format: csv
  location: zones.csv
table:
  name: Zones
columns:
  - name: zone
    type: string
"""

PROJECT = {
    "semantic.yml": MANIFEST,
    "models/orders.yml": ORDERS,
    "models/customers.yml": CUSTOMERS,
    "models/zones.yml": ZONES,
}


def assert_sorted_everywhere(value):
    if isinstance(value, dict):
        assert list(value) == sorted(value, key=lambda k: k.encode())
        for inner in value.values():
            assert_sorted_everywhere(inner)
    elif isinstance(value, list):
        for inner in value:
            assert_sorted_everywhere(inner)


def test_bundle_of_a_small_project(make_project):
    bundle = tarvex.compile_bundle(make_project(PROJECT))
    assert_sorted_everywhere(bundle)
    assert list(bundle) == [
        "bundle_version", "connections", "generated_at_epoch", "join_graph",
        "project", "spec_version", "tables", "tool_version",
    ]
    assert bundle["bundle_version"] == 1
    assert bundle["spec_version"] == 1
    assert bundle["tool_version"] == "0.1.0"
    assert bundle["generated_at_epoch"] is None
    assert bundle["project"] == {"name": "shop", "description": "Shop data", "owner": None}
    assert bundle["connections"] == {
        "Alpha": {"kind": "duckdb", "dsn_env": None, "host": None, "port": None, "database": None},
        "wh": {"kind": "postgres", "dsn_env": None, "host": "db.local", "port": 5432, "database": None},
    }
    assert list(bundle["connections"]) == ["Alpha", "wh"]
    assert list(bundle["tables"]) == ["Zones", "customers", "orders"]
    # Declared on one side only, seen from both.
    assert bundle["join_graph"] == {"Zones": [], "customers": ["orders"], "orders": ["customers"]}


def test_models_are_written_whole_with_nulls_and_defaults(make_project):
    tables = tarvex.compile_bundle(make_project(PROJECT))["tables"]
    assert tables["customers"] == {
        "version": 2,
        "source": {"format": "postgres", "location": None, "connection": "wh", "schema": "crm", "relation": None},
        "table": {
            "name": "customers", "description": "", "grain": None, "owner": None,
            "status": "certified", "deprecation": None, "tags": ["crm", "crm"],
        },
        "columns": [{
            "name": "customer_id", "type": "int64", "description": None, "classification": "pii",
            "synonyms": ["client"], "primary_key": False, "time_dimension": False, "deprecated": None,
        }],
        "metrics": [{
            "name": "customer_count", "expr": "COUNT(*)", "description": None, "context": None,
            "example_queries": [], "filters": [], "time_dimension": None, "valid_grains": ["week", "day"],
            "deprecated": {"note": "use active_customers", "replaced_by": None},
        }],
        "relationships": [],
        "views": [{"name": "recent", "description": None, "sql": "SELECT 1"}],
        "context": "Customers of the shop.\n",
    }
    assert tables["orders"]["relationships"] == [
        {"to": "customers", "type": "many_to_one", "on": "customer_id", "columns": None}
    ]
    assert tables["orders"]["table"]["status"] == "experimental"
    assert tables["orders"]["columns"][1]["classification"] == "internal"


def test_project_without_models_or_connections(make_project):
    path = make_project({"semantic.yml": "tarvex: 1\nproject:\n  name: empty\nmodels:\n  - none/*.yml\n"})
    bundle = tarvex.compile_bundle(path)
    assert bundle["tables"] == {}
    assert bundle["join_graph"] == {}
    assert bundle["connections"] == {}
    assert bundle["project"] == {"name": "empty", "description": None, "owner": None}


def test_repeated_and_self_relationships_collapse(make_project):
    def model(name, targets):
        relationships = "".join(f"  - to: {t}\n    type: one_to_many\n    on: id\n" for t in targets)
        return (
            f"version: 1\nsource:\n  format: parquet\n  location: {name}.parquet\ntable:\n  name: {name}\n"
            f"columns:\n  - name: id\n    type: int64\n    primary_key: true\nrelationships:\n{relationships}"
        )

    path = make_project({
        "semantic.yml": "tarvex: 1\nproject:\n  name: g\nmodels:\n  - m/*.yml\n",
        "m/a.yml": model("a", ["b", "b", "a"]),
        "m/b.yml": model("b", ["a"]),
    })
    assert tarvex.compile_bundle(path)["join_graph"] == {"a": ["a", "b"], "b": ["a"]}


BAD_MODEL = """\
version: 1
source:
  format: parquet
  location: bad.parquet
table:
  name: bad
columns:
  - name: id
    type: int64
  - name: id
    type: int64
views:
  - name: v
    sql: "  "
"""

REFUSAL = (
    "project has validation errors: "
    "models/bad.yml: duplicate column `id`; models/bad.yml: view `v` has an empty sql body"
)


@pytest.mark.parametrize("function", [tarvex.compile_bundle, tarvex.context_markdown])
def test_project_with_two_diagnostics_is_refused(make_project, function):
    path = make_project({"semantic.yml": MANIFEST, "models/bad.yml": BAD_MODEL})
    with pytest.raises(ValueError) as error:
        function(path)
    assert str(error.value) == REFUSAL
    assert error.value.args == (REFUSAL,)


def test_table_names_sort_by_bytes(make_project):
    def model(name, targets=()):
        relationships = "".join(f"  - to: {t}\n    type: many_to_one\n    on: id\n" for t in targets)
        return (
            f"version: 1\nsource:\n  format: parquet\n  location: {name}.parquet\ntable:\n  name: {name}\n"
            f"columns:\n  - name: id\n    type: int64\n    primary_key: true\n"
            + (f"relationships:\n{relationships}" if targets else "")
        )

    names = ["order_items", "order", "Zeta", "alpha", "\u00e9t\u00e9"]
    files = {"semantic.yml": "tarvex: 1\nproject:\n  name: g\nmodels:\n  - m/*.yml\n"}
    files.update({f"m/{i}.yml": model(name) for i, name in enumerate(names)})
    files["m/hub.yml"] = model("hub", names)
    bundle = tarvex.compile_bundle(make_project(files))
    in_byte_order = ["Zeta", "alpha", "hub", "order", "order_items", "\u00e9t\u00e9"]
    assert list(bundle["tables"]) == in_byte_order
    assert list(bundle["join_graph"]) == in_byte_order
    assert bundle["join_graph"]["hub"] == ["Zeta", "alpha", "order", "order_items", "\u00e9t\u00e9"]
    assert bundle["join_graph"]["order"] == ["hub"]
