"""Hostile input: every file, text and path a caller can hand over ends in a
result or its error text, never in a crash, a hang or exhausted memory.

Large inputs are generated into tmp_path; how fast each is refused is the
benchmark's business, not these tests'.
"""

import json
import os
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

import tarvex
from conftest import MANIFEST, MINIMAL_PROJECT, ORDERS, run_python, write_files

FIXTURES = Path(__file__).resolve().parent / "fixtures" / "hostile"

MODEL_KEYS = "one of `version`, `source`, `table`, `columns`, `metrics`, `relationships`, `views`, `context`"


def project_with_model(root, model_text, name="orders.yml"):
    """A project whose one model file holds model_text (str or bytes); returns (project, model path)."""
    root = Path(root)
    write_files(root, {"semantic.yml": MANIFEST})
    model = root / "models" / name
    model.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(model_text, str):
        model_text = model_text.encode("utf-8")
    model.write_bytes(model_text)
    return str(root), str(model)


def load_error(path):
    with pytest.raises(ValueError) as caught:
        tarvex.validate(path)
    return str(caught.value)


# ---------------------------------------------------------------- aliases


def test_billion_laughs_is_refused_where_its_first_list_of_lists_stands():
    # Nine levels of ten aliases each. No field takes a list of lists, so the
    # first level is refused where it is defined, before any alias is followed.
    project = str(FIXTURES / "billion-laughs")
    assert load_error(project) == (
        f"failed to parse {project}/models/laughs.yml: "
        "columns[0].synonyms[0]: invalid type: sequence, expected a string at line 11 column 9"
    )


def test_one_list_replayed_into_every_column_hits_the_repetition_limit(tmp_path):
    # 2,000 texts anchored once and replayed as the synonyms of 2,000 columns:
    # four million texts from a document of some 20,000 events.
    texts = ", ".join(["lol"] * 2000)
    columns = "".join(f"  - {{name: c{i}, type: string, synonyms: *lol}}\n" for i in range(2000))
    text = (
        "version: 1\nsource: {format: parquet, location: x.parquet}\ntable:\n  name: t\n"
        f"  tags: &lol [{texts}]\ncolumns:\n{columns}"
    )
    project, model = project_with_model(tmp_path, text)
    assert load_error(project) == f"failed to parse {model}: repetition limit exceeded"


def test_a_shared_list_a_person_would_write_still_reads(tmp_path):
    synonyms = ", ".join(f"word{i}" for i in range(50))
    columns = "".join(f"  - {{name: c{i}, type: string, synonyms: *words}}\n" for i in range(200))
    text = (
        "version: 1\nsource: {format: parquet, location: x.parquet}\ntable:\n  name: t\n  owner: o\n"
        f"  tags: &words [{synonyms}]\ncolumns:\n{columns}"
    )
    project, _ = project_with_model(tmp_path, text)
    bundle = tarvex.compile_bundle(project)
    assert len(bundle["tables"]["t"]["columns"]) == 200
    assert bundle["tables"]["t"]["columns"][199]["synonyms"][49] == "word49"


# ---------------------------------------------------------------- nesting


@pytest.mark.parametrize(
    "text, expected",
    [
        ("[" * 10000 + "]" * 10000, "invalid type: sequence, expected struct Model"),
        ("version: 1\ncolumns: " + "[" * 10000 + "]" * 10000,
         "columns[0]: invalid type: sequence, expected struct Column at line 2 column 11"),
        ("{a: " * 10000 + "1" + "}" * 10000, f"unknown field `a`, expected {MODEL_KEYS} at line 1 column 2"),
        ("version: 1\ntable: " + "{name: " * 10000 + "t" + "}" * 10000,
         "table.name: invalid type: map, expected a string at line 2 column 15"),
        ("version: 1\ncolumns:\n" + "".join(" " * i + "- \n" for i in range(0, 20000, 2)),
         "columns[0]: invalid type: sequence, expected struct Column at line 4 column 3"),
    ],
    ids=["flow-sequences", "columns", "flow-mappings", "names", "block-sequences"],
)
def test_yaml_nested_ten_thousand_deep(tmp_path, text, expected):
    project, model = project_with_model(tmp_path, text)
    assert load_error(project) == f"failed to parse {model}: {expected}"


def test_json_query_nested_ten_thousand_deep(make_project):
    project = make_project(MINIMAL_PROJECT)
    deep = []
    for _ in range(10000):
        deep = [deep]
    # json.dumps gives up first, and its exception passes unchanged.
    with pytest.raises(RecursionError):
        tarvex.generate_sql(project, {"metrics": deep})
    deep = []
    for _ in range(200):
        deep = [deep]
    with pytest.raises(RuntimeError, match=r"^recursion limit exceeded at line 1 column 1\d\d$"):
        tarvex.generate_sql(project, {"metrics": deep})


DEEP_SQL = [
    ("(" * 10000 + "amount" + ")" * 10000),
    ("- " * 10000 + "amount"),
    ("NOT " * 10000 + "amount"),
    ("f(" * 10000 + "amount" + ")" * 10000),
    ("CASE WHEN " * 10000 + "amount" + " THEN 1 END" * 10000),
    ("amount + (" * 10000 + "amount" + ")" * 10000),
    ("CAST(" * 10000 + "amount" + " AS int)" * 10000),
]


@pytest.mark.parametrize("expr", DEEP_SQL, ids=["parens", "minus", "not", "calls", "case", "right-nested", "casts"])
@pytest.mark.parametrize("where", ["metric", "metric-filter", "query-filter"])
def test_sql_nested_ten_thousand_deep(make_project, expr, where):
    model = ORDERS + "    filters: [amount > 0]\n"
    query = {"metrics": ["revenue"]}
    if where == "metric":
        model = model.replace("expr: SUM(amount)", "expr: " + json.dumps("SUM(" + expr + ")"))
    elif where == "metric-filter":
        model = model.replace("filters: [amount > 0]", "filters: [" + json.dumps(expr) + "]")
    else:
        query["filters"] = [expr]
    project = make_project({"semantic.yml": MANIFEST, "models/orders.yml": model})
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(project, query)
    error = json.loads(str(caught.value))
    assert error["code"] == "bad_expression"
    assert error["message"] == "sql parser error: recursion limit exceeded"


CHAINS = {
    "plus": " + ".join(["amount"] * 100000),
    "and": " AND ".join(["amount"] * 100000),
    "concat": " || ".join(["amount"] * 100000),
    "equals": " = ".join(["amount"] * 100000),
    "casts": "amount" + "::int" * 100000,
    "is-null": "amount" + " IS NULL" * 100000,
    "between": "amount" + " BETWEEN 1 AND 2" * 100000,
    "arguments": "coalesce(" + ", ".join(["amount"] * 100000) + ")",
}


@pytest.mark.parametrize("chain", CHAINS.values(), ids=CHAINS.keys())
def test_sql_chains_of_a_hundred_thousand_operands(make_project, chain):
    # Long, flat chains nest the tree as deeply as they are long: parsing,
    # printing, qualifying and freeing must not recurse along them.
    model = ORDERS.replace("expr: SUM(amount)", "expr: " + json.dumps("SUM(" + chain + ")"))
    project = make_project({"semantic.yml": MANIFEST, "models/orders.yml": model})
    sql = tarvex.generate_sql(project, {"metrics": ["revenue"], "filters": [chain]})
    assert sql.count('"orders"."amount"') == 2 * chain.count("amount")


# ---------------------------------------------------------------- SQL printed back


def where_clause(sql):
    return sql.split("\nWHERE ", 1)[1].split("\n", 1)[0]


# A string that stands for a name (a struct key) printed back as anything but
# the one token it was would end early, and the rest of the filter would read
# as more SQL: a second statement after the first.
@pytest.mark.parametrize(
    "dialect, condition",
    [
        ("duckdb", "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL"),
        ("snowflake", "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL"),
        ("duckdb", "{$t$x'; DROP TABLE t; --$t$: 1} IS NOT NULL"),
        ("snowflake", "{X'0': 1} IS NOT NULL"),
        ("duckdb", "{E'k2': 1} IS NOT NULL"),
        ("duckdb", "{B'1': 1, E'\\'; DROP TABLE t; --': 2} IS NOT NULL"),
        ("snowflake", "{'\\'; DROP TABLE t; --': 1} IS NOT NULL"),
    ],
)
def test_a_filter_stays_one_expression(make_project, dialect, condition):
    project = make_project(MINIMAL_PROJECT)
    sql = tarvex.generate_sql(project, {"metrics": ["revenue"], "filters": [condition]}, dialect)
    assert where_clause(sql) == condition
    # What the module prints, it reads back as the same one expression.
    again = tarvex.generate_sql(project, {"metrics": ["revenue"], "filters": [where_clause(sql)]}, dialect)
    assert again == sql
    if dialect == "duckdb":
        duckdb = pytest.importorskip("duckdb")
        assert len(duckdb.extract_statements(sql)) == 1


# Every postfix and infix form that the parser folds into a left-deep chain,
# as (head, repeated part, dialects that read it): each printed at a length
# far past the nesting limit, since the chain is one level deep.
CHAIN_FORMS = [
    ("amount", "::INT[a]", "duckdb postgres databricks snowflake"),
    ("amount", "::INT", "duckdb postgres databricks snowflake"),
    ("amount", "[1]", "duckdb postgres databricks snowflake"),
    ("amount", "[1:2]", "duckdb postgres"),
    ("amount", "[a:]", "duckdb postgres"),
    ("f(amount)", ".f", "duckdb postgres databricks snowflake"),
    ("amount", ":a.b[0]", "databricks snowflake"),
    ("amount", " COLLATE c", "duckdb postgres databricks snowflake tsql"),
    ("amount", " AT TIME ZONE 'UTC'", "duckdb postgres databricks snowflake tsql"),
    ("amount", " IS NOT NULL", "duckdb postgres databricks snowflake tsql"),
    ("amount", " ISNULL", "duckdb postgres"),
    ("amount", " IS DISTINCT FROM 1", "duckdb postgres databricks snowflake tsql"),
    ("amount", " NOT BETWEEN 1 AND 2", "duckdb postgres databricks snowflake tsql"),
    ("amount", " IN (1, 2)", "duckdb postgres databricks snowflake tsql"),
    ("amount", " IN (SELECT 1)", "duckdb postgres databricks snowflake tsql"),
    ("amount", " LIKE 'a' ESCAPE '!'", "duckdb postgres databricks snowflake tsql"),
    ("amount", " ILIKE ANY ('a')", "postgres databricks snowflake"),
    ("amount", " SIMILAR TO 'a'", "duckdb postgres"),
    ("amount", " RLIKE 'a'", "databricks snowflake"),
    ("amount", " GLOB 'a'", "duckdb"),
    ("amount", " = ANY (SELECT 1)", "duckdb postgres snowflake tsql"),
    ("amount", " + amount", "duckdb postgres databricks snowflake tsql"),
    ("amount", " || 'a'", "duckdb postgres databricks snowflake"),
    ("amount", " -> 'k'", "duckdb postgres"),
    ("amount", " AND amount", "duckdb postgres databricks snowflake tsql"),
]


def test_chains_of_every_postfix_and_infix_form_print_without_recursion(make_project):
    # The crash this guards against ends the interpreter, so the calls run in
    # a child. The one that crashed: x::INT[a] fifty thousand times, as a
    # query filter, a metric expression and a metric filter.
    project = make_project(MINIMAL_PROJECT)
    result = run_python(
        """
        import json, sys, tarvex
        from pathlib import Path
        project, forms = sys.argv[1], json.loads(sys.argv[2])
        model = Path(project, "models/orders.yml")
        orders = model.read_text()
        outcome = {}
        def generate(key, query, dialect):
            try:
                tarvex.generate_sql(project, query, dialect)
                outcome[key] = "ok"
            except ValueError as error:
                outcome[key] = json.loads(str(error))["message"]
        for head, part, dialects in forms:
            chain = head + part * 50000
            for dialect in dialects.split():
                generate(f"{part} {dialect}", {"metrics": ["revenue"], "filters": [chain]}, dialect)
        chain = "amount" + "::INT[a]" * 50000
        for place, text in [("expr", "expr: " + json.dumps("SUM(" + chain + ")")),
                            ("filter", "expr: SUM(amount)\\n    filters: [" + json.dumps(chain) + "]")]:
            model.write_text(orders.replace("expr: SUM(amount)", text))
            for dialect in ["duckdb", "postgres", "databricks", "snowflake"]:
                generate(f"metric {place} {dialect}", {"metrics": ["revenue"]}, dialect)
        print(json.dumps(outcome))
        """,
        project,
        json.dumps(CHAIN_FORMS),
        timeout=300,
    )
    assert result.returncode == 0, result.stderr[-2000:]
    outcome = json.loads(result.stdout)
    assert {key: message for key, message in outcome.items() if message != "ok"} == {}
    assert len(outcome) == sum(len(dialects.split()) for _, _, dialects in CHAIN_FORMS) + 8


def nested(pairs, inner="amount"):
    return "(" * pairs + inner + ")" * pairs


TOO_DEEP = "sql parser error: recursion limit exceeded"


# The printed SQL nests deeper than the texts it is made of: the AND of the
# filters puts all but the first one level down, the parentheses that keep an
# OR filter whole add one more, and FILTER (WHERE ..) or CASE WHEN puts a
# metric filter inside its aggregate. What the parser refuses there, the
# module refuses to return.
@pytest.mark.parametrize(
    "filters, refused",
    [
        ([nested(49)], None),
        ([nested(49), "amount > 0"], None),
        (["amount > 0", nested(48)], None),
        (["amount > 0", nested(49)], 1),
        (["amount > 0", nested(47) + " OR amount < 0"], None),
        (["amount > 0", nested(48) + " OR amount < 0", "amount < 9"], 1),
        ([nested(48) + " OR amount < 0", "amount > 0"], None),
    ],
)
@pytest.mark.parametrize("dialect", ["duckdb", "tsql"])
def test_query_filters_print_within_the_nesting_limit(make_project, filters, refused, dialect):
    project = make_project(MINIMAL_PROJECT)
    query = {"metrics": ["revenue"], "filters": filters}
    if refused is None:
        sql = tarvex.generate_sql(project, query, dialect)
        # The WHERE clause reads back as one filter of its own.
        again = tarvex.generate_sql(project, {"metrics": ["revenue"], "filters": [where_clause(sql)]}, dialect)
        assert where_clause(again) == where_clause(sql)
    else:
        with pytest.raises(ValueError) as caught:
            tarvex.generate_sql(project, query, dialect)
        error = json.loads(str(caught.value))
        assert (error["code"], error["expr"], error["message"]) == ("bad_expression", filters[refused], TOO_DEEP)


@pytest.mark.parametrize("dialect", ["duckdb", "postgres", "databricks", "snowflake", "tsql"])
@pytest.mark.parametrize("pairs, refused", [(47, False), (49, True)])
def test_a_metric_filter_prints_within_the_nesting_limit(make_project, dialect, pairs, refused):
    model = ORDERS + "    filters: [" + json.dumps(nested(pairs)) + "]\n"
    project = make_project({"semantic.yml": MANIFEST, "models/orders.yml": model})
    if not refused:
        assert tarvex.generate_sql(project, {"metrics": ["revenue"]}, dialect)
        return
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(project, {"metrics": ["revenue"]}, dialect)
    error = json.loads(str(caught.value))
    assert (error["code"], error["expr"], error["message"]) == ("bad_expression", "SUM(amount)", TOO_DEEP)


# ---------------------------------------------------------------- size


def test_fifty_megabyte_model_file(tmp_path):
    line = "    " + "x" * 95 + "\n"
    body = line * (50 * 1024 * 1024 // len(line))
    head = "version: 1\nsource: {format: parquet, location: x.parquet}\ntable:\n  name: t\n  description: |\n"
    project, model = project_with_model(tmp_path, head + body + "columns: []\nbogus: 1\n")
    lines = 5 + body.count("\n") + 2
    assert load_error(project) == (
        f"failed to parse {model}: unknown field `bogus`, expected {MODEL_KEYS} at line {lines} column 1"
    )
    Path(model).write_text(head + body, encoding="utf-8")
    assert tarvex.validate(project) == []
    del body


def test_a_model_file_larger_than_memory(tmp_path):
    if "libasan" in Path("/proc/self/maps").read_text():
        pytest.skip("AddressSanitizer aborts on an allocation it cannot serve instead of failing it")
    project, model = project_with_model(tmp_path, ORDERS)
    try:
        os.truncate(model, 2 * 1024**4)  # sparse: takes no room on disk
    except OSError:
        pytest.skip("the file system has no room for a sparse file this large")
    with pytest.raises(MemoryError):
        tarvex.validate(project)


# ---------------------------------------------------------------- bytes


INVALID_UTF8 = {
    "key": b"version: 1\nsou\xffrce: {format: csv}\n",
    "text": b"version: 1\ntable:\n  name: t\n  description: caf\xe9\n",
    "quoted-text": b'version: 1\ntable:\n  name: "t\xc3"\n',
    "block-text": b"version: 1\ncontext: |\n  line\n  \xed\xa0\x80 surrogate\n",
    "enumeration": b"version: 1\nsource:\n  format: parq\xfeet\n",
    "boolean": b"version: 1\ncolumns:\n  - name: a\n    type: int64\n    primary_key: tr\x80ue\n",
    "integer": b"version: 1\xc0\xaf\n",
    "list-item": b"version: 1\ntable:\n  name: t\n  tags: [a, \xf8\x88\x80\x80\x80]\n",
    "tag": b"version: 1\ntable:\n  name: t\n  status: !certi\xf5fied\n",
    "anchor": b"version: 1\ntable: &t\xff\n  name: t\n",
    "comment": b"# \xff\nversion: 1\n",
    "truncated-at-end": b"version: 1\ncontext: \xe2\x82",
}


@pytest.mark.parametrize("text", INVALID_UTF8.values(), ids=INVALID_UTF8.keys())
def test_invalid_utf8_in_a_model_file(tmp_path, text):
    project, model = project_with_model(tmp_path, text)
    assert load_error(project) == f"failed to read {model}: stream did not contain valid UTF-8"


def test_invalid_utf8_in_the_manifest(tmp_path):
    (tmp_path / "semantic.yml").write_bytes(b"tarvex: 1\nproject:\n  name: caf\xe9\nmodels: []\n")
    assert load_error(str(tmp_path)) == f"failed to read {tmp_path}/semantic.yml: stream did not contain valid UTF-8"


def test_invalid_utf8_in_a_file_name_shows_as_replacement_characters(tmp_path):
    bad = ORDERS.replace("type: int64", "type: int65")
    write_files(tmp_path, {"semantic.yml": MANIFEST})
    (tmp_path / "models").mkdir()
    (tmp_path / os.fsdecode(b"models/\xff\xfe.yml")).write_text(bad, encoding="utf-8")
    [diagnostic] = [d for d in tarvex.validate(str(tmp_path)) if "int65" in d["message"]]
    assert diagnostic["file"] == "models/\ufffd\ufffd.yml"


@pytest.mark.parametrize(
    "text, position",
    [(b"version: 1\n\x00\n", 11), (b"\x00", 0), (b"version: 1\ntable:\n  name: t\x00x\n", 27)],
    ids=["line", "alone", "inside-a-value"],
)
def test_nul_bytes_in_a_model_file(tmp_path, text, position):
    project, model = project_with_model(tmp_path, text)
    suffix = f" at position {position}" if position else ""
    assert load_error(project) == f"failed to parse {model}: control characters are not allowed{suffix}"


def test_escaped_nul_bytes_arrive_unchanged(make_project):
    model = ORDERS.replace("name: orders", 'name: orders\n  description: "a\\0b"')
    project = make_project({"semantic.yml": MANIFEST, "models/orders.yml": model})
    assert tarvex.compile_bundle(project)["tables"]["orders"]["table"]["description"] == "a\x00b"
    assert "a\x00b" in tarvex.context_markdown(project)


def test_a_nul_byte_in_a_model_pattern_names_no_file(make_project):
    # Cut short at the NUL, the pattern would name models/orders.yml.
    manifest = MANIFEST.replace("  - models/*.yml", '  - "models/orders.yml\\0/../nothing"')
    project = make_project({"semantic.yml": manifest, "models/orders.yml": ORDERS})
    assert tarvex.compile_bundle(project)["tables"] == {}


def test_a_nul_byte_in_the_path_argument_names_no_project(make_project):
    project = make_project(MINIMAL_PROJECT)
    for path in (project + "\x00/elsewhere", project + "/semantic.yml\x00"):
        assert load_error(path) == "manifest not found at " + path


def test_lone_surrogates_in_arguments(make_project):
    project = make_project(MINIMAL_PROJECT)
    with pytest.raises(UnicodeEncodeError):
        tarvex.validate(project + "\ud800")
    with pytest.raises(UnicodeEncodeError):
        tarvex.generate_sql(project, {"metrics": ["revenue"]}, "duck\udcffdb")
    # json.dumps escapes it; the reader refuses the unpaired surrogate.
    with pytest.raises(RuntimeError, match=r" at line 1 column \d+$"):
        tarvex.generate_sql(project, {"metrics": ["rev\ud800enue"]})


def test_a_query_whose_serialisation_calls_back_into_the_module(make_project):
    # json.dumps asks a dict subclass for its items, running the caller's code
    # in the middle of the call.
    project = make_project(MINIMAL_PROJECT)
    plain = {"metrics": ["revenue"], "dimensions": ["amount"]}
    expected = tarvex.generate_sql(project, plain)

    class Reentrant(dict):
        def items(self):
            assert tarvex.generate_sql(project, plain) == expected
            assert tarvex.validate(project) == []
            return super().items()

    assert tarvex.generate_sql(project, Reentrant(plain)) == expected


# ---------------------------------------------------------------- the file system


def loop_project(tmp_path):
    write_files(tmp_path, {
        "semantic.yml": MANIFEST.replace("models/*.yml", "models/**/*.yml"),
        "models/orders.yml": ORDERS,
        "models/a/customers.yml": ORDERS.replace("name: orders", "name: customers"),
    })
    models = tmp_path / "models"
    (models / "a" / "up").symlink_to("..")           # models/a/up -> models
    (models / "a" / "self").symlink_to(".")          # models/a/self -> models/a
    (models / "a" / "b").symlink_to(models / "c")    # a two-link cycle
    (models / "c").symlink_to(models / "a" / "b")
    return str(tmp_path)


def test_symlink_loops_under_a_recursive_pattern(tmp_path):
    project = loop_project(tmp_path)
    tables = tarvex.compile_bundle(project)["tables"]
    assert sorted(tables) == ["customers", "orders"]


def test_a_chain_of_directories_each_linking_twice_to_the_next(tmp_path):
    # 2^25 routes lead to the one model at the bottom, through 26 directories:
    # each directory is walked once, by the route that sorts first, so the
    # model loads once. Run apart, since a walk along every route never ends.
    depth = 25
    write_files(tmp_path, {
        "semantic.yml": MANIFEST.replace("models/*.yml", "chain/c0/**/*.yml"),
        f"chain/c{depth}/orders.yml": ORDERS,
    })
    for level in range(depth):
        directory = tmp_path / "chain" / f"c{level}"
        directory.mkdir(exist_ok=True)
        for name in "ab":
            (directory / name).symlink_to(f"../c{level + 1}")
    result = run_python(
        """
        import sys, tarvex
        print(tarvex.validate(sys.argv[1]), sorted({warning["file"] for warning in tarvex.lint(sys.argv[1])}))
        """,
        tmp_path,
        timeout=20,
    )
    assert result.returncode == 0, result.stderr
    route = "chain/c0/" + "a/" * depth + "orders.yml"
    assert result.stdout.strip() == str([]) + " " + str([route])


def test_a_link_to_itself_is_a_read_error(tmp_path):
    project, _ = project_with_model(tmp_path, ORDERS)
    (tmp_path / "models" / "self.yml").symlink_to("self.yml")
    assert load_error(project) == (
        f"failed to read {project}/models/self.yml: Too many levels of symbolic links (os error 40)"
    )


def test_a_dangling_link_is_a_read_error(tmp_path):
    project, _ = project_with_model(tmp_path, ORDERS)
    (tmp_path / "models" / "gone.yml").symlink_to("nowhere.yml")
    assert load_error(project) == f"failed to read {project}/models/gone.yml: No such file or directory (os error 2)"


def test_a_fifo_matched_by_a_pattern_is_refused_without_blocking(tmp_path):
    project, _ = project_with_model(tmp_path, ORDERS)
    os.mkfifo(tmp_path / "models" / "pipe.yml")
    assert load_error(project) == f"failed to read {project}/models/pipe.yml: not a regular file"


@pytest.mark.parametrize("device", ["/dev/zero", "/dev/null", "/dev/urandom"])
def test_a_device_named_by_a_pattern_is_refused_without_reading(make_project, device):
    if not os.path.exists(device):
        pytest.skip(f"no {device}")
    project = make_project({"semantic.yml": MANIFEST.replace("models/*.yml", device)})
    assert load_error(project) == f"failed to read {device}: not a regular file"


def test_a_device_or_fifo_as_the_manifest_is_not_found(tmp_path):
    os.mkfifo(tmp_path / "pipe")
    for path in ("/dev/zero", str(tmp_path / "pipe")):
        assert load_error(path) == "manifest not found at " + path


def run_unprivileged(function):
    """Runs function() in a child process that the permission bits apply to; returns its result or exception text."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:  # pragma: no cover - the child
        try:
            os.close(read_end)
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            try:
                outcome = ["result", function()]
            except Exception as exc:  # noqa: BLE001 - handed to the parent as text
                outcome = [type(exc).__name__, str(exc)]
            os.write(write_end, json.dumps(outcome).encode())
        finally:
            os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    os.waitpid(pid, 0)
    return json.loads(data)


@pytest.fixture
def open_tmp():
    # The unprivileged child must reach the project, and pytest's own
    # temporary root is private to its owner.
    if os.geteuid() == 0 and not os.access("/tmp", os.W_OK):
        pytest.skip("no shared temporary directory")
    base = Path(tempfile.mkdtemp(prefix="tarvex-hostile-", dir="/tmp" if os.geteuid() == 0 else None))
    base.chmod(0o755)
    yield base
    for p in base.rglob("*"):
        if not p.is_symlink():
            p.chmod(0o755 if p.is_dir() else 0o644)
    shutil.rmtree(base, ignore_errors=True)


@pytest.mark.skipif(sys.platform != "linux", reason="permission bits as on Linux")
def test_unreadable_places(open_tmp):
    write_files(open_tmp, {
        "semantic.yml": MANIFEST.replace("models/*.yml", "models/**/*.yml"),
        "models/orders.yml": ORDERS,
        "models/locked/hidden.yml": ORDERS.replace("name: orders", "name: hidden"),
    })
    for p in open_tmp.rglob("*"):
        p.chmod(0o755 if p.is_dir() else 0o644)
    project = str(open_tmp)
    locked = open_tmp / "models" / "locked"
    locked.chmod(0)
    try:
        # A directory that cannot be listed is passed over.
        assert run_unprivileged(lambda: sorted(tarvex.compile_bundle(project)["tables"])) == ["result", ["orders"]]
        locked.chmod(0o755)
        (locked / "hidden.yml").chmod(0)
        assert run_unprivileged(lambda: tarvex.validate(project)) == [
            "ValueError",
            f"failed to read {project}/models/locked/hidden.yml: Permission denied (os error 13)",
        ]
        (locked / "hidden.yml").chmod(0o644)
        (open_tmp / "semantic.yml").chmod(0)
        assert run_unprivileged(lambda: tarvex.lint(project)) == [
            "ValueError",
            f"failed to read {project}/semantic.yml: Permission denied (os error 13)",
        ]
    finally:
        locked.chmod(0o755)
        (open_tmp / "semantic.yml").chmod(0o644)
