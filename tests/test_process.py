"""The module inside a live process: daemon threads that the interpreter ends
while they are inside a call, and signals that arrive during a long call.

Each case runs in a child interpreter under a time limit, since the faults
they guard against are crashes and hangs of the whole process.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import tarvex

from conftest import EXAMPLES, MANIFEST, MINIMAL_PROJECT, ORDERS, python_env, write_files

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
def slow_walk(tmp_path):
    """slow_walk(depth) makes a chain of `depth` nested directories `d` in a
    scratch project directory and returns (that directory, a pattern of
    depth / 2 `**/*` pairs below it). Under the pattern the walk visits each
    directory once per component: it takes long for the directories it sees,
    some 25 s at a depth of 1,000."""
    # Removing a thousand directories from a journalled disk can take seconds;
    # a memory file system, where there is one, does it at once.
    shm = Path("/dev/shm")
    base = Path(tempfile.mkdtemp(dir=shm)) if shm.is_dir() and os.access(shm, os.W_OK) else tmp_path / "walk"
    base.mkdir(exist_ok=True)
    chain = []

    def make(depth):
        path = str(base)
        for _ in range(depth):
            path += "/d"
            os.mkdir(path)
            chain.append(path)
        return str(base), "d/" + "**/*/" * (depth // 2) + "x.yml"

    yield make
    # Deepest first: recursive removals give up at this depth.
    for path in reversed(chain):
        os.rmdir(path)
    shutil.rmtree(base)


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT as on POSIX")
def test_ctrl_c_ends_a_long_walk(slow_walk):
    project, pattern = slow_walk(1400)
    write_files(project, {"semantic.yml": MANIFEST.replace("models/*.yml", pattern)})
    child = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent(LONG_WALK), project, SHOP],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=python_env(),
    )
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        # Without the signal, the walk would run for a minute.
        stdout, stderr = child.communicate(timeout=10)
    finally:
        child.kill()
        child.wait()
    assert (child.returncode, stdout, stderr) == (0, "KeyboardInterrupt\n[]\n", "")


def test_signal_handlers_that_return_leave_the_call_as_it_was(slow_walk):
    # The handlers run during the walk; one that returns lets the call go on
    # to the result it gives without signals, even one that calls the module.
    project, pattern = slow_walk(200)
    write_files(project, {**MINIMAL_PROJECT, "semantic.yml": MANIFEST + f"  - '{pattern}'\n"})
    expected = tarvex.lint(project)
    handled = []
    previous = signal.signal(signal.SIGALRM, lambda *_: handled.append(tarvex.validate(SHOP)))
    signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
    try:
        linted = tarvex.lint(project)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert linted == expected
    assert handled and all(result == [] for result in handled)


ONE_LARGE_FILE = """
import sys
import tarvex

print("ready", flush=True)
try:
    tarvex.validate(sys.argv[1])
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
except ValueError:
    print("the load ran to the end of the file", flush=True)
print(tarvex.validate(sys.argv[2]))
"""


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT as on POSIX")
def test_ctrl_c_ends_the_load_of_one_large_file(tmp_path):
    # One model file that takes a second or so to read, broken at its very
    # end: a load that runs to the end fails there; one that heeds Ctrl-C
    # inside the file never sees the fault.
    columns = "".join(f"  - {{name: c{i}, type: int64}}\n" for i in range(400_000))
    head = ORDERS[: ORDERS.index("columns:\n")]
    project = write_files(tmp_path, {"semantic.yml": MANIFEST, "models/big.yml": head + "columns:\n" + columns + "]\n"})
    child = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent(ONE_LARGE_FILE), project, SHOP],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=python_env(),
    )
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.3)
        child.send_signal(signal.SIGINT)
        stdout, stderr = child.communicate(timeout=60)
    finally:
        child.kill()
        child.wait()
    assert (child.returncode, stdout, stderr) == (0, "KeyboardInterrupt\n[]\n", "")


FRESH_THREAD_OUT_OF_MEMORY = """
import ctypes, resource, sys, threading
import tarvex

libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]

def address_space():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

outcome = []

def work():
    # Python objects for the call itself, freed below without returning
    # their arenas, so that only the C heap is exhausted.
    spare = [object() for _ in range(10000)]
    taken = [0] * 3_000_000
    count = 0
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + (16 << 20), resource.RLIM_INFINITY))
    for size in (1 << 20, 1 << 16, 1 << 12, 256, 16):
        while count < len(taken):
            block = libc.malloc(size)
            if not block:
                break
            taken[count] = block
            count += 1
    for i in range(0, len(spare), 2):
        spare[i] = None
    try:
        tarvex.validate(sys.argv[1])
        outcome.append("returned")
    except MemoryError:
        outcome.append("MemoryError")
    for i in range(count):
        libc.free(taken[i])
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

# The thread has never called the module: its thread-local data is needed
# for the first time with the C heap full.
thread = threading.Thread(target=work)
thread.start()
thread.join()
print(outcome)
print(tarvex.validate(sys.argv[1]))
"""


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="address-space limit and /proc as on Linux")
def test_out_of_memory_in_a_fresh_thread_raises_memory_error():
    # The sanitizer runtimes take address space of their own, and keep it.
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("not under the sanitizer runtimes")
    result = subprocess.run(
        [sys.executable, "-c", FRESH_THREAD_OUT_OF_MEMORY, SHOP],
        capture_output=True, text=True, env=python_env(), timeout=60,
    )
    assert (result.returncode, result.stdout, result.stderr) == (0, "['MemoryError']\n[]\n", "")
