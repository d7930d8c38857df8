# Entry points: `make demo`, `make test`, `make fuzz` and `make bench`. Each
# sets up from nothing what it needs and no more: the Debian packages that are
# absent (apt-get), a virtual environment with the Python tools, and the module
# built from source. `make demo` takes only what building the module needs;
# the test, fuzz and benchmark tools come with their own targets. `make format`
# lays out the C++ sources by .clang-format.

PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
JOBS ?= $(shell nproc)
CMAKE := $(VENV)/bin/cmake

# Debian packages, by the targets that need them.
BUILD_PACKAGES := g++ make pkg-config libyaml-dev python3-dev python3-venv
TEST_PACKAGES := libgtest-dev
FUZZ_PACKAGES := clang libclang-rt-14-dev
BENCH_PACKAGES := libbenchmark-dev

.PHONY: wheel venv-wheel
.PHONY: demo test sysdeps-build sysdeps-test sysdeps-fuzz sysdeps-bench venv venv-test venv-bench install \
  pytest cpp-test cpp-test-asan pytest-asan fuzz-build fuzz fuzz-smoke bench bench-hostile format clean

demo: install
	$(PY) examples/quickstart.py

test: install venv-test
	$(PY) -m pytest -q
	$(MAKE) --no-print-directory cpp-test
	$(MAKE) --no-print-directory cpp-test-asan
	$(MAKE) --no-print-directory pytest-asan
	$(MAKE) --no-print-directory fuzz-smoke

sysdeps-build:
	@sh tools/apt_need.sh $(BUILD_PACKAGES)
# `make test` ends with the fuzz smoke run, so it asks for the fuzz packages at once.
sysdeps-test:
	@sh tools/apt_need.sh $(BUILD_PACKAGES) $(TEST_PACKAGES) $(FUZZ_PACKAGES)
sysdeps-fuzz:
	@sh tools/apt_need.sh $(BUILD_PACKAGES) $(FUZZ_PACKAGES)
sysdeps-bench:
	@sh tools/apt_need.sh $(BUILD_PACKAGES) $(BENCH_PACKAGES)

# One stamp per requirements file, so that a venv made for `make demo` gets
# the test tools when `make test` first runs in it. The package checks are
# order-only: they run every time and never make a stamp stale.
$(VENV)/.stamp-build: requirements-build.txt | sysdeps-build
	$(PYTHON) -m venv $(VENV)
	$(PY) -m pip install -q --upgrade pip
	$(PY) -m pip install -q -r requirements-build.txt
	touch $@

$(VENV)/.stamp-test: requirements-test.txt $(VENV)/.stamp-build | sysdeps-test
	$(PY) -m pip install -q -r requirements-test.txt
	touch $@

$(VENV)/.stamp-bench: requirements-bench.txt $(VENV)/.stamp-build | sysdeps-bench
	$(PY) -m pip install -q -r requirements-bench.txt
	touch $@

venv: $(VENV)/.stamp-build
venv-test: $(VENV)/.stamp-test
venv-bench: $(VENV)/.stamp-bench

$(VENV)/.stamp-wheel: requirements-wheel.txt $(VENV)/.stamp-build | sysdeps-build
	$(PY) -m pip install -q -r requirements-wheel.txt
	touch $@
venv-wheel: $(VENV)/.stamp-wheel

install: venv
	$(PY) -m pip install -q --no-build-isolation .

cpp-test: venv-test
	$(CMAKE) -S . -B build/cpp -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DTARVEX_BUILD_MODULE=OFF -DTARVEX_BUILD_TESTS=ON >/dev/null
	$(CMAKE) --build build/cpp -j $(JOBS)
	$(VENV)/bin/ctest --test-dir build/cpp --output-on-failure -j $(JOBS)

# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
cpp-test-asan: venv-test
	$(CMAKE) -S . -B build/asan -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DTARVEX_BUILD_MODULE=OFF -DTARVEX_BUILD_TESTS=ON -DTARVEX_SANITIZE=ON >/dev/null
	$(CMAKE) --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(VENV)/bin/ctest --test-dir build/asan --output-on-failure -j $(JOBS)

# Timings of every function against the YAML parser's floor and PyYAML, at
# three project sizes; prints one table. Not part of `make test`.
bench: install venv-bench
	$(CMAKE) -S . -B build/bench-floor -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DTARVEX_BUILD_MODULE=OFF -DTARVEX_BUILD_BENCH=ON >/dev/null
	$(CMAKE) --build build/bench-floor --target floor -j $(JOBS)
	$(PY) bench/run.py build/bench-floor/bench/floor

# The abi3 wheel, built as `make install` builds the module, then repaired by
# auditwheel into WHEEL_DIR under the oldest manylinux tag that its symbols
# allow. Run inside a manylinux image, the same command gives a wheel for
# older systems.
WHEEL_DIR ?= dist
wheel: venv-wheel
	rm -rf build/wheelhouse
	$(PY) -m pip wheel -q --no-deps --no-build-isolation -w build/wheelhouse .
	PATH="$(CURDIR)/$(VENV)/bin:$$PATH" $(VENV)/bin/auditwheel repair -w $(WHEEL_DIR) build/wheelhouse/tarvex-*.whl

# How fast each hostile input (tests/test_hostile.py) is refused, against its bound.
bench-hostile: install
	$(PY) bench/hostile.py

# The whole pytest suite against the module built under AddressSanitizer and
# UndefinedBehaviorSanitizer. The interpreter is not instrumented, so the
# runtimes are preloaded into it and leak detection (which would report the
# interpreter's own never-freed objects) stays off here; the C++ unit tests
# above run with it on.
ASAN_RUNTIME = $(shell g++ -print-file-name=libasan.so)
UBSAN_RUNTIME = $(shell g++ -print-file-name=libubsan.so)
ASAN_PY_ENV = LD_PRELOAD="$(ASAN_RUNTIME) $(UBSAN_RUNTIME)" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PYTHONPATH=$(CURDIR)/build/asanpy/python
pytest-asan: venv-test
	$(CMAKE) -S . -B build/asanpy -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_BUILD_MODULE=ON -DTARVEX_BUILD_TESTS=OFF -DTARVEX_SANITIZE=ON >/dev/null
	$(CMAKE) --build build/asanpy -j $(JOBS)
	$(ASAN_PY_ENV) $(PY) -c 'import sys, tarvex; sys.exit(None if "/build/asanpy/" in tarvex.__file__ else "not the sanitizer build: " + tarvex.__file__)'
	$(ASAN_PY_ENV) $(PY) -m pytest -q -p no:cacheprovider

# Fuzz targets (fuzz/CMakeLists.txt says how they are built). `fuzz` runs
# each for FUZZ_SECONDS and keeps what it finds in build/fuzz/corpus;
# `fuzz-smoke` runs each over its seeds and regression inputs plus FUZZ_RUNS
# mutations with a fixed seed.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 5000
fuzz-build: venv sysdeps-fuzz
	$(CMAKE) -S fuzz -B build/fuzz -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja >/dev/null
	$(CMAKE) --build build/fuzz -j $(JOBS)
	$(PY) fuzz/make_seeds.py build/fuzz/seeds >/dev/null

fuzz-smoke: fuzz-build
	sh fuzz/run.sh build/fuzz smoke $(FUZZ_RUNS)

fuzz: fuzz-build
	sh fuzz/run.sh build/fuzz timed $(FUZZ_SECONDS)

# Rewrites every C++ source in place by .clang-format; installs clang-format
# with apt-get when it is missing. Not part of `make test`.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.hpp')
format:
	@command -v clang-format >/dev/null || sh tools/apt_need.sh clang-format
	@command -v clang-format >/dev/null || { echo "make format: clang-format is not installed" >&2; exit 1; }
	clang-format -i --style=file $(FORMAT_SOURCES)

clean:
	rm -rf build $(VENV)
