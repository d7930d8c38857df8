"""The type stub that ships beside the module, as a type checker reads it."""

import ast
import subprocess
import sys
from pathlib import Path


import tarvex

MODULE_DIR = Path(tarvex.__file__).resolve().parent
STUB = MODULE_DIR / "tarvex.pyi"
STUB_PACKAGE = MODULE_DIR / "tarvex-stubs" / "__init__.pyi"


def run_mypy(*args, cwd):
    """Runs a mypy tool in cwd, where it also keeps its cache."""
    return subprocess.run(
        [sys.executable, "-m", *args],
        capture_output=True,
        text=True,
        cwd=cwd,
        timeout=300,
    )


def test_stub_sits_beside_the_module_and_in_the_stub_package():
    assert STUB.is_file()
    assert STUB_PACKAGE.read_text() == STUB.read_text()


def test_stub_signatures_match_the_module(tmp_path):
    # stubtest imports the module and holds every name, parameter, kind and
    # default in the stub to it.
    result = run_mypy("mypy.stubtest", "tarvex", cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_stub_doc_strings_match_the_module():
    tree = ast.parse(STUB.read_text())
    functions = [node for node in tree.body if isinstance(node, ast.FunctionDef)]
    assert [f.name for f in functions] == tarvex.__all__
    for function in functions:
        # A stub's doc may add a paragraph after the module's own text.
        doc = ast.get_docstring(function, clean=True)
        own = getattr(tarvex, function.name).__doc__
        assert doc == own or doc.startswith(own + "\n\n"), function.name


USE = """\
import tarvex

reveal_type(tarvex.validate("p"))
reveal_type(tarvex.lint(path="p"))
reveal_type(tarvex.compile_bundle("p"))
reveal_type(tarvex.generate_sql(query={"metrics": ["revenue"]}, path="p", dialect="tsql"))
query = {"metrics": ["revenue"], "order_by": [["revenue", True], {"field": "region"}], "limit": 5}
reveal_type(tarvex.generate_sql("p", query))
reveal_type(tarvex.generate_sql("p", [["revenue"], ["region"], [], None, [], 5], "postgres"))
reveal_type(tarvex.generate_sql("p", (["revenue"], ["region"])))
reveal_type(tarvex.model_json_schema())
reveal_type(tarvex.context_markdown("p"))
tarvex.lint(1)
tarvex.generate_sql("p", {}, None)
tarvex.generate_sql("p", "not a dict")
tarvex.model_json_schema(1)
tarvex.validate("p", "q")
"""

REVEALED = [
    "list[dict[str, str]]",
    "list[dict[str, str]]",
    "dict[str, Any]",
    "str",
    "str",
    "str",
    "str",
    "dict[str, Any]",
    "str",
]


def test_type_checker_finds_the_stub_in_the_installed_module(tmp_path):
    (tmp_path / "use.py").write_text(USE)
    result = run_mypy("mypy", "--no-error-summary", "use.py", cwd=tmp_path)
    lines = result.stdout.splitlines()
    notes = [line.split("Revealed type is ", 1)[1].strip('"') for line in lines if ": note: Revealed type" in line]
    assert notes == REVEALED, result.stdout + result.stderr
    # The five misuses at the end, one error each, and nothing else: both
    # query forms of the guide, a dict and a list (or tuple), type-check.
    errors = sorted({int(line.split(":")[1]) for line in lines if ": error: " in line})
    assert errors == list(range(13, 18)), result.stdout + result.stderr
