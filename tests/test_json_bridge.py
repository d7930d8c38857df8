"""Values crossing between the library and Python as JSON text."""

import json
import sys
import types

import pytest

import tarvex
from conftest import MINIMAL_PROJECT


def walk_dicts(value):
    if isinstance(value, dict):
        yield value
        for item in value.values():
            yield from walk_dicts(item)
    elif isinstance(value, list):
        for item in value:
            yield from walk_dicts(item)


def test_results_keep_keys_in_byte_order(make_project):
    path = make_project(MINIMAL_PROJECT)
    for result in (tarvex.compile_bundle(path), tarvex.model_json_schema()):
        for d in walk_dicts(result):
            keys = list(d)
            assert keys == sorted(keys, key=lambda k: k.encode()), keys


def test_diagnostics_arrive_as_file_message_dicts(make_project):
    path = make_project(dict(MINIMAL_PROJECT, **{"models/orders.yml": MINIMAL_PROJECT["models/orders.yml"].replace("float64", "money")}))
    [diagnostic] = tarvex.validate(path)
    assert list(diagnostic) == ["file", "message"]
    assert diagnostic["message"].startswith("column `amount`: ")


def test_control_characters_in_texts_arrive_unchanged(make_project):
    # The model file's path is carried into every lint warning as is.
    name = "models/a\tb\nc\x01d\x7fé\"\\.yml"
    path = make_project({"semantic.yml": MINIMAL_PROJECT["semantic.yml"], name: MINIMAL_PROJECT["models/orders.yml"]})
    warnings = tarvex.lint(path)
    assert warnings
    assert {w["file"] for w in warnings} == {name}


@pytest.mark.parametrize(
    "bad, message",
    [
        (float("nan"), "expected value at line 1 column "),
        (float("inf"), "expected value at line 1 column "),
        (float("-inf"), "invalid number at line 1 column "),
    ],
)
def test_non_finite_numbers_in_the_query_raise_runtime_error(make_project, bad, message):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(RuntimeError) as caught:
        tarvex.generate_sql(path, {"metrics": [bad]})
    assert type(caught.value) is RuntimeError
    assert str(caught.value).startswith(message)
    assert len(caught.value.args) == 1


def nested(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


def nested_objects(depth):
    value = {}
    for _ in range(depth - 1):
        value = {"k": value}
    return value


@pytest.mark.parametrize("deep, error, message", [
    (nested(128), RuntimeError, "^recursion limit exceeded at line 1 column 128$"),
    (nested_objects(128), RuntimeError, "^recursion limit exceeded at line 1 column "),
    ([{"k": nested(126)}], RuntimeError, "^recursion limit exceeded at line 1 column "),
    # 127 levels pass the reader and are judged by the query reader.
    (nested(127), ValueError, "^bad query: "),
])
def test_query_nesting_limit_counts_arrays_and_objects(make_project, deep, error, message):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(error, match=message):
        tarvex.generate_sql(path, deep)


@pytest.mark.parametrize("text", ["\ud800", "\udc00", "a\ud800b", "\ud800\ud800", "\udc00\ud800"])
def test_unpaired_surrogate_in_the_query_raises_runtime_error(make_project, text):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(RuntimeError) as caught:
        tarvex.generate_sql(path, {"metrics": [text]})
    assert type(caught.value) is RuntimeError
    assert " at line 1 column " in str(caught.value)


def test_unserialisable_query_raises_the_json_type_error(make_project):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(TypeError, match="^Object of type set is not JSON serializable$"):
        tarvex.generate_sql(path, {1, 2})


def test_query_as_dict_list_and_tuple_give_the_same_sql(make_project):
    path = make_project(MINIMAL_PROJECT)
    as_dict = tarvex.generate_sql(path, {"metrics": ["revenue"], "limit": 5})
    assert tarvex.generate_sql(path, [["revenue"], [], [], None, [], 5]) == as_dict
    assert tarvex.generate_sql(path, (("revenue",), (), (), None, (), 5)) == as_dict


def test_non_ascii_query_texts_survive(make_project):
    path = make_project(MINIMAL_PROJECT)
    # json.dumps escapes non-ASCII text; the reader must decode it, surrogate pairs included.
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(path, {"metrics": ["révenue😀"]})
    error = json.loads(str(caught.value))
    assert error["code"] == "unknown_metric"
    assert error["name"] == "révenue😀"


@pytest.fixture
def fake_json(monkeypatch):
    """Replaces sys.modules["json"] with an empty module for the test."""
    fake = types.ModuleType("json")
    monkeypatch.setitem(sys.modules, "json", fake)
    return fake


def test_replaced_json_module_without_loads(fake_json, make_project):
    path = make_project(MINIMAL_PROJECT)
    with pytest.raises(AttributeError, match="loads"):
        tarvex.validate(path)
    with pytest.raises(AttributeError, match="loads"):
        tarvex.model_json_schema()


def test_json_failures_pass_unchanged(fake_json, make_project):
    path = make_project(MINIMAL_PROJECT)

    class Refused(Exception):
        pass

    def refuse(*args, **kwargs):
        raise Refused("from json")

    fake_json.loads = refuse
    fake_json.dumps = refuse
    with pytest.raises(Refused, match="^from json$"):
        tarvex.lint(path)
    with pytest.raises(Refused, match="^from json$"):
        tarvex.generate_sql(path, {})


def test_loads_and_dumps_get_one_positional_argument(fake_json, make_project):
    path = make_project(MINIMAL_PROJECT)
    calls = []

    def loads(*args, **kwargs):
        calls.append(("loads", args, kwargs))
        return "sentinel"

    def dumps(*args, **kwargs):
        calls.append(("dumps", args, kwargs))
        return b'{"metrics": []}'

    fake_json.loads = loads
    fake_json.dumps = dumps
    assert tarvex.validate(path) == "sentinel"
    assert calls == [("loads", ("[]",), {})]
    # A dumps that returns something else than str is refused like an argument of the wrong type.
    query = object()
    with pytest.raises(TypeError) as caught:
        tarvex.generate_sql(path, query)
    assert str(caught.value) == "'bytes' object cannot be converted to 'PyString'"
    assert calls[-1] == ("dumps", (query,), {})


def test_missing_json_module_import_error_passes(monkeypatch, make_project):
    path = make_project(MINIMAL_PROJECT)
    monkeypatch.setitem(sys.modules, "json", None)
    with pytest.raises(ImportError):
        tarvex.validate(path)
