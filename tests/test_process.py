"""The module inside a live process: daemon threads that the interpreter ends
while they are inside a call, and signals that arrive during a long call.

Each case runs in a child interpreter under a time limit, since the faults
they guard against are crashes and hangs of the whole process.
"""

import os
import signal
import subprocess
import sys
import textwrap
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import EXAMPLES, python_env

SHOP = str(EXAMPLES / "shop")

DAEMONS_AT_EXIT = """
import sys, threading, time
import tarvex

# Threads switch every microsecond, so at exit some of them are nearly always
# inside a call, waiting for the lock in the middle of json.loads.
sys.setswitchinterval(1e-6)

def work():
    while True:
        tarvex.compile_bundle(sys.argv[1])

for _ in range(4):
    threading.Thread(target=work, daemon=True).start()
time.sleep(0.05)
"""


def test_daemon_threads_inside_calls_when_the_interpreter_exits():
    # The interpreter ends such threads by unwinding their stacks; that must
    # pass through the module without a report, an abort or a touch of a
    # Python object. A crash shows in a minority of runs, so there are many.
    def run(_):
        return subprocess.run(
            [sys.executable, "-c", DAEMONS_AT_EXIT, SHOP],
            capture_output=True, text=True, env=python_env(), timeout=30,
        )

    with ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(run, range(30)))
    failures = [(r.returncode, r.stderr[-500:]) for r in results if r.returncode != 0 or r.stderr]
    assert failures == []


LONG_WALK = """
import sys
import tarvex

print("ready", flush=True)
try:
    tarvex.validate(sys.argv[1])
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
# The next call in the same process works as ever.
print(tarvex.validate(sys.argv[2]))
"""


@pytest.fixture
def long_walk_project(tmp_path):
    """A chain of 1,400 nested directories under a pattern of 700 `**/*` pairs:
    the walk visits each directory once per component, which takes a minute."""
    depth, pairs = 1400, 700
    (tmp_path / "semantic.yml").write_text(
        f"tarvex: 1\nproject:\n  name: long\nmodels:\n  - 'd/{'**/*/' * pairs}x.yml'\n"
    )
    chain = []
    path = str(tmp_path)
    for _ in range(depth):
        path += "/d"
        os.mkdir(path)
        chain.append(path)
    yield str(tmp_path)
    # Deepest first: the recursive removals in pytest's clean-up would give up.
    for path in reversed(chain):
        os.rmdir(path)


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT as on POSIX")
def test_ctrl_c_ends_a_long_walk(long_walk_project):
    child = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent(LONG_WALK), long_walk_project, SHOP],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=python_env(),
    )
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        # Without the signal, the walk would run far past this limit.
        stdout, stderr = child.communicate(timeout=10)
    finally:
        child.kill()
        child.wait()
    assert (child.returncode, stdout, stderr) == (0, "KeyboardInterrupt\n[]\n", "")
