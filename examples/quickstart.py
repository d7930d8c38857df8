"""A tour of tarvex on the example shop project.

Run it with `make demo` from the repository root, or directly with
`python examples/quickstart.py` once the module is installed.
"""

import json
from pathlib import Path

import tarvex

SHOP = str(Path(__file__).resolve().parent / "shop")


def heading(text):
    print()
    print(text)
    print("=" * len(text))


def show_schema():
    heading("model_json_schema()")
    schema = tarvex.model_json_schema()
    print("draft:", schema.get("$schema"))
    print("title:", schema.get("title"))
    print("top-level keys:", ", ".join(schema.get("properties", {})))
    print("definitions:", ", ".join(schema.get("definitions", {})))


def show_checks():
    heading("validate(shop)")
    problems = tarvex.validate(SHOP)
    print("valid" if not problems else "\n".join(f"{d['file']}: {d['message']}" for d in problems))

    heading("lint(shop)")
    for warning in tarvex.lint(SHOP):
        print(f"{warning['file']}: {warning['message']}")


def show_context():
    heading("context_markdown(shop)")
    print(tarvex.context_markdown(SHOP))

    heading("compile_bundle(shop): join graph")
    bundle = tarvex.compile_bundle(SHOP)
    print("tables:", ", ".join(bundle["tables"]))
    for table, neighbours in bundle["join_graph"].items():
        print(f"  {table} <-> {', '.join(neighbours) or '(no joins)'}")


def show_sql():
    query = {
        "metrics": ["revenue", "order_count"],
        "dimensions": ["customers.segment", "region"],
        "filters": ["region <> 'APAC'"],
        "grain": "month",
        "order_by": [{"field": "revenue", "desc": True}],
        "limit": 10,
    }
    heading("generate_sql(shop, query, dialect)")
    print(json.dumps(query, indent=2))
    for dialect in ["duckdb", "postgres", "databricks", "snowflake", "tsql"]:
        print(f"\n-- {dialect}")
        print(tarvex.generate_sql(SHOP, query, dialect))

    heading("a plan error")
    try:
        tarvex.generate_sql(SHOP, {"metrics": ["revenue"], "dimensions": ["regoin"]})
    except ValueError as error:
        print(json.dumps(json.loads(str(error)), indent=2))


def main():
    show_schema()
    show_checks()
    show_context()
    show_sql()


if __name__ == "__main__":
    main()
