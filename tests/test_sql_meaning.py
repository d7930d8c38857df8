"""The generated SQL means what the model's SQL means: names inside nested
queries keep their own scope, a metric's filters reach every aggregate or the
metric is refused, date parts stay date parts, a sort name that several
outputs share is written by position, and T-SQL weeks start on Monday.

Each row is (dialect, the metric's SQL, the query, the expected SQL). The
DuckDB texts also run in DuckDB over a small table, against numbers computed
here; the PostgreSQL texts go through PostgreSQL's own parser, and every text
through sqlglot's parser for its dialect."""

import datetime as dt
import json
import shutil
import statistics
from collections import defaultdict
from pathlib import Path

import pytest

import tarvex

duckdb = pytest.importorskip("duckdb")
pglast = pytest.importorskip("pglast")
sqlglot = pytest.importorskip("sqlglot")

FIXTURE = Path(__file__).resolve().parent / "fixtures" / "meaning"

ORDER_ROWS = [
    # id, customer_id, amount, status, region, day, created_at, shipped_at
    (1, 10, 100, "paid", "EU", 3, dt.datetime(2024, 1, 1), dt.datetime(2024, 1, 4)),
    (2, 10, 40, "pending", "EU", 1, dt.datetime(2024, 1, 2), dt.datetime(2024, 1, 3)),
    (3, 11, 70, "paid", "US", 5, dt.datetime(2024, 1, 7), dt.datetime(2024, 1, 9)),
    (4, 12, 300, "paid", "EU", 2, dt.datetime(2024, 1, 8), dt.datetime(2024, 1, 20)),
    (5, 12, 10, "refunded", "US", 4, dt.datetime(2024, 2, 1), dt.datetime(2024, 2, 2)),
    (6, 13, 55, "paid", "APAC", 1, dt.datetime(2024, 2, 3), dt.datetime(2024, 2, 5)),
    (7, 99, 20, "paid", "US", 2, dt.datetime(2024, 2, 4), dt.datetime(2024, 2, 4)),  # no such customer
    (8, 11, 130, "pending", "APAC", 6, dt.datetime(2024, 2, 9), dt.datetime(2024, 2, 10)),
]
CUSTOMER_ROWS = [(10, "EMEA"), (11, "AMER"), (12, "EMEA"), (13, "APAC")]
VIP_CUSTOMERS = [10, 13]  # a table with its own customer_id column


def orders():
    keys = ["id", "customer_id", "amount", "status", "region", "day", "created_at", "shipped_at"]
    return [dict(zip(keys, row)) for row in ORDER_ROWS]


def customer_region(customer_id):
    return dict(CUSTOMER_ROWS).get(customer_id)


def project(tmp_path, expr, filters=()):
    root = tmp_path / "project"
    shutil.copytree(FIXTURE, root)
    template = root / "models" / "orders.yml.in"
    text = template.read_text(encoding="utf-8")
    text = text.replace("{expr}", json.dumps(expr)).replace("{filters}", json.dumps(list(filters)))
    (root / "models" / "orders.yml").write_text(text, encoding="utf-8")
    template.unlink()
    return str(root)


def run_in_duckdb(sql):
    connection = duckdb.connect()
    try:
        connection.execute(
            "CREATE TABLE orders (id BIGINT, customer_id BIGINT, amount BIGINT, status VARCHAR, region VARCHAR, "
            "day BIGINT, created_at TIMESTAMP, shipped_at TIMESTAMP)")
        connection.executemany("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?, ?, ?)", ORDER_ROWS)
        connection.execute("CREATE TABLE customers (id BIGINT, region VARCHAR)")
        connection.executemany("INSERT INTO customers VALUES (?, ?)", CUSTOMER_ROWS)
        connection.execute("CREATE TABLE vip_customers (customer_id BIGINT)")
        connection.executemany("INSERT INTO vip_customers VALUES (?)", [(c,) for c in VIP_CUSTOMERS])
        return connection.execute(sql).fetchall()
    finally:
        connection.close()


# ---- the numbers, computed here ----

def by_region(value, keep):
    groups = defaultdict(list)
    for row in orders():
        groups[row["region"]].append(row)
    return {region: value([r for r in rows if keep(r)]) for region, rows in groups.items()}


def total(rows):
    return sum(r["amount"] for r in rows) or None


def vip_revenue_by_region():
    return by_region(total, lambda r: r["customer_id"] in VIP_CUSTOMERS)


def orders_above_the_average():
    average = statistics.mean(r["amount"] for r in orders())
    return {(): sum(1 for r in orders() if r["amount"] > average)}


def orders_of_vips():
    return {(): sum(1 for r in orders() if r["customer_id"] in VIP_CUSTOMERS)}


def paid_or_pending_orders_in_eu_or_large():
    rows = [r for r in orders() if r["status"] in ("paid", "pending") and (r["region"] == "EU" or r["amount"] > 100)]
    return {(): len(rows)}


def share_of_paid_revenue_by_region():
    paid = by_region(total, lambda r: r["status"] == "paid")
    whole = sum(v for v in paid.values() if v is not None)
    return {region: (v / whole if v is not None else None) for region, v in paid.items()}


def median_paid_amount():
    return {(): statistics.median(r["amount"] for r in orders() if r["status"] == "paid")}


def orders_by_both_regions():
    counts = defaultdict(int)
    for r in orders():
        counts[(r["region"], customer_region(r["customer_id"]))] += 1
    return dict(counts)


def keyed(rows, key_width):
    """Query rows as {key: value}: the grouping columns, then one metric."""
    return {tuple(row[:key_width]) if key_width != 1 else row[0]: row[key_width] for row in rows}


# ---- the table ----

VIP = "customer_id IN (SELECT customer_id FROM vip_customers)"
BY_REGION = {"metrics": ["m"], "dimensions": ["region"]}
ONE_NUMBER = {"metrics": ["m"]}
VIP_ORDERS = {"metrics": ["m"],
              "filters": ["EXISTS (SELECT 1 FROM vip_customers v WHERE v.customer_id = orders.customer_id)"]}
BY_BOTH_REGIONS = {"metrics": ["m"], "dimensions": ["region", "customers.region"],
                   "order_by": [{"field": "region", "desc": True}]}

CASES = [
    # Names inside a nested query resolve against its own FROM.
    pytest.param(
        "duckdb", "SUM(amount)", [VIP], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM("orders"."amount") FILTER (WHERE "orders"."customer_id" IN (SELECT customer_id FROM vip_customers)) '
        'AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        vip_revenue_by_region, id="subquery-in-metric-filter"),
    pytest.param(
        "postgres", "SUM(amount)", [VIP], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM("orders"."amount") FILTER (WHERE "orders"."customer_id" IN (SELECT customer_id FROM vip_customers)) '
        'AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        None, id="subquery-in-metric-filter-postgres"),
    pytest.param(
        "snowflake", "SUM(amount)", [VIP], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM(CASE WHEN "orders"."customer_id" IN (SELECT customer_id FROM vip_customers) THEN "orders"."amount" '
        'END) AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        None, id="subquery-in-metric-filter-snowflake"),
    pytest.param(
        "duckdb", "COUNT(*)", [], {"metrics": ["m"], "filters": ["amount > (SELECT AVG(amount) FROM orders)"]},
        'SELECT\n'
        '  COUNT(*) AS "m"\n'
        'FROM "orders"\n'
        'WHERE "orders"."amount" > (SELECT AVG(amount) FROM orders)',
        orders_above_the_average, id="scalar-subquery-in-query-filter"),
    pytest.param(
        "postgres", "COUNT(*)", [],
        VIP_ORDERS,
        'SELECT\n'
        '  COUNT(*) AS "m"\n'
        'FROM "orders"\n'
        'WHERE EXISTS (SELECT 1 FROM vip_customers AS v WHERE v.customer_id = orders.customer_id)',
        None, id="exists-in-query-filter-postgres"),
    pytest.param(
        "duckdb", "COUNT(*)", [],
        VIP_ORDERS,
        'SELECT\n'
        '  COUNT(*) AS "m"\n'
        'FROM "orders"\n'
        'WHERE EXISTS (SELECT 1 FROM vip_customers AS v WHERE v.customer_id = orders.customer_id)',
        orders_of_vips, id="exists-in-query-filter"),
    # A call's own FILTER and the metric's filter both apply, each kept whole.
    pytest.param(
        "duckdb", "COUNT(*) FILTER (WHERE status = 'paid' OR status = 'pending')", ["region = 'EU' OR amount > 100"],
        ONE_NUMBER,
        'SELECT\n'
        '  COUNT(*) FILTER (WHERE ("orders"."status" = \'paid\' OR "orders"."status" = \'pending\') AND '
        '("orders"."region" = \'EU\' OR "orders"."amount" > 100)) AS "m"\n'
        'FROM "orders"',
        paid_or_pending_orders_in_eu_or_large, id="own-filter-and-metric-filter"),
    pytest.param(
        "postgres", "COUNT(*) FILTER (WHERE status = 'paid' OR status = 'pending')", ["region = 'EU' OR amount > 100"],
        ONE_NUMBER,
        'SELECT\n'
        '  COUNT(*) FILTER (WHERE ("orders"."status" = \'paid\' OR "orders"."status" = \'pending\') AND '
        '("orders"."region" = \'EU\' OR "orders"."amount" > 100)) AS "m"\n'
        'FROM "orders"',
        None, id="own-filter-and-metric-filter-postgres"),
    # A windowed call is not filtered; the aggregates inside it are.
    pytest.param(
        "duckdb", "SUM(amount) / SUM(SUM(amount)) OVER ()", ["status = 'paid'"], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM("orders"."amount") FILTER (WHERE "orders"."status" = \'paid\') / SUM(SUM("orders"."amount") FILTER '
        '(WHERE "orders"."status" = \'paid\')) OVER () AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        share_of_paid_revenue_by_region, id="window-over-aggregate"),
    pytest.param(
        "postgres", "SUM(amount) / SUM(SUM(amount)) OVER ()", ["status = 'paid'"], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM("orders"."amount") FILTER (WHERE "orders"."status" = \'paid\') / SUM(SUM("orders"."amount") FILTER '
        '(WHERE "orders"."status" = \'paid\')) OVER () AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        None, id="window-over-aggregate-postgres"),
    pytest.param(
        "snowflake", "SUM(amount) / SUM(SUM(amount)) OVER ()", ["status = 'paid'"], BY_REGION,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  SUM(CASE WHEN "orders"."status" = \'paid\' THEN "orders"."amount" END) / SUM(SUM(CASE WHEN '
        '"orders"."status" = \'paid\' THEN "orders"."amount" END)) OVER () AS "m"\n'
        'FROM "orders"\n'
        'GROUP BY 1\n'
        'ORDER BY 1',
        None, id="window-over-aggregate-snowflake"),
    # Ordered-set aggregates: the CASE goes around the ordered value.
    pytest.param(
        "duckdb", "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount)", ["status = 'paid'"], ONE_NUMBER,
        'SELECT\n'
        '  PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY "orders"."amount") FILTER (WHERE "orders"."status" = '
        '\'paid\') AS "m"\n'
        'FROM "orders"',
        median_paid_amount, id="ordered-set-aggregate"),
    pytest.param(
        "postgres", "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount)", ["status = 'paid'"], ONE_NUMBER,
        'SELECT\n'
        '  PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY "orders"."amount") FILTER (WHERE "orders"."status" = '
        '\'paid\') AS "m"\n'
        'FROM "orders"',
        None, id="ordered-set-aggregate-postgres"),
    pytest.param(
        "snowflake", "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount)", ["status = 'paid'"], ONE_NUMBER,
        'SELECT\n'
        '  PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY CASE WHEN "orders"."status" = \'paid\' THEN '
        '"orders"."amount" END) AS "m"\n'
        'FROM "orders"',
        None, id="ordered-set-aggregate-snowflake"),
    # With DISTINCT, Snowflake orders only by the DISTINCT argument itself, so
    # the ordering takes the same CASE.
    pytest.param(
        "snowflake", "ARRAY_AGG(DISTINCT status) WITHIN GROUP (ORDER BY status)", ["amount > 50"], ONE_NUMBER,
        'SELECT\n'
        '  ARRAY_AGG(DISTINCT CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END) WITHIN GROUP (ORDER BY '
        'CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END) AS "m"\n'
        'FROM "orders"',
        None, id="distinct-within-group-snowflake"),
    pytest.param(
        "snowflake", "LISTAGG(DISTINCT status, ', ') WITHIN GROUP (ORDER BY status DESC)", ["amount > 50"],
        ONE_NUMBER,
        'SELECT\n'
        '  LISTAGG(DISTINCT CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END, \', \') WITHIN GROUP '
        '(ORDER BY CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END DESC) AS "m"\n'
        'FROM "orders"',
        None, id="distinct-listagg-snowflake"),
    # Without DISTINCT the ordering may name anything, and stays as written.
    pytest.param(
        "snowflake", "ARRAY_AGG(status) WITHIN GROUP (ORDER BY amount)", ["amount > 50"], ONE_NUMBER,
        'SELECT\n'
        '  ARRAY_AGG(CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END) WITHIN GROUP (ORDER BY '
        '"orders"."amount") AS "m"\n'
        'FROM "orders"',
        None, id="within-group-snowflake"),
    # Further literal arguments stay constant.
    pytest.param(
        "duckdb", "quantile_cont(amount, 0.5)", ["status = 'paid'"], ONE_NUMBER,
        'SELECT\n'
        '  quantile_cont("orders"."amount", 0.5) FILTER (WHERE "orders"."status" = \'paid\') AS "m"\n'
        'FROM "orders"',
        median_paid_amount, id="literal-argument"),
    pytest.param(
        "snowflake", "APPROX_PERCENTILE(amount, 0.5)", ["status = 'paid'"], ONE_NUMBER,
        'SELECT\n'
        '  APPROX_PERCENTILE(CASE WHEN "orders"."status" = \'paid\' THEN "orders"."amount" END, 0.5) AS "m"\n'
        'FROM "orders"',
        None, id="literal-argument-snowflake"),
    pytest.param(
        "tsql", "STRING_AGG(status, ',')", ["amount > 50"], ONE_NUMBER,
        'SELECT\n'
        '  STRING_AGG(CASE WHEN [orders].[amount] > 50 THEN [orders].[status] END, \',\') AS [m]\n'
        'FROM [orders]',
        None, id="literal-argument-tsql"),
    # So do further arguments that read no row; SQL Server takes no CASE as a separator.
    pytest.param(
        "tsql", "STRING_AGG(status, CHAR(13) + CHAR(10))", ["amount > 50"], ONE_NUMBER,
        'SELECT\n'
        '  STRING_AGG(CASE WHEN [orders].[amount] > 50 THEN [orders].[status] END, CHAR(13) + CHAR(10)) AS [m]\n'
        'FROM [orders]',
        None, id="constant-argument-tsql"),
    pytest.param(
        "snowflake", "MAX_BY(status, amount * 2)", ["amount > 50"], ONE_NUMBER,
        'SELECT\n'
        '  MAX_BY(CASE WHEN "orders"."amount" > 50 THEN "orders"."status" END, CASE WHEN "orders"."amount" > 50 THEN '
        '"orders"."amount" * 2 END) AS "m"\n'
        'FROM "orders"',
        None, id="row-argument-snowflake"),
    # A date part is not the column of the same name.
    pytest.param(
        "tsql", "AVG(DATEDIFF(day, created_at, shipped_at) + day)", [], ONE_NUMBER,
        'SELECT\n'
        '  AVG(DATEDIFF(day, [orders].[created_at], [orders].[shipped_at]) + [orders].[day]) AS [m]\n'
        'FROM [orders]',
        None, id="date-part-tsql"),
    pytest.param(
        "snowflake", "AVG(DATEDIFF(day, created_at, shipped_at) + day)", [], ONE_NUMBER,
        'SELECT\n'
        '  AVG(DATEDIFF(day, "orders"."created_at", "orders"."shipped_at") + "orders"."day") AS "m"\n'
        'FROM "orders"',
        None, id="date-part-snowflake"),
    pytest.param(
        "databricks", "AVG(DATEDIFF(day, created_at, shipped_at) + day)", [], ONE_NUMBER,
        'SELECT\n'
        '  AVG(DATEDIFF(day, `orders`.`created_at`, `orders`.`shipped_at`) + `orders`.`day`) AS `m`\n'
        'FROM `orders`',
        None, id="date-part-databricks"),
    # A sort name that two outputs carry is written by position.
    pytest.param(
        "duckdb", "COUNT(*)", [],
        BY_BOTH_REGIONS,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  "customers"."region" AS "region",\n'
        '  COUNT(*) AS "m"\n'
        'FROM "orders"\n'
        'LEFT JOIN "customers" ON "orders"."customer_id" = "customers"."id"\n'
        'GROUP BY 1, 2\n'
        'ORDER BY 1 DESC',
        orders_by_both_regions, id="shared-sort-name"),
    pytest.param(
        "postgres", "COUNT(*)", [],
        BY_BOTH_REGIONS,
        'SELECT\n'
        '  "orders"."region" AS "region",\n'
        '  "customers"."region" AS "region",\n'
        '  COUNT(*) AS "m"\n'
        'FROM "orders"\n'
        'LEFT JOIN "customers" ON "orders"."customer_id" = "customers"."id"\n'
        'GROUP BY 1, 2\n'
        'ORDER BY 1 DESC',
        None, id="shared-sort-name-postgres"),
    pytest.param(
        "tsql", "COUNT(*)", [],
        BY_BOTH_REGIONS,
        'SELECT\n'
        '  [orders].[region] AS [region],\n'
        '  [customers].[region] AS [region],\n'
        '  COUNT(*) AS [m]\n'
        'FROM [orders]\n'
        'LEFT JOIN [customers] ON [orders].[customer_id] = [customers].[id]\n'
        'GROUP BY [orders].[region], [customers].[region]\n'
        'ORDER BY 1 DESC',
        None, id="shared-sort-name-tsql"),
    # SQL Server's weeks start on Monday, whatever SET DATEFIRST says.
    pytest.param(
        "tsql", "COUNT(*)", [], {"metrics": ["m"], "grain": "week"},
        'SELECT\n'
        '  DATETRUNC(iso_week, [orders].[created_at]) AS [created_at_week],\n'
        '  COUNT(*) AS [m]\n'
        'FROM [orders]\n'
        'GROUP BY DATETRUNC(iso_week, [orders].[created_at])\n'
        'ORDER BY 1',
        None, id="week-tsql"),
]


@pytest.mark.parametrize("dialect, expr, filters, query, expected, numbers", CASES)
def test_generated_sql_keeps_the_models_meaning(tmp_path, dialect, expr, filters, query, expected, numbers):
    sql = tarvex.generate_sql(project(tmp_path, expr, filters), query, dialect)
    assert sql == expected
    assert sqlglot.parse_one(sql, read=dialect).key == "select"
    if dialect == "postgres":
        (statement,) = pglast.parse_sql(sql)
        assert isinstance(statement.stmt, pglast.ast.SelectStmt)
    if numbers is not None:
        assert dialect == "duckdb"
        rows = run_in_duckdb(sql)
        key_width = len(query.get("dimensions", []))
        got = keyed(rows, key_width) if key_width else {(): rows[0][0]}
        assert got == pytest.approx(numbers())
        if query.get("order_by"):
            firsts = [row[0] for row in rows]
            assert firsts == sorted(firsts, reverse=True)


@pytest.mark.parametrize("dialect", ["duckdb", "postgres", "databricks", "snowflake", "tsql"])
@pytest.mark.parametrize("expr", ["SUM(amount) OVER ()", "amount + 1", "(SELECT SUM(amount) FROM orders)"])
def test_a_metric_filter_that_reaches_no_aggregate_is_refused(tmp_path, dialect, expr):
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(project(tmp_path, expr, ["status = 'paid'"]), ONE_NUMBER, dialect)
    assert json.loads(str(caught.value)) == {
        "code": "bad_expression", "expr": expr, "message": "the metric filter of `m` reaches no aggregate call"}


# Where the engines refuse what the filter's place would hold: inside FILTER
# (WHERE ..) or, in Snowflake and T-SQL, as CASE WHEN inside the aggregate.
IN_AGGREGATE = "and no engine takes an aggregate or a window inside an aggregate"
SUBQUERY_TSQL = "holds a subquery, which SQL Server refuses inside an aggregate (Msg 130)"
QUANTIFIED_SNOWFLAKE = "compares with ANY or ALL over a subquery, which Snowflake takes only in WHERE"
CORRELATED_SNOWFLAKE = "holds a subquery that refers to the metric's own table (a correlated subquery)"


@pytest.mark.parametrize("dialect, filter, reason", [
    *[(d, "amount > AVG(amount)", IN_AGGREGATE) for d in ["duckdb", "postgres", "databricks", "snowflake", "tsql"]],
    ("snowflake", "ROW_NUMBER() OVER (ORDER BY amount) = 1", IN_AGGREGATE),
    ("duckdb", "status = 'paid' AND amount > SUM(amount) OVER ()", IN_AGGREGATE),
    ("tsql", VIP, SUBQUERY_TSQL),
    ("tsql", "amount > (SELECT AVG(amount) FROM orders)", SUBQUERY_TSQL),
    ("tsql", "EXISTS (SELECT 1 FROM vip_customers v WHERE v.customer_id = orders.customer_id)", SUBQUERY_TSQL),
    ("tsql", "status = 'paid' OR customer_id = ANY (SELECT customer_id FROM vip_customers)", SUBQUERY_TSQL),
    ("snowflake", "customer_id = ANY (SELECT customer_id FROM vip_customers)", QUANTIFIED_SNOWFLAKE),
    ("snowflake", "EXISTS (SELECT 1 FROM vip_customers v WHERE v.customer_id = orders.customer_id)",
     CORRELATED_SNOWFLAKE),
    ("snowflake", "amount > (SELECT AVG(o.amount) FROM orders AS o WHERE o.region = Orders.region)",
     CORRELATED_SNOWFLAKE),
    ("snowflake", "customer_id IN (SELECT v.customer_id FROM vip_customers v WHERE v.since < orders.created_at)",
     CORRELATED_SNOWFLAKE),
])
def test_a_metric_filter_the_engine_cannot_hold_in_an_aggregate_is_refused(tmp_path, dialect, filter, reason):
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(project(tmp_path, "SUM(amount)", ["amount > 0", filter]), ONE_NUMBER, dialect)
    error = json.loads(str(caught.value))
    assert error["code"] == "bad_expression"
    assert error["expr"] == filter
    assert error["message"].startswith("the metric filter of `m` ")
    assert reason in error["message"]


def test_a_subquery_inside_a_nested_query_of_a_metric_filter_is_its_own(tmp_path):
    # The aggregate belongs to the nested query, which DuckDB evaluates once.
    sql = tarvex.generate_sql(
        project(tmp_path, "COUNT(*)", ["amount > (SELECT AVG(amount) FROM orders)"]), ONE_NUMBER, "duckdb")
    assert run_in_duckdb(sql) == [(orders_above_the_average()[()],)]


@pytest.mark.parametrize("filter", [
    VIP,
    "amount > (SELECT AVG(amount) FROM orders)",
    "amount > (SELECT AVG(orders.amount) FROM orders)",
    "EXISTS (SELECT 1 FROM vip_customers v JOIN orders ON orders.customer_id = v.customer_id)",
    "customer_id IN (SELECT customer_id FROM vip_customers WHERE customer_id IN (SELECT orders.customer_id FROM orders))",
])
def test_snowflake_takes_an_uncorrelated_subquery_in_a_metric_filter(tmp_path, filter):
    sql = tarvex.generate_sql(project(tmp_path, "SUM(amount)", [filter]), ONE_NUMBER, "snowflake")
    assert sql.splitlines()[1].startswith("  SUM(CASE WHEN ")
