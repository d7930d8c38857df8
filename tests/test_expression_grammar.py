"""The expression grammar end to end: model expressions written with each
engine's own constructs become SQL that the engine's parser (DuckDB) or
sqlglot reads, with the model's columns qualified and lambda parameters left
alone."""

import json

import duckdb
import pytest
import sqlglot

import tarvex

MANIFEST = """\
tarvex: 1
project:
  name: grammar
models:
  - models/*.yml
"""

COLUMNS = ["amount", "name", "payload", "tags", "doc", "ts", "xs", "x", "status"]


def model_file(metrics, filters=(), columns=COLUMNS):
    lines = ["version: 1", "source:", "  format: parquet", "  location: data/events.parquet", "table:",
             "  name: events", "columns:"]
    for column in columns:
        lines += [f"  - name: {column}", "    type: string"]
    lines.append("metrics:")
    for i, expr in enumerate(metrics):
        lines += [f"  - name: m{i}", f"    expr: {json.dumps(expr)}"]
        if filters:
            lines.append("    filters:")
            lines += [f"      - {json.dumps(f)}" for f in filters]
    return "\n".join(lines) + "\n"


def render(make_project, dialect, exprs):
    root = make_project({"semantic.yml": MANIFEST, "models/events.yml": model_file(exprs)})
    return [tarvex.generate_sql(root, {"metrics": [f"m{i}"]}, dialect=dialect) for i in range(len(exprs))]


# Texts as people write them for DuckDB; DuckDB's own parser reads the SQL
# that each one becomes.
DUCKDB_TEXTS = [
    "SUM((payload->>'price')::DOUBLE)",
    "COUNT(*) FILTER (WHERE payload->'a'->>'b' = 'x')",
    "SUM(amount // 2 + amount ** 2)",
    "COUNT(*) FILTER (WHERE name ~ '^a' OR name GLOB 'b*' OR name SIMILAR TO 'c%')",
    "MAX(TRIM(BOTH 'x' FROM name) || SUBSTRING(name FROM 2 FOR 3) || OVERLAY(name PLACING 'y' FROM 1))",
    "MAX(POSITION('a' IN name) + EXTRACT('year' FROM ts))",
    "MAX(list_sum(list_transform(xs, x -> x + 1)))",
    "MAX(list_sum(list_transform(xs, lambda x: x * 2)))",
    "MAX(list_reduce(xs, (acc, v) -> acc + v))",
    "MAX(ARRAY[1, 2][1] + [1, 2, 3][2:][1] + {'k': 1}.k)",
    "COUNT(*) FILTER (WHERE amount = ANY (SELECT 1 UNION ALL SELECT 2))",
    "COUNT(*) FILTER (WHERE amount IN (VALUES (1), (2)))",
    "COUNT(*) FILTER (WHERE name COLLATE NOCASE = 'a' AND (amount > 1) IS NOT UNKNOWN AND ts NOTNULL)",
    "MAX($$it's$$ || $q$a$q$)",
    "SUM(1_000 * amount)",
    "MAX(CAST(xs AS INT[])[1]) + MAX(CAST(payload AS STRUCT(a INT)).a)",
    "COUNT(*) FILTER (WHERE ts > TIMESTAMP WITH TIME ZONE '2024-01-01 00:00:00+00')",
    "COUNT(*) FILTER (WHERE amount IN (WITH w AS (SELECT 1 AS a) SELECT a FROM w))",
    "MAX(struct_pack(a := amount).a)",
]


def test_duckdb_reads_every_text_that_the_grammar_accepts(make_project):
    for expr, sql in zip(DUCKDB_TEXTS, render(make_project, "duckdb", DUCKDB_TEXTS)):
        try:
            duckdb.extract_statements(sql)
        except duckdb.ParserException as error:
            pytest.fail(f"{expr}\n  became {sql}\n  which DuckDB refuses: {error}")


# (dialect, text): texts of the other engines, read back by sqlglot in the
# same dialect (sqlglot knows these constructs).
SQLGLOT_TEXTS = [
    ("postgres", "SUM((payload ->> 'price')::NUMERIC)"),
    ("postgres", "COUNT(*) FILTER (WHERE doc @> '{}' AND doc ? 'k' AND tags <@ ARRAY['a'])"),
    ("postgres", "COUNT(*) FILTER (WHERE name ~* 'a' AND name !~ 'b' AND amount BETWEEN SYMMETRIC 3 AND 1)"),
    ("postgres", "COUNT(*) FILTER (WHERE amount = ANY (ARRAY[1, 2]) AND name LIKE ANY (ARRAY['a%']))"),
    ("postgres", "MAX(SUBSTRING(name FROM 2 FOR 3) || TRIM(LEADING 'x' FROM name))"),
    ("postgres", "MAX(xs[1:2])"),
    ("databricks", "SUM(payload:price::DOUBLE)"),
    ("databricks", "COUNT_IF(payload:items[0].sku = 'x')"),
    ("databricks", "MAX(aggregate(xs, 0, (acc, v) -> acc + v))"),
    ("databricks", "MAX(size(filter(xs, v -> v > x)))"),
    ("databricks", "COUNT_IF(name RLIKE '^a' OR name REGEXP 'b' OR name LIKE ANY ('c%', 'd%'))"),
    ("databricks", "SUM(amount DIV 2 + (amount & 3) + (amount ^ 1))"),
    ("databricks", "MAX(CAST(payload AS MAP<STRING, INT>)['k'])"),
    ("databricks", "COUNT_IF(amount IN (SELECT 1 MINUS SELECT 2))"),
    ("snowflake", "SUM(payload:customer.price::NUMBER)"),
    ("snowflake", "MAX(payload:\"zip code\"::STRING)"),
    ("snowflake", "MAX(ARRAY_SIZE(FILTER(xs, a -> a > 1)))"),
    ("snowflake", "COUNT_IF(name RLIKE 'a' OR name ILIKE ANY ('b%', 'c%'))"),
    ("snowflake", "MAX($$it's$$)"),
    ("snowflake", "COUNT_IF(name COLLATE 'en-ci' = 'a')"),
    ("tsql", "SUM(amount & 3 | 4)"),
    ("tsql", "COUNT(CASE WHEN name COLLATE Latin1_General_CI_AS = 'a' THEN 1 END)"),
    ("tsql", "SUM(CASE WHEN amount > ALL (SELECT 1) THEN 1 ELSE 0 END)"),
]

SQLGLOT_DIALECTS = {"postgres": "postgres", "databricks": "databricks", "snowflake": "snowflake", "tsql": "tsql"}


@pytest.mark.parametrize("dialect", sorted(SQLGLOT_DIALECTS))
def test_sqlglot_reads_the_sql_of_each_dialect(make_project, dialect):
    texts = [text for d, text in SQLGLOT_TEXTS if d == dialect]
    for expr, sql in zip(texts, render(make_project, dialect, texts)):
        try:
            sqlglot.parse_one(sql, read=SQLGLOT_DIALECTS[dialect])
        except sqlglot.errors.ParseError as error:
            pytest.fail(f"{expr}\n  became {sql}\n  which sqlglot refuses: {error}")


# Qualification inside and around the new forms.
@pytest.mark.parametrize(
    ("dialect", "expr", "present", "absent"),
    [
        # A lambda parameter that shadows a column stays a parameter; the
        # columns around the lambda are qualified.
        ("duckdb", "MAX(list_sum(list_transform(xs, x -> x + amount)))",
         ['list_transform("events"."xs", x -> x + "events"."amount")'], ['"events"."x"']),
        ("databricks", "MAX(aggregate(xs, 0, (amount, v) -> amount + v + x))",
         ["(amount, v) -> amount + v + `events`.`x`"], ["`events`.`amount`"]),
        ("snowflake", "MAX(REDUCE(xs, 0, (acc, X) -> acc + x))", ['(acc, X) -> acc + x'], ['"events"."x"']),
        ("duckdb", "MAX(list_sum(list_transform(xs, lambda x: x + 1)))", ["LAMBDA x: x + 1"], ['"events"."x"']),
        # The root of a path is a column; the keys are not.
        ("snowflake", "SUM(payload:amount::NUMBER)", ['"events"."payload":amount::NUMBER'], ['"events"."amount"']),
        ("databricks", "SUM(payload:items[0].amount)", ["`events`.`payload`:items[0].amount"], ["`events`.`amount`"]),
        # ANY over a subquery: the outer column is qualified, and so is the
        # subquery's (the walk reaches nested queries).
        ("postgres", "COUNT(*) FILTER (WHERE amount = ANY (SELECT amount FROM refunds))",
         ['"events"."amount" = ANY (SELECT'], []),
        ("duckdb", "MAX(CAST(payload AS STRUCT(amount INT)).amount)",
         ['CAST("events"."payload" AS STRUCT(amount INT)).amount'], []),
        ("postgres", "MAX(name COLLATE \"C\")", ['"events"."name" COLLATE "C"'], []),
    ],
)
def test_qualification_inside_and_around_new_forms(make_project, dialect, expr, present, absent):
    (sql,) = render(make_project, dialect, [expr])
    for text in present:
        assert text in sql, sql
    for text in absent:
        assert text not in sql, sql


def test_a_metric_filter_reaches_values_not_lambdas(make_project):
    # CASE cannot hold a lambda, so a lambda argument of an aggregate stays as
    # it is while the filter reaches the values.
    expr = "SUM(amount, x -> x + 1)"
    root = make_project({"semantic.yml": MANIFEST, "models/events.yml": model_file([expr], ["status = 'paid'"])})
    sql = tarvex.generate_sql(root, {"metrics": ["m0"]}, dialect="snowflake")
    assert "SUM(CASE WHEN \"events\".\"status\" = 'paid' THEN \"events\".\"amount\" END, x -> x + 1)" in sql, sql


@pytest.mark.parametrize(
    ("dialect", "expr", "message"),
    [
        ("postgres", "MAX($tag$abc)", "sql parser error: Unterminated dollar-quoted string at Line: 1, Column: 5"),
        ("snowflake", "SUM(payload:)", "sql parser error: Expected: path key, found: ) at Line: 1, Column: 13"),
        ("duckdb", "MAX(list_transform(xs, x ->))",
         "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 28"),
        ("duckdb", "MAX(xs[1:2:3])", "sql parser error: Expected: ], found: : at Line: 1, Column: 11"),
        ("tsql", "SUM(payload->'a')", "sql parser error: Expected: an expression, found: > at Line: 1, Column: 13"),
    ],
)
def test_new_forms_fail_as_bad_expression_with_a_position(make_project, dialect, expr, message):
    root = make_project({"semantic.yml": MANIFEST, "models/events.yml": model_file([expr])})
    with pytest.raises(ValueError) as failure:
        tarvex.generate_sql(root, {"metrics": ["m0"]}, dialect=dialect)
    error = json.loads(str(failure.value))
    assert error == {"code": "bad_expression", "expr": expr, "message": message}


# The engine's own parse tree of each text and of its printed form are the
# same tree: the printed SQL means what the model wrote (parentheses,
# keyword case and spelling variants such as ISNULL aside, which the engines
# do not keep). No name here is a column, so nothing is qualified.
MEANING_TEXTS = {
    "postgres": [
        "a || b + c", "a & b | c # d", "a ^ b * c", "-a ^ b", "~ a + b", "|/ a + @ b",
        "a -> 'x' ->> 'y' = 'z'", "a #>> '{a}' || b", "a ?| ARRAY['k'] AND a @> b",
        "NOT a = b AND c IS NULL", "a IS DISTINCT FROM b = c", "x ISNULL OR y NOTNULL",
        "a BETWEEN SYMMETRIC b + 1 AND c", "a LIKE b || c ESCAPE '!'", "a ~ b || c", "a !~* b",
        "x = ANY (ARRAY[1, 2]) AND y <> ALL (ARRAY[3]) AND z LIKE ANY (ARRAY['a'])",
        "ts AT TIME ZONE 'UTC' + INTERVAL '1 day'", "name COLLATE \"C\" || 'x'", "(address).city",
        "xs[1:2][1] + xs[:2][1]", "$$a$$ || $t$b$t$", "SUBSTRING(a FROM 2 FOR 3)", "TRIM(BOTH 'x' FROM a)",
        "POSITION('a' IN b || c)", "OVERLAY(a PLACING 'b' FROM 2)", "x::int[] || y::varchar(3)",
        "x IN (SELECT 1 UNION SELECT 2 INTERSECT SELECT 3 EXCEPT (SELECT 4))", "x IN (VALUES (1), (2))",
        "0x1F + 1_000", "TIMESTAMP WITH TIME ZONE '2024-01-01 00:00:00+00'", "f(a := 1, b => 2)",
        "a = b IS NULL", "NOT a IS NULL", "- - a", "a - (b - c)", "NOT (a AND b)", "a % b ^ c", "a ^ -b",
        "(a ^ b) ^ c", "a ^ (b ^ c)", "a || (b || c)", "@ -a", "x NOT BETWEEN 1 AND 2 = y",
        "(a, b) OVERLAPS (c, d)", "x = (a, b) OVERLAPS (c, d) AND y",
        "EXISTS (SELECT 1 FROM unnest(tags) AS t(tag) WHERE tag = 'x')",
        "x IN (SELECT v.a FROM (VALUES (1), (2)) AS v(a))", "x IN (SELECT s.a FROM (SELECT 1 AS a) s)",
        "EXISTS (SELECT 1 FROM t NATURAL FULL OUTER JOIN u JOIN w USING (a))",
    ],
    "duckdb": [
        "a || b + c", "a // 2 * 3", "2 * 3 ** 2", "a & b | c", "~ a + 1", "a -> 'x' ->> 'y' = 'z'",
        "f(xs, x -> x + 1, (p, q) -> p * q)", "f(xs, lambda x: x + 1)", "[1, 2][2:]", "{'k': 1}.k",
        "a GLOB 'x' OR a SIMILAR TO 'y' OR a ~ 'z'", "NOT a = b", "a ISNULL AND b NOTNULL",
        "name COLLATE nocase = 'x'", "x = ANY ([1, 2])", "x IN (VALUES (1), (2))", "TRIM(LEADING 'x' FROM a)",
        "$$a$$ || $q$b$q$", "1_000 + 2", "CAST(x AS STRUCT(a INT)).a", "struct_pack(a := 1)",
        "(a = b) IS NOT UNKNOWN", "x IN (WITH w AS (SELECT 1) SELECT * FROM w UNION ALL SELECT 2)",
        "EXTRACT('year' FROM ts) + POSITION('a' IN b)", "ARRAY[1, 2][1]",
        "a ** (b ** c)", "a // (b // c)", "~ (a + b)", "(~ a) + b", "a -> ('k' || 'j')", "(a -> 'k') || 'j'",
        "-a ** 2", "(-a) ** 2", "a IS NULL -> 'k'", "[1][1:2][1]",
        "EXISTS (SELECT 1 FROM t ASOF JOIN u ON t.a >= u.a)", "EXISTS (SELECT 1 FROM t ASOF LEFT JOIN u USING (a))",
        "EXISTS (SELECT 1 FROM t POSITIONAL JOIN u)", "EXISTS (SELECT 1 FROM t SEMI JOIN u ON t.a = u.a)",
        "EXISTS (SELECT 1 FROM t ANTI JOIN u USING (a))", "EXISTS (SELECT 1 FROM t NATURAL LEFT JOIN u)",
        "EXISTS (SELECT 1 FROM unnest(tags) AS t(tag) WHERE tag = 'x')",
        "x IN (SELECT v.a FROM (VALUES (1), (2)) AS v(a))", "x IN (SELECT s.a FROM (SELECT 1 AS a) s)",
    ],
}


def printed_expressions(make_project, dialect, texts):
    root = make_project({"semantic.yml": MANIFEST, "models/events.yml": model_file(texts, columns=["unused"])})
    out = []
    for i in range(len(texts)):
        sql = tarvex.generate_sql(root, {"metrics": [f"m{i}"]}, dialect=dialect)
        head, tail = "SELECT\n  ", f' AS "m{i}"\nFROM'
        assert sql.startswith(head) and tail in sql, sql
        out.append(sql[len(head):sql.index(tail)])
    return out


def without_locations(tree):
    if isinstance(tree, dict):
        return {k: without_locations(v) for k, v in tree.items() if "location" not in k}
    if isinstance(tree, list):
        return [without_locations(v) for v in tree]
    return tree


def engine_tree(dialect, expr):
    if dialect == "duckdb":
        text = duckdb.sql("SELECT json_serialize_sql($1)", params=[f"SELECT {expr}"]).fetchall()[0][0]
    else:
        pglast = pytest.importorskip("pglast")
        text = pglast.parser.parse_sql_json(f"SELECT {expr}")
    tree = json.loads(text)
    assert not tree.get("error"), (expr, tree)
    return without_locations(tree)


@pytest.mark.parametrize("dialect", sorted(MEANING_TEXTS))
def test_the_engine_reads_the_printed_text_as_the_written_one(make_project, dialect):
    texts = MEANING_TEXTS[dialect]
    for text, printed in zip(texts, printed_expressions(make_project, dialect, texts)):
        assert engine_tree(dialect, printed) == engine_tree(dialect, text), f"{text}\n  printed as {printed}"
