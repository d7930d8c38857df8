"""The built library exports the module's entry point and nothing else."""

import shutil
import subprocess

import pytest

import tarvex


def defined_dynamic_symbols(path):
    output = subprocess.run(
        ["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True
    ).stdout
    return [line.split()[-1] for line in output.splitlines() if line.strip()]


@pytest.mark.skipif(shutil.which("nm") is None, reason="needs nm from binutils")
def test_only_the_entry_point_is_exported():
    assert defined_dynamic_symbols(tarvex.__file__) == ["PyInit_tarvex"]


def test_library_file_carries_the_module_name():
    from pathlib import Path

    name = Path(tarvex.__file__).name
    assert name.startswith("tarvex.")
    assert name.endswith(".so") or name.endswith(".pyd")
