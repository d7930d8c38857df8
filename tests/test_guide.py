"""The Python examples of docs/guide.md and of the README run as written.

Each document is run top to bottom in one namespace, from a scratch
directory that holds a copy of examples/, as a reader would run it from the
repository root. Three kinds of fenced block take part:

- ```python: run;
- a block whose info string carries file=PATH (```yaml file=shop/semantic.yml):
  written to PATH when the run reaches it, so the files that a reader creates
  by hand exist before the code that reads them;
- a block whose info string carries the word output: what the Python block
  just before it prints, compared exactly (trailing blanks aside).
"""

import contextlib
import io
import re
import shutil
from pathlib import Path

import pytest

from conftest import EXAMPLES

ROOT = EXAMPLES.parent
DOCUMENTS = ["docs/guide.md", "README.md"]
FENCE = re.compile(r"^```([^`\n]*)\n(.*?)^```[ \t]*$", re.MULTILINE | re.DOTALL)


def fenced_blocks(text):
    """(info words, body, 1-based line of the opening fence) of each fenced block."""
    return [(m.group(1).split(), m.group(2), text.count("\n", 0, m.start()) + 1) for m in FENCE.finditer(text)]


def file_target(words):
    return next((w[len("file="):] for w in words if w.startswith("file=")), None)


def run_document(name, workdir):
    text = (ROOT / name).read_text(encoding="utf-8")
    namespace = {"__name__": "__main__"}
    previous = None  # (line, printed text) of the last Python block
    ran = 0
    for words, body, line in fenced_blocks(text):
        where = f"{name}:{line}"
        target = file_target(words)
        if target is not None:
            path = workdir / target
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(body, encoding="utf-8")
        elif "output" in words[1:]:
            assert previous is not None, f"{where}: an output block must follow a Python block"
            printed = "\n".join(l.rstrip() for l in previous[1].rstrip().splitlines())
            expected = "\n".join(l.rstrip() for l in body.rstrip().splitlines())
            assert printed == expected, f"{where}: the block at line {previous[0]} printed\n{previous[1]}"
        elif words[:1] == ["python"]:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(compile(body, where, "exec"), namespace)
            previous = (line, out.getvalue())
            ran += 1
        else:
            previous = None
    return ran


@pytest.mark.parametrize("name", DOCUMENTS)
def test_examples_run_as_written(name, tmp_path, monkeypatch):
    if name == "docs/guide.md":
        # The guide runs its generated SQL on DuckDB and checks model files
        # against the schema with a YAML 1.2 loader.
        for module in ["duckdb", "jsonschema", "ruamel.yaml"]:
            pytest.importorskip(module)
    shutil.copytree(EXAMPLES / "shop", tmp_path / "examples" / "shop")
    monkeypatch.chdir(tmp_path)
    assert run_document(name, tmp_path) > 0, f"{name} holds no Python example"


def test_the_fence_reader_sees_info_words_and_lines():
    text = "intro\n```yaml file=p/a.yml\nk: v\n```\n\n```sql output\nSELECT 1\n```\n"
    assert fenced_blocks(text) == [(["yaml", "file=p/a.yml"], "k: v\n", 2), (["sql", "output"], "SELECT 1\n", 6)]
