"""One time axis per query: each metric is bucketed by its own time column
(its `time_dimension`, else the table's default), a query whose metrics
disagree on it is refused with a grain, and the numbers of each axis are
checked in DuckDB."""

import datetime as dt
import json
from collections import defaultdict

import pytest

import tarvex
from conftest import write_files

duckdb = pytest.importorskip("duckdb")

MANIFEST = """\
tarvex: 1
project:
  name: billing
models:
  - models/*.yml
"""

INVOICES = """\
version: 1
source:
  format: duckdb
table:
  name: invoices
columns:
  - {name: id, type: int64}
  - {name: amount, type: int64}
  - {name: issued_at, type: timestamp, time_dimension: true}
  - {name: paid_at, type: timestamp}
metrics:
  - name: billed_revenue
    expr: SUM(amount)
    time_dimension: issued_at
  - name: collected_revenue
    expr: SUM(amount)
    filters: [paid_at IS NOT NULL]
    time_dimension: paid_at
  # No axis of its own: the table's default, issued_at.
  - name: invoice_count
    expr: COUNT(*)
"""

ROWS = [
    # id, amount, issued_at, paid_at: most invoices are paid the month after
    (1, 100, dt.datetime(2024, 1, 5), dt.datetime(2024, 2, 3)),
    (2, 250, dt.datetime(2024, 1, 20), dt.datetime(2024, 1, 28)),
    (3, 40, dt.datetime(2024, 1, 31), None),
    (4, 75, dt.datetime(2024, 2, 10), dt.datetime(2024, 3, 1)),
    (5, 310, dt.datetime(2024, 3, 2), dt.datetime(2024, 3, 30)),
]


@pytest.fixture
def billing(tmp_path):
    path = write_files(tmp_path, {"semantic.yml": MANIFEST, "models/invoices.yml": INVOICES})
    connection = duckdb.connect()
    connection.execute("CREATE TABLE invoices (id BIGINT, amount BIGINT, issued_at TIMESTAMP, paid_at TIMESTAMP)")
    connection.executemany("INSERT INTO invoices VALUES (?, ?, ?, ?)", ROWS)
    yield path, connection
    connection.close()


def by_month(axis, value):
    """{first of month: value of the rows} over the rows that have the axis."""
    groups = defaultdict(list)
    for row in ROWS:
        moment = row[axis]
        if moment is not None:
            groups[dt.datetime(moment.year, moment.month, 1)].append(row)
    return {month: value(rows) for month, rows in groups.items()}


ISSUED, PAID = 2, 3


def amounts(rows):
    return sum(r[1] for r in rows)


def monthly(billing, metrics):
    path, connection = billing
    sql = tarvex.generate_sql(path, {"metrics": metrics, "grain": "month"})
    return sql, connection.execute(sql).fetchall()


@pytest.mark.parametrize("metric, axis, expected", [
    ("billed_revenue", "issued_at", by_month(ISSUED, amounts)),
    # The unpaid invoice falls in no month, and the metric's filter leaves it out.
    ("collected_revenue", "paid_at", {**by_month(PAID, amounts), None: None}),
    ("invoice_count", "issued_at", by_month(ISSUED, len)),
])
def test_each_metric_is_bucketed_by_its_own_axis(billing, metric, axis, expected):
    sql, rows = monthly(billing, [metric])
    assert f'date_trunc(\'month\', "invoices"."{axis}") AS "{axis}_month"' in sql
    assert dict(rows) == expected


def test_metrics_on_different_axes_are_refused_with_a_grain(billing):
    # January: 390 billed, but only 250 collected; one bucket cannot show both.
    assert by_month(ISSUED, amounts)[dt.datetime(2024, 1, 1)] == 390
    assert by_month(PAID, amounts)[dt.datetime(2024, 1, 1)] == 250
    for metrics in (["billed_revenue", "collected_revenue"], ["invoice_count", "collected_revenue", "billed_revenue"]):
        with pytest.raises(ValueError) as caught:
            monthly(billing, metrics)
        axes = {"billed_revenue": "issued_at", "collected_revenue": "paid_at", "invoice_count": "issued_at"}
        assert json.loads(str(caught.value)) == {
            "code": "conflicting_time_dimensions", "metrics": metrics, "columns": [axes[m] for m in metrics]}


def test_metrics_on_one_axis_share_the_bucket(billing):
    # billed_revenue names issued_at; invoice_count inherits it from the table.
    _, rows = monthly(billing, ["billed_revenue", "invoice_count"])
    billed, count = by_month(ISSUED, amounts), by_month(ISSUED, len)
    assert {month: (b, c) for month, b, c in rows} == {month: (billed[month], count[month]) for month in billed}


def test_without_a_grain_the_axes_do_not_matter(billing):
    path, connection = billing
    sql = tarvex.generate_sql(path, {"metrics": ["billed_revenue", "collected_revenue"]})
    assert connection.execute(sql).fetchall() == [(amounts(ROWS), amounts(r for r in ROWS if r[PAID]))]
