"""The module as the interpreter sees it: functions, signatures, docs, import rules."""

import inspect
import types

import pytest

import tarvex
from conftest import run_python

GENERATE_SQL_DOC = (
    "Generate SQL for a semantic query.\n"
    "\n"
    '`query` is a dict: {"metrics": [...], "dimensions": [...], "filters":\n'
    '[...], "grain": "day", "limit": 100}. Raises ValueError whose message is\n'
    "a JSON object with a `code` field agents can branch on."
)

FUNCTIONS = [
    ("validate", "(path)", "Validate a project. Returns a list of {file, message} dicts; empty = valid."),
    ("lint", "(path)", "Lint a project. Returns a list of {file, message} warning dicts."),
    ("compile_bundle", "(path)", "Compile a project into a context bundle, returned as a dict."),
    ("generate_sql", '(path, query, dialect="duckdb")', GENERATE_SQL_DOC),
    ("model_json_schema", "()", "JSON Schema for model files, as a dict."),
    ("context_markdown", "(path)", "Render the project as agent-ready markdown."),
]


def test_module_attributes():
    assert tarvex.__name__ == "tarvex"
    assert tarvex.__doc__ == ""
    assert tarvex.__all__ == [name for name, _, _ in FUNCTIONS]
    assert type(tarvex.__all__) is list
    public = sorted(name for name in vars(tarvex) if not name.startswith("_"))
    assert public == sorted(tarvex.__all__)


@pytest.mark.parametrize("name, signature, doc", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_function_face(name, signature, doc):
    function = getattr(tarvex, name)
    assert isinstance(function, types.BuiltinFunctionType)
    assert function.__name__ == name
    assert function.__qualname__ == name
    assert function.__module__ == "tarvex"
    assert function.__self__ is tarvex
    assert function.__text_signature__ == signature
    assert str(inspect.signature(function)) == signature.replace('"', "'")
    assert function.__doc__ == doc


def test_generate_sql_dialect_default_is_visible():
    parameters = inspect.signature(tarvex.generate_sql).parameters
    assert list(parameters) == ["path", "query", "dialect"]
    assert parameters["dialect"].default == "duckdb"
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in parameters.values())


@pytest.mark.parametrize(
    "args, kwargs",
    [((1,), {}), ((), {"x": 1}), ((None,), {}), (("a", "b"), {})],
)
def test_model_json_schema_refuses_arguments(args, kwargs):
    with pytest.raises(TypeError, match=r"model_json_schema\(\) takes no (arguments|keyword arguments)"):
        tarvex.model_json_schema(*args, **kwargs)


def test_plain_second_import_returns_cached_module():
    import importlib

    assert importlib.import_module("tarvex") is tarvex


def test_reimport_after_removal_from_module_cache_fails():
    result = run_python(
        """
        import sys
        import tarvex
        first = tarvex
        del sys.modules["tarvex"]
        try:
            import tarvex
        except ImportError as error:
            print("ImportError:", error)
        else:
            print("imported again")
        # The first module keeps working.
        print(first.__all__[0])
        """
    )
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith("ImportError: ")
    assert "once" in lines[0]
    assert lines[1] == "validate"


def test_second_initialisation_through_importlib_fails():
    result = run_python(
        """
        import importlib.util
        import tarvex
        spec = importlib.util.spec_from_file_location("tarvex", tarvex.__file__)
        try:
            importlib.util.module_from_spec(spec)
        except ImportError as error:
            print("ImportError:", error)
        else:
            print("initialised twice")
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("ImportError: ")


def test_internal_error_type_is_not_a_module_attribute():
    assert not any("Internal" in name for name in dir(tarvex))


def test_import_in_a_sub_interpreter_fails():
    result = run_python(
        """
        import tarvex
        try:
            import _xxsubinterpreters as interpreters
        except ImportError:
            import _interpreters as interpreters
        sub = interpreters.create()
        try:
            interpreters.run_string(sub, "import tarvex")
        except Exception as error:
            print(error)
        else:
            print("imported in the sub-interpreter")
        """
    )
    if "No module named '_interpreters'" in result.stderr:
        pytest.skip("this interpreter offers no sub-interpreters")
    assert result.returncode == 0, result.stderr
    assert "ImportError" in result.stdout


def test_calls_from_many_threads_agree(make_project):
    import threading

    from conftest import MINIMAL_PROJECT

    path = make_project(MINIMAL_PROJECT)
    query = {"metrics": ["revenue"], "grain": "day"}
    expected = (tarvex.generate_sql(path, query), tarvex.compile_bundle(path), tarvex.lint(path))
    results = []

    def work():
        for _ in range(20):
            results.append((tarvex.generate_sql(path, query), tarvex.compile_bundle(path), tarvex.lint(path)))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 80
    assert all(result == expected for result in results)
