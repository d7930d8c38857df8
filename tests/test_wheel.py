"""`make wheel`: one abi3 wheel under a manylinux tag, carrying no library of
its own beside the module, that installs and works in a fresh virtual
environment."""

import os
import platform
import re
import shutil
import subprocess
import sys
import venv
import zipfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
SHOP = ROOT / "examples" / "shop"

pytestmark = [
    pytest.mark.skipif(not sys.platform.startswith("linux"), reason="manylinux wheels are built on Linux"),
    pytest.mark.skipif(shutil.which("make") is None or not (ROOT / "Makefile").exists(),
                       reason="needs the source tree and make"),
    # Under the sanitizer run the runtimes are preloaded into every process,
    # the compiler and auditwheel included.
    pytest.mark.skipif("LD_PRELOAD" in os.environ, reason="not under preloaded sanitizer runtimes"),
]


def clean_env():
    """The environment without what the outer make and interpreter set."""
    return {k: v for k, v in os.environ.items()
            if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV")}


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    dist = tmp_path_factory.mktemp("dist")
    subprocess.run(["make", "--no-print-directory", "wheel", f"WHEEL_DIR={dist}"], cwd=ROOT, env=clean_env(),
                   check=True, capture_output=True, timeout=900)
    built = list(dist.glob("*.whl"))
    assert len(built) == 1, built
    return built[0]


def test_the_wheel_is_tagged_manylinux_and_carries_only_the_module(wheel):
    machine = platform.machine()
    tag = re.fullmatch(rf"tarvex-[0-9.]+-cp39-abi3-(manylinux_2_(\d+)_{re.escape(machine)})\.whl", wheel.name)
    assert tag, wheel.name
    # glibc 2.34 (Debian 12, Ubuntu 22.04, RHEL 9) is what the README promises;
    # a newer symbol pulled in by the static C++ runtime would raise the tag.
    assert int(tag.group(2)) <= 34, wheel.name
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        metadata = next(n for n in names if n.endswith(".dist-info/WHEEL"))
        tags = re.findall(r"^Tag: (.+)$", archive.read(metadata).decode(), re.MULTILINE)
    assert tags == [f"cp39-abi3-{tag.group(1)}"]
    # libyaml is linked in; a vendored library would mean it no longer is.
    assert not [n for n in names if ".libs/" in n]
    assert "tarvex.abi3.so" in names


def test_the_wheel_installs_and_works_in_a_fresh_environment(wheel, tmp_path):
    env_dir = tmp_path / "env"
    venv.create(env_dir, with_pip=True)
    python = env_dir / "bin" / "python"
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", wheel],
                   env=clean_env(), check=True, capture_output=True, timeout=300)
    code = (
        "import sys, tarvex\n"
        "assert tarvex.__file__.startswith(sys.prefix), tarvex.__file__\n"
        f"assert tarvex.validate({str(SHOP)!r}) == []\n"
        f"print(tarvex.generate_sql({str(SHOP)!r}, {{'metrics': ['revenue']}}))\n"
    )
    out = subprocess.run([python, "-c", code], cwd=tmp_path, env=clean_env(), check=True, capture_output=True,
                         text=True, timeout=60)
    assert out.stdout.startswith("SELECT")
