"""context_markdown: the agent document, byte for byte, from YAML projects."""

import tarvex

PREAMBLE = (
    "\nThis document describes governed tables and metrics. Prefer the metrics below over hand-written "
    "aggregates; their expressions encode business rules (filters, exclusions) that raw columns do not.\n"
)

MANIFEST = """\
tarvex: 1
project:
  name: shop
  description: |
    Sales data.
    Refreshed nightly.
  owner: data-team
connections:
  wh:
    kind: postgres
models:
  - models/*.yml
"""

# Quoted scalars carry the characters that plain YAML would fold or strip:
# line feeds, a carriage return, U+3000 and U+00A0 at the ends.
ORDERS = """\
version: 1
source:
  format: parquet
  location: s3://lake/orders/
  schema: not_shown
table:
  name: orders
  description: |
    All orders | incl. `test` ones.
  grain: one order
  owner: not shown
  status: certified
  tags: [hidden]
columns:
  - name: order_id
    type: INT64
    primary_key: true
    classification: pii
    synonyms: [id, key]
  - name: customer_id
    type: int64
    description: "Buyer\\nof the\\r\\norder"
  - name: ordered_at
    type: timestamp
    time_dimension: true
    classification: restricted
    deprecated:
      note: use placed_at
      replaced_by: placed_at
  - name: amount
    type: decimal(12, 2)
    description: "  padded  "
metrics:
  - name: revenue
    expr: |-
      SUM(amount)
        - SUM(0)
    description: "\\u3000 Total\\nrevenue \\n"
    context: "\\n Watch refunds.\\r\\nCompare weeks\\u00a0"
    filters: ["amount > 0", "customer_id IS NOT NULL"]
    valid_grains: [day, month, day]
    time_dimension: ordered_at
    example_queries:
      - What was revenue last week?
    deprecated:
      note: use net_revenue
      replaced_by: net_revenue
  - name: order_count
    expr: COUNT(*)
relationships:
  - to: customers
    type: many_to_one
    on: customer_id
  - to: customers
    type: many_to_many
    columns:
      local: customer_id
      remote: id
views:
  - name: daily
    description: Revenue per day
    sql: "\\n\\n  SELECT 1\\n  FROM orders  \\n\\n"
  - name: bare
    sql: SELECT 2
context: |

  Orders since 2020.
  Older ones live in the archive.

"""

CUSTOMERS = """\
version: 1
source:
  format: postgres
  connection: wh
table:
  name: customers
  status: deprecated
  deprecation:
    note: Moved to crm.
    replaced_by: crm_customers
columns:
  - name: id
    type: int64
    primary_key: true
  - name: customer_id
    type: int64
"""

EXPECTED = (
    "# Semantic layer: shop\n"
    "\nSales data.\nRefreshed nightly.\n\n"
    + PREAMBLE
    + "\n## Table `customers` (Deprecated)\n"
    "- Source: Postgres via connection `wh`\n"
    "- DEPRECATED: Moved to crm. Use `crm_customers` instead.\n"
    "\n### Columns\n\n"
    "| column | type | description | notes |\n"
    "|---|---|---|---|\n"
    "| `id` | int64 |  | primary key |\n"
    "| `customer_id` | int64 |  |  |\n"
    "\n## Table `orders` (Certified)\n"
    "\nAll orders | incl. `test` ones.\n\n"
    "\n- Grain: one row = one order\n"
    "- Source: Parquet at `s3://lake/orders/`\n"
    "\n### Columns\n\n"
    "| column | type | description | notes |\n"
    "|---|---|---|---|\n"
    "| `order_id` | INT64 |  | primary key; PII; aka: id, key |\n"
    "| `customer_id` | int64 | Buyer of the\r order |  |\n"
    "| `ordered_at` | timestamp |  | time dimension; DEPRECATED: use placed_at |\n"
    "| `amount` | decimal(12, 2) |   padded   |  |\n"
    "\n### Metric `revenue`\n"
    "\n- Expression: `SUM(amount)\n  - SUM(0)`\n"
    "- Description: Total revenue\n"
    "- Always-applied filters: `amount > 0` AND `customer_id IS NOT NULL`\n"
    "- Valid time grains: day, month, day\n"
    "- Notes: Watch refunds.\r Compare weeks\n"
    "- Questions this answers:\n"
    "  - What was revenue last week?\n"
    "- DEPRECATED: use net_revenue\n"
    "\n### Metric `order_count`\n"
    "\n- Expression: `COUNT(*)`\n"
    "\n### Joins\n\n"
    "- `orders` -> `customers` (ManyToOne) on `customer_id` = `customer_id`\n"
    "- `orders` -> `customers` (ManyToMany) on `customer_id` = `id`\n"
    "\n### View `daily`\n"
    "\nRevenue per day\n"
    "\n```sql\nSELECT 1\n  FROM orders\n```\n"
    "\n### View `bare`\n"
    "\n```sql\nSELECT 2\n```\n"
    "\n### Table notes\n\nOrders since 2020.\nOlder ones live in the archive.\n"
)


def test_document_byte_for_byte(make_project):
    path = make_project({
        "semantic.yml": MANIFEST,
        "models/orders.yml": ORDERS,
        "models/customers.yml": CUSTOMERS,
    })
    document = tarvex.context_markdown(path)
    assert type(document) is str
    assert document == EXPECTED


def test_project_without_models(make_project):
    path = make_project({"semantic.yml": "tarvex: 1\nproject:\n  name: empty\nmodels: []\n"})
    assert tarvex.context_markdown(path) == "# Semantic layer: empty\n" + PREAMBLE


def test_minimal_model(make_project):
    path = make_project({
        "semantic.yml": "tarvex: 1\nproject:\n  name: p\nmodels:\n  - t.yml\n",
        "t.yml": "version: 1\nsource:\n  format: parquet\n  location: t.parquet\ntable:\n  name: t\n",
    })
    assert tarvex.context_markdown(path) == (
        "# Semantic layer: p\n" + PREAMBLE + "\n## Table `t`\n- Source: Parquet at `t.parquet`\n"
    )
