"""generate_sql from the caller's side: exact SQL, failure order, plan errors,
and SQL that real engines accept and compute correctly."""

import datetime as dt
import json
from collections import defaultdict
from pathlib import Path

import pytest

import tarvex
from conftest import write_files

sqlglot = pytest.importorskip("sqlglot")

DIALECTS = ["duckdb", "postgres", "databricks", "snowflake", "tsql"]

MANIFEST = """\
tarvex: 1
project:
  name: sales
models:
  - models/*.yml
"""

ORDERS = """\
version: 1
source:
  format: parquet
  location: {orders}
table:
  name: orders
columns:
  - name: order_id
    type: int64
  - name: customer_id
    type: int64
  - name: amount
    type: int64
  - name: status
    type: string
  - name: created_at
    type: timestamp
    time_dimension: true
metrics:
  - name: revenue
    expr: SUM(amount)
    filters:
      - status = 'paid'
  - name: order_count
    expr: COUNT(*)
  - name: paying_customers
    expr: COUNT(DISTINCT customer_id)
    filters:
      - status = 'paid'
  - name: average_paid
    expr: SUM(amount) / NULLIF(COUNT(*), 0)
    filters:
      - status = 'paid'
      - amount > 0
    valid_grains: [month, quarter]
relationships:
  - to: customers
    type: many_to_one
    columns:
      local: customer_id
      remote: id
  - to: items
    type: one_to_many
    on: order_id
"""

CUSTOMERS = """\
version: 1
source:
  format: csv
  location: {customers}
table:
  name: customers
columns:
  - name: id
    type: int64
  - name: region
    type: string
  - name: segment
    type: string
"""

ITEMS = """\
version: 1
source:
  format: postgres
  schema: sales
  relation: order_items
table:
  name: items
columns:
  - name: order_id
    type: int64
  - name: sku
    type: string
  - name: name
    type: string
"""

REGIONS = """\
version: 1
source:
  format: duckdb
  relation: region_list
table:
  name: regions
columns:
  - name: id
    type: int64
  - name: name
    type: string
"""

ORDER_ROWS = [
    # order_id, customer_id, amount, status, created_at
    (1, 10, 100, "paid", dt.datetime(2024, 1, 3, 9)),
    (2, 10, 40, "paid", dt.datetime(2024, 1, 20, 18)),
    (3, 11, 70, "refunded", dt.datetime(2024, 1, 21)),
    (4, 12, 300, "paid", dt.datetime(2024, 2, 1)),
    (5, 11, 0, "paid", dt.datetime(2024, 2, 14)),
    (6, 13, 55, "paid", dt.datetime(2024, 2, 28, 23, 59)),
    (7, 99, 20, "paid", dt.datetime(2024, 3, 2)),  # no such customer
    (8, 12, 5, "pending", dt.datetime(2024, 3, 9)),
    (9, 13, 80, "paid", dt.datetime(2024, 3, 30)),
]
CUSTOMER_ROWS = [(10, "EMEA", "consumer"), (11, "AMER", "business"), (12, "EMEA", "business"), (13, "APAC", "consumer")]


@pytest.fixture
def sales(tmp_path):
    """The sales project with its data files; returns (project path, duckdb connection).
    Only the tests that run queries need pyarrow and duckdb, so only they are skipped without them."""
    pa = pytest.importorskip("pyarrow")
    pq = pytest.importorskip("pyarrow.parquet")
    duckdb = pytest.importorskip("duckdb")
    data = tmp_path / "data"
    data.mkdir()
    columns = list(zip(*ORDER_ROWS))
    pq.write_table(
        pa.table({name: list(values) for name, values in
                  zip(["order_id", "customer_id", "amount", "status", "created_at"], columns)}),
        data / "orders.parquet",
    )
    (data / "customers.csv").write_text(
        "id,region,segment\n" + "".join(f"{i},{r},{s}\n" for i, r, s in CUSTOMER_ROWS), encoding="utf-8")
    path = write_files(tmp_path, {
        "semantic.yml": MANIFEST,
        "models/orders.yml": ORDERS.format(orders=json.dumps((data / "orders.parquet").as_posix())),
        "models/customers.yml": CUSTOMERS.format(customers=json.dumps((data / "customers.csv").as_posix())),
        "models/items.yml": ITEMS,
        "models/regions.yml": REGIONS,
    })
    connection = duckdb.connect()
    yield path, connection
    connection.close()


def run(sales, query):
    path, connection = sales
    return connection.execute(tarvex.generate_sql(path, query)).fetchall()


def region_of(customer_id):
    return next((r for i, r, _ in CUSTOMER_ROWS if i == customer_id), None)


def month_of(moment):
    return dt.datetime(moment.year, moment.month, 1)


def plan_error(path, query, dialect="duckdb"):
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(path, query, dialect)
    return str(caught.value)


# ---- real engines ----

REVENUE_BY_MONTH_AND_REGION = {"metrics": ["revenue", "order_count"], "dimensions": ["customers.region"],
                               "grain": "month", "filters": ["amount > 0"]}
CUSTOMERS_BY_REGION = {"metrics": ["paying_customers", "average_paid"], "dimensions": ["region"],
                       "order_by": [{"field": "region"}]}
BEST_SEGMENT = {"metrics": ["revenue"], "dimensions": ["customers.segment"],
                "order_by": [{"field": "revenue", "desc": True}], "limit": 1}


def test_revenue_by_month_and_region_on_duckdb(sales):
    rows = run(sales, REVENUE_BY_MONTH_AND_REGION)
    expected = defaultdict(lambda: [0, 0])
    for _, customer, amount, status, created in ORDER_ROWS:
        if amount > 0:
            key = (month_of(created), region_of(customer))
            expected[key][0] += amount if status == "paid" else 0
            expected[key][1] += 1
    got = {(month, region): [revenue or 0, count] for month, region, revenue, count in rows}
    assert got == dict(expected)
    # Grouped output comes ordered by the grouping columns.
    assert [r[:2] for r in rows] == sorted((r[:2] for r in rows), key=lambda k: (k[0], k[1] is None, k[1] or ""))


def test_count_distinct_with_metric_filter_on_duckdb(sales):
    rows = run(sales, CUSTOMERS_BY_REGION)
    paid = defaultdict(set)
    totals = defaultdict(lambda: [0, 0])
    for _, customer, amount, status, _ in ORDER_ROWS:
        region = region_of(customer)
        paid[region]  # every region with an order appears
        if status == "paid":
            paid[region].add(customer)
            if amount > 0:
                totals[region][0] += amount
                totals[region][1] += 1
    got = {region: (customers, avg) for region, customers, avg in rows}
    assert set(got) == set(paid)
    for region, customers in paid.items():
        total, count = totals[region]
        assert got[region][0] == len(customers)
        assert got[region][1] == (pytest.approx(total / count) if count else None)


def test_limit_keeps_the_top_rows_on_duckdb(sales):
    rows = run(sales, BEST_SEGMENT)
    by_segment = defaultdict(int)
    segment = {i: s for i, _, s in CUSTOMER_ROWS}
    for _, customer, amount, status, _ in ORDER_ROWS:
        if status == "paid":
            by_segment[segment.get(customer)] += amount
    best = max(by_segment.items(), key=lambda kv: kv[1])
    assert rows == [best]


SQLGLOT_QUERIES = [
    REVENUE_BY_MONTH_AND_REGION,
    CUSTOMERS_BY_REGION,
    BEST_SEGMENT,
    {"metrics": ["revenue"]},
    {"metrics": ["revenue", "order_count"], "dimensions": ["customers.region", "status"], "grain": "month",
     "filters": ["amount > 0", "status = 'paid' OR status = 'pending'"],
     "order_by": [{"field": "revenue", "desc": True}, {"field": "region"}], "limit": 5},
    {"metrics": ["paying_customers", "average_paid"], "dimensions": ["segment"], "grain": "quarter",
     "order_by": [["created_at_quarter", True]]},
    {"metrics": ["order_count"], "grain": "week", "limit": 0},
    {"metrics": ["average_paid"], "filters": ["created_at >= DATE '2024-01-01'"], "order_by": [["average_paid"]]},
]


@pytest.mark.parametrize("dialect", DIALECTS)
@pytest.mark.parametrize("query", SQLGLOT_QUERIES)
def test_every_dialect_parses_in_an_independent_parser(sales, query, dialect):
    text = tarvex.generate_sql(sales[0], query, dialect)
    parsed = sqlglot.parse_one(text, read=dialect)
    assert parsed.key == "select"


@pytest.mark.parametrize("query", SQLGLOT_QUERIES)
def test_every_duckdb_query_runs(sales, query):
    run(sales, query)


# ---- exact text ----

WORKED_PROJECT = {
    "semantic.yml": MANIFEST,
    "models/a_orders.yml": """\
        version: 1
        source: {format: parquet, location: data/orders.parquet}
        table: {name: orders}
        columns:
          - {name: customer_id, type: int64}
          - {name: amount, type: float64}
          - {name: status, type: string}
          - {name: created_at, type: timestamp, time_dimension: true}
        metrics:
          - name: revenue
            expr: SUM(amount)
            filters: ["status = 'paid'"]
        relationships:
          - to: customers
            type: many_to_one
            columns: {local: customer_id, remote: id}
        """,
    "models/b_customers.yml": """\
        version: 1
        source: {format: postgres, schema: crm, relation: customer_dim}
        table: {name: customers}
        columns:
          - {name: id, type: int64}
          - {name: region, type: string}
        """,
}

WORKED_QUERY = {"metrics": ["revenue"], "dimensions": ["region"], "grain": "month", "filters": ["amount > 0"],
                "order_by": [{"field": "revenue", "desc": True}], "limit": 10}


def test_worked_examples_byte_for_byte(tmp_path):
    path = write_files(tmp_path, WORKED_PROJECT)
    assert tarvex.generate_sql(path, WORKED_QUERY) == (
        'SELECT\n'
        '  date_trunc(\'month\', "orders"."created_at") AS "created_at_month",\n'
        '  "customers"."region" AS "region",\n'
        '  SUM("orders"."amount") FILTER (WHERE "orders"."status" = \'paid\') AS "revenue"\n'
        'FROM read_parquet(\'data/orders.parquet\') AS "orders"\n'
        'LEFT JOIN "crm"."customer_dim" AS "customers" ON "orders"."customer_id" = "customers"."id"\n'
        'WHERE "orders"."amount" > 0\n'
        'GROUP BY 1, 2\n'
        'ORDER BY "revenue" DESC\n'
        'LIMIT 10')
    assert tarvex.generate_sql(path, WORKED_QUERY, "MSSQL") == (
        'SELECT TOP (10)\n'
        '  DATETRUNC(month, [orders].[created_at]) AS [created_at_month],\n'
        '  [customers].[region] AS [region],\n'
        '  SUM(CASE WHEN [orders].[status] = \'paid\' THEN [orders].[amount] END) AS [revenue]\n'
        'FROM [orders]\n'
        'LEFT JOIN [crm].[customer_dim] AS [customers] ON [orders].[customer_id] = [customers].[id]\n'
        'WHERE [orders].[amount] > 0\n'
        # SQL Server takes no ordinals in GROUP BY: the expressions are repeated.
        'GROUP BY DATETRUNC(month, [orders].[created_at]), [customers].[region]\n'
        'ORDER BY [revenue] DESC')
    for dialect in DIALECTS:
        assert sqlglot.parse_one(tarvex.generate_sql(path, WORKED_QUERY, dialect), read=dialect).key == "select"


def test_query_forms_and_key_order_give_the_same_sql(tmp_path):
    path = write_files(tmp_path, WORKED_PROJECT)
    expected = tarvex.generate_sql(path, WORKED_QUERY, "snowflake")
    reordered = dict(reversed(list(WORKED_QUERY.items())))
    as_list = [["revenue"], ("region",), ["amount > 0"], {"month": None}, [("revenue", True)], 10]
    for query in (reordered, as_list, tuple(as_list)):
        assert tarvex.generate_sql(path, query, dialect="snowflake") == expected


@pytest.mark.parametrize("first, second", [
    ({"metrics": 7, "zzz": 1}, {"zzz": 1, "metrics": 7}),
    ({"aaa": 1, "metrics": 7}, {"metrics": 7, "aaa": 1}),
    ({"metrics": ["revenue"], "limit": -1, "grain": "Day"}, {"grain": "Day", "limit": -1, "metrics": ["revenue"]}),
])
def test_read_errors_do_not_depend_on_dict_order(tmp_path, first, second):
    path = write_files(tmp_path, WORKED_PROJECT)
    assert plan_error(path, first) == plan_error(path, second)
    assert plan_error(path, first).startswith("bad query: ")


@pytest.mark.parametrize("query, message", [
    ("revenue", 'bad query: invalid type: string "revenue", expected struct Query'),
    ({}, "bad query: missing field `metrics`"),
    ({"metrics": ["a"], "Limit": 5},
     "bad query: unknown field `Limit`, expected one of `metrics`, `dimensions`, `filters`, `grain`, `order_by`, `limit`"),
    ({"metrics": ["a"], "limit": 2.5}, "bad query: invalid type: floating point `2.5`, expected u64"),
    ({"metrics": ["a"], "limit": True}, "bad query: invalid type: boolean `true`, expected u64"),
    ({"metrics": ["a"], "order_by": ["revenue"]}, 'bad query: invalid type: string "revenue", expected struct OrderBy'),
    ([], "bad query: invalid length 0, expected struct Query with 6 elements"),
    # json.dumps writes non-ASCII as \u escapes; the reader decodes them.
    ("größe\x01", 'bad query: invalid type: string "größe\\u{1}", expected struct Query'),
])
def test_bad_query_texts(tmp_path, query, message):
    assert plan_error(write_files(tmp_path, WORKED_PROJECT), query) == message


# ---- failure order and plan errors ----

def test_failures_come_in_order(tmp_path):
    path = write_files(tmp_path, WORKED_PROJECT)
    missing = str(tmp_path / "missing-dir")
    assert plan_error(missing, {"metrics": []}, "nosuch").startswith("manifest not found at ")
    assert plan_error(path, "not a query", "Oracle") == "unknown dialect `Oracle`"
    assert plan_error(path, {"metrics": ["nope"], "bogus": 1}).startswith("bad query: unknown field `bogus`")
    with pytest.raises(RuntimeError):
        tarvex.generate_sql(path, {"metrics": [float("nan")]})
    assert plan_error(path, {"metrics": ["nope"], "order_by": [{"field": "x"}]}) == (
        '{"code":"unknown_metric","name":"nope","suggestions":[]}')


@pytest.mark.parametrize("query, expected", [
    ({"metrics": []}, {"code": "no_metrics"}),
    ({"metrics": ["revenu"]}, {"code": "unknown_metric", "name": "revenu", "suggestions": ["revenue"]}),
    ({"metrics": ["revenue"], "dimensions": ["regoin"]},
     {"code": "unknown_dimension", "name": "regoin", "suggestions": ["region"]}),
    ({"metrics": ["revenue"], "dimensions": ["customers.nope"]},
     {"code": "unknown_dimension", "name": "customers.nope", "suggestions": []}),
    ({"metrics": ["revenue"], "order_by": [{"field": "customers.region"}], "dimensions": ["region"]},
     {"code": "unknown_sort_field", "name": "customers.region", "available": ["region", "revenue"]}),
    # Names travel JSON-escaped; distances count characters, not UTF-8 bytes.
    ({"metrics": ["größe\x01\"\\"]}, {"code": "unknown_metric", "name": "größe\x01\"\\", "suggestions": []}),
    ({"metrics": ["revenue"], "dimensions": ["ééid"]},
     {"code": "unknown_dimension", "name": "ééid", "suggestions": ["id"]}),
    ({"metrics": ["revenue"], "filters": ["amount > 0;"]},
     {"code": "bad_expression", "expr": "amount > 0;",
      "message": "unexpected trailing input starting at `;`; expected a single expression"}),
])
def test_plan_errors_arrive_as_json_with_code_first(tmp_path, query, expected):
    text = plan_error(write_files(tmp_path, WORKED_PROJECT), query)
    assert json.loads(text) == expected
    assert text.startswith('{"code":"' + expected["code"] + '"')
    assert text == json.dumps(expected, separators=(",", ":"), ensure_ascii=False)


def test_join_plan_errors(sales):
    path, _ = sales
    assert plan_error(path, {"metrics": ["revenue"], "dimensions": ["items.sku"]}) == (
        '{"code":"fan_out_join","from":"orders","to":"items"}')
    assert plan_error(path, {"metrics": ["average_paid"], "grain": "day"}) == (
        '{"code":"incompatible_grain","metric":"average_paid","grain":"day","valid":["month","quarter"]}')
    assert plan_error(path, {"metrics": ["revenue"], "dimensions": ["order_id", "customers.id", "regions.name"]}) == (
        '{"code":"no_join_path","from":"orders","to":"regions"}')
    assert plan_error(path, {"metrics": ["revenue"], "dimensions": ["name"]}) == (
        '{"code":"ambiguous_dimension","name":"name","candidates":["items.name","regions.name"]}')
    assert plan_error(path, {"metrics": ["revenue", "nope"], "grain": "hour"}) == (
        '{"code":"unknown_metric","name":"nope","suggestions":[]}')
    assert plan_error(path, {"metrics": ["revenue"], "dimensions": ["regions.name"], "grain": "hour"}) == (
        '{"code":"no_join_path","from":"orders","to":"regions"}')
