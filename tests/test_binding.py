"""Argument binding: call shapes, conversions and the exact TypeError texts."""

import pathlib

import pytest

import tarvex
from conftest import EXAMPLES

MISSING = "no/such/project/dir"
CONVERT = "object cannot be converted to 'PyString'"


class Text(str):
    """A str subclass: accepted wherever a str is."""


class Outer:
    class Inner:
        pass


class HiddenName(type):
    def __getattribute__(cls, name):
        if name == "__qualname__":
            raise AttributeError(name)
        return super().__getattribute__(name)


class Anonymous(metaclass=HiddenName):
    pass


@pytest.mark.parametrize(
    "call, message",
    [
        # shape of the call
        (lambda: tarvex.validate(), "validate() missing 1 required positional argument: 'path'"),
        (lambda: tarvex.lint(), "lint() missing 1 required positional argument: 'path'"),
        (lambda: tarvex.compile_bundle(), "compile_bundle() missing 1 required positional argument: 'path'"),
        (lambda: tarvex.context_markdown(), "context_markdown() missing 1 required positional argument: 'path'"),
        (lambda: tarvex.generate_sql(), "generate_sql() missing 2 required positional arguments: 'path' and 'query'"),
        (lambda: tarvex.generate_sql(dialect="duckdb"),
         "generate_sql() missing 2 required positional arguments: 'path' and 'query'"),
        (lambda: tarvex.generate_sql("p"), "generate_sql() missing 1 required positional argument: 'query'"),
        (lambda: tarvex.generate_sql(query={}), "generate_sql() missing 1 required positional argument: 'path'"),
        (lambda: tarvex.lint("a", "b"), "lint() takes 1 positional arguments but 2 were given"),
        (lambda: tarvex.validate("a", "b", "c"), "validate() takes 1 positional arguments but 3 were given"),
        (lambda: tarvex.generate_sql("p", {}, "duckdb", 4),
         "generate_sql() takes from 2 to 3 positional arguments but 4 were given"),
        (lambda: tarvex.lint("p", path="q"), "lint() got multiple values for argument 'path'"),
        (lambda: tarvex.generate_sql("p", {}, "x", dialect="y"),
         "generate_sql() got multiple values for argument 'dialect'"),
        (lambda: tarvex.lint(paths="p"), "lint() got an unexpected keyword argument 'paths'"),
        (lambda: tarvex.context_markdown(**{"pâth": 1}), "context_markdown() got an unexpected keyword argument 'pâth'"),
        (lambda: tarvex.compile_bundle(Path="p"), "compile_bundle() got an unexpected keyword argument 'Path'"),
        # conversion of path and dialect
        (lambda: tarvex.lint(1), f"argument 'path': 'int' {CONVERT}"),
        (lambda: tarvex.validate(None), f"argument 'path': 'NoneType' {CONVERT}"),
        (lambda: tarvex.validate(b"p"), f"argument 'path': 'bytes' {CONVERT}"),
        (lambda: tarvex.lint(pathlib.PurePosixPath("p")), f"argument 'path': 'PurePosixPath' {CONVERT}"),
        (lambda: tarvex.compile_bundle(path=["p"]), f"argument 'path': 'list' {CONVERT}"),
        (lambda: tarvex.context_markdown(Outer.Inner()), f"argument 'path': 'Outer.Inner' {CONVERT}"),
        (lambda: tarvex.lint(Anonymous()), f"argument 'path': '<failed to extract type name>' {CONVERT}"),
        (lambda: tarvex.generate_sql("p", {}, None), f"argument 'dialect': 'NoneType' {CONVERT}"),
        (lambda: tarvex.generate_sql("p", {}, dialect=None), f"argument 'dialect': 'NoneType' {CONVERT}"),
        (lambda: tarvex.generate_sql(1, {}, 2), f"argument 'path': 'int' {CONVERT}"),
        (lambda: tarvex.generate_sql(path=1, query={}), f"argument 'path': 'int' {CONVERT}"),
    ],
)
def test_type_error_texts(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    error = caught.value
    assert type(error) is TypeError
    assert error.args == (message,)
    assert error.__cause__ is None


@pytest.mark.parametrize(
    "call, message",
    [
        # too many positionals are refused before any keyword is looked at
        (lambda: tarvex.lint("a", "b", paths=1), "lint() takes 1 positional arguments but 2 were given"),
        # keywords in the order written; the first bad one wins
        (lambda: tarvex.generate_sql("p", bogus=1, path="q"), "generate_sql() got an unexpected keyword argument 'bogus'"),
        (lambda: tarvex.generate_sql("p", path="q", bogus=1), "generate_sql() got multiple values for argument 'path'"),
        # a bad keyword is reported before a missing argument
        (lambda: tarvex.generate_sql(bogus=1), "generate_sql() got an unexpected keyword argument 'bogus'"),
        # a missing argument is reported before any conversion
        (lambda: tarvex.generate_sql(1), "generate_sql() missing 1 required positional argument: 'query'"),
        (lambda: tarvex.generate_sql(1, dialect=2), "generate_sql() missing 1 required positional argument: 'query'"),
        # path is converted before dialect
        (lambda: tarvex.generate_sql(1, {}, dialect=2), f"argument 'path': 'int' {CONVERT}"),
    ],
)
def test_order_of_checks(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


def test_refused_call_reads_no_file(tmp_path):
    # An unreadable manifest would be a ValueError if the call got that far.
    assert not (tmp_path / "semantic.yml").exists()
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'query'"):
        tarvex.generate_sql(str(tmp_path))


@pytest.mark.parametrize(
    "call",
    [
        lambda: tarvex.validate(MISSING),
        lambda: tarvex.validate(path=MISSING),
        lambda: tarvex.lint(Text(MISSING)),
        lambda: tarvex.compile_bundle(path=Text(MISSING)),
        lambda: tarvex.context_markdown(MISSING),
        lambda: tarvex.generate_sql(MISSING, {}),
        lambda: tarvex.generate_sql(query={}, path=MISSING),
        lambda: tarvex.generate_sql(dialect="duckdb", query={}, path=MISSING),
        lambda: tarvex.generate_sql(MISSING, None, Text("duckdb")),
        lambda: tarvex.generate_sql(**{"path": MISSING, "query": object()}),
    ],
)
def test_accepted_shapes_reach_the_loader(call):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == f"manifest not found at {MISSING}"


def test_str_subclass_dialect_is_converted():
    shop = str(EXAMPLES / "shop")
    with pytest.raises(ValueError) as caught:
        tarvex.generate_sql(Text(shop), {"metrics": []}, Text("Oracle"))
    assert str(caught.value) == "unknown dialect `Oracle`"


@pytest.mark.parametrize(
    "call",
    [
        lambda: tarvex.validate("\udc80"),
        lambda: tarvex.lint(path="bad\ud800path"),
        lambda: tarvex.generate_sql("\udfff", {}, 1),
        lambda: tarvex.generate_sql(MISSING, {}, "duck\udc00db"),
    ],
)
def test_lone_surrogate_raises_the_codec_error_unchanged(call):
    with pytest.raises(UnicodeEncodeError) as caught:
        call()
    assert caught.value.encoding == "utf-8"
    assert not str(caught.value).startswith("argument")


def test_unexpected_keyword_with_lone_surrogate_is_named():
    with pytest.raises(TypeError) as caught:
        tarvex.lint(**{"p\udc80": 1})
    assert str(caught.value) == "lint() got an unexpected keyword argument 'p\udc80'"


def test_arguments_survive_repeated_calls():
    # Binding takes and drops references; a leak or an over-release shows up
    # as a changing reference count of the query object.
    import sys

    query = {"metrics": []}
    before = sys.getrefcount(query)
    for _ in range(100):
        with pytest.raises(ValueError):
            tarvex.generate_sql(MISSING, query)
        with pytest.raises(TypeError):
            tarvex.generate_sql(MISSING, query=query, bogus=1)
    assert sys.getrefcount(query) == before


def test_renamed_conversion_error_sets_its_cause():
    # The argument-naming TypeError takes the cause of the error it replaces
    # (none), which also hides any exception being handled at the call.
    try:
        raise KeyError("being handled")
    except KeyError:
        with pytest.raises(TypeError) as caught:
            tarvex.generate_sql("p", {}, 4)
    error = caught.value
    assert str(error) == f"argument 'dialect': 'int' {CONVERT}"
    assert error.__cause__ is None
    assert error.__suppress_context__ is True
