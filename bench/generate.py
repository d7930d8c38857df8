"""Deterministic generator of realistic semantic-layer projects for benchmarks.

`generate(root, n)` writes semantic.yml and n model files of about 4 KB each
under `root`: parquet sources and, every fifth model, a database table behind
a declared connection; 8 to 30 typed and described columns, 1 to 5 metrics
with filters and valid grains, 1 to 3 relationships to earlier tables (so the
join graph is connected), some views, block-scalar context, deprecations and
PII columns. Every project validates clean and draws no lint warning, so every
function can run on it.

`generate(root, n, faulty=True)` writes the same project with a few faults in
every model, as a project under edit has them: a column type that does not
parse, a repeated column, metrics whose time dimension is no column (errors),
and an undescribed key column and metrics without example queries (warnings).
"""

import random
import re
import sys
from pathlib import Path

TYPES = ["int64", "int32", "string", "decimal(12,2)", "timestamp", "date", "bool", "float64"]
WORDS = (
    "order customer product region channel store invoice payment refund shipment "
    "warehouse supplier campaign session device account contract ticket plan seat"
).split()
GRAINS = ["day", "week", "month", "quarter", "year"]
SEED = 20261212


def table_name(i):
    return f"{WORDS[i % len(WORDS)]}_{i:04d}"


def metric_name(i, m):
    # Unique across the project, as in a real layer: a query names one base table.
    return f"{table_name(i)}_metric_{m}"


def table_parents(i, rng):
    return sorted({rng.randrange(i) for _ in range(rng.randint(1, 3))}) if i else []


def model_text(i, rng):
    """The text of model file i and the indices of the tables it relates to."""
    name = table_name(i)
    n_columns = rng.randint(8, 30)
    lines = [
        "version: 1",
        "source:",
        *(["  format: postgres", "  connection: warehouse", "  schema: ops", f"  relation: {name}_v"]
          if i % 5 == 2 else ["  format: parquet", f"  location: s3://lake/{name}/"]),
        "table:",
        f"  name: {name}",
        f"  description: One row per {WORDS[i % len(WORDS)]} event recorded by the operational system.",
        f"  grain: one {WORDS[i % len(WORDS)]} event",
        f"  owner: team-{i % 7}@example.com",
        f"  status: {'certified' if i % 3 else 'experimental'}",
        "  tags: [generated, benchmark]",
        "columns:",
        "  - name: id",
        "    type: int64",
        "    description: Surrogate key of the row.",
        "    primary_key: true",
        "  - name: happened_at",
        "    type: timestamp",
        "    description: When the event happened, in UTC.",
        "    time_dimension: true",
        "  - name: amount",
        "    type: decimal(12,2)",
        "    description: Monetary amount of the event in EUR.",
        "  - name: status",
        "    type: string",
        "    description: Lifecycle state of the row.",
        "  - name: category",
        "    type: string",
        f"    description: Business category of the {WORDS[i % len(WORDS)]}, as assigned by the owning team.",
    ]
    parents = table_parents(i, rng)
    for p in parents:
        lines += [
            f"  - name: {table_name(p)}_id",
            "    type: int64",
            f"    description: Reference to {table_name(p)}.",
        ]
    for c in range(n_columns - 5 - len(parents)):
        lines += [
            f"  - name: attribute_{c:02d}",
            f"    type: {rng.choice(TYPES)}",
            f"    description: Attribute {c} of the {WORDS[c % len(WORDS)]}, as captured at source.",
        ]
        if c % 9 == 4:
            lines += ["    classification: pii", "    synonyms: [personal data, contact detail]"]
        if c % 13 == 7:
            lines += ["    deprecated:", "      note: Superseded by the next attribute.",
                      f"      replaced_by: attribute_{c + 1:02d}"]
    lines.append("metrics:")
    for m in range(rng.randint(1, 5)):
        grains = GRAINS if m == 0 else rng.sample(GRAINS, rng.randint(1, 5))
        lines += [
            f"  - name: {metric_name(i, m)}",
            f"    expr: {'SUM(amount)' if m % 2 == 0 else 'COUNT(DISTINCT id)'}",
            f"    description: Metric {m} of {name}.",
            "    context: |",
            "      Counts only settled rows. Compare periods of equal length;",
            "      late corrections arrive up to three days after the event.",
            "    example_queries:",
            f"      - How did metric {m} develop per month?",
            "    filters:",
            "      - status <> 'cancelled'",
            f"    valid_grains: [{', '.join(g for g in GRAINS if g in grains)}]",
        ]
        if m == 3:
            lines += ["    deprecated:", f"      note: Use {metric_name(i, 0)} instead.",
                      f"      replaced_by: {metric_name(i, 0)}"]
    if parents:
        lines.append("relationships:")
        for p in parents:
            lines += [f"  - to: {table_name(p)}", "    type: many_to_one", "    columns:",
                      f"      local: {table_name(p)}_id", "      remote: id"]
    if i % 4 == 0:
        lines += ["views:", "  - name: recent", "    description: Rows of the last 30 days.",
                  f"    sql: SELECT * FROM {name} WHERE happened_at > now() - INTERVAL '30 days'"]
    lines += ["context: >", "  Loaded nightly from the operational database. Rows are never deleted;",
              "  cancelled rows keep their amounts for audit purposes."]
    return "\n".join(lines) + "\n", parents


def with_faults(text):
    """The model text with its faults: each replacement hits every model."""
    faults = [
        ("    type: decimal(12,2)\n    description: Monetary", "    type: decimal(12,\n    description: Monetary"),
        ("  - name: status\n", "  - name: status\n    type: string\n  - name: status\n"),
        ("    description: Surrogate key of the row.\n", ""),
        ("    context: |\n", "    time_dimension: booked_at\n    context: |\n"),
    ]
    for old, new in faults:
        assert old in text, old
        text = text.replace(old, new)
    return re.sub(r"    example_queries:\n      - .*\n", "", text)


def generate(root, n, faulty=False):
    rng = random.Random(SEED)
    root = Path(root)
    (root / "models").mkdir(parents=True, exist_ok=True)
    (root / "semantic.yml").write_text(
        "tarvex: 1\nproject:\n  name: bench\n  description: Generated benchmark project.\n"
        "  owner: bench@example.com\nmodels:\n  - models/**/*.yml\n"
        "connections:\n  warehouse:\n    kind: postgres\n    dsn_env: WAREHOUSE_DSN\n"
    )
    for i in range(n):
        text = model_text(i, rng)[0]
        (root / "models" / f"{table_name(i)}.yml").write_text(with_faults(text) if faulty else text)
    return root


def sample_query(n):
    """A query with a grain, two joined dimensions, a filter and an order.

    The base is the last table that has two parents, or a parent with a parent
    of its own; the dimensions lie on those two tables, reached over
    many-to-one relationships, so the plan joins without fanning out.
    """
    rng = random.Random(SEED)
    # Replay the generator's choices to learn the join graph.
    parents = [model_text(i, rng)[1] for i in range(n)]
    for base in reversed(range(n)):
        up = parents[base]
        if len(up) > 1 or (up and parents[up[0]]):
            first, second = up[0], up[1] if len(up) > 1 else parents[up[0]][0]
            break
    else:
        raise ValueError(f"a project of {n} models has no table with two joined tables")
    return {
        "metrics": [metric_name(base, 0)],
        "dimensions": [f"{table_name(first)}.category", f"{table_name(second)}.status"],
        "filters": ["amount > 0"],
        "grain": "month",
        "order_by": [{"field": metric_name(base, 0), "desc": True}],
    }, table_name(base)


if __name__ == "__main__":
    generate(sys.argv[1], int(sys.argv[2]))


def module_calls(tarvex, path, faulty, query):
    """Every timed call of the module, by its column name: the functions on
    the clean project, then validate and lint on the faulty one."""
    return {
        "validate": lambda: tarvex.validate(path),
        "lint": lambda: tarvex.lint(path),
        "compile_bundle": lambda: tarvex.compile_bundle(path),
        "context_markdown": lambda: tarvex.context_markdown(path),
        "generate_sql duckdb": lambda: tarvex.generate_sql(path, query, "duckdb"),
        "generate_sql tsql": lambda: tarvex.generate_sql(path, query, "tsql"),
        "validate, faulty": lambda: tarvex.validate(faulty),
        "lint, faulty": lambda: tarvex.lint(faulty),
    }
