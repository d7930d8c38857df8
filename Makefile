# Two entry points: `make demo` and `make test`. Each sets up everything it
# needs from nothing: system packages (apt-get, where absent), a virtual
# environment with the build and test tools, and the module built from source.

PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
JOBS ?= $(shell nproc)
CMAKE := $(VENV)/bin/cmake
SYS_PACKAGES := g++ make pkg-config libyaml-dev libgtest-dev libbenchmark-dev python3-venv clang libclang-rt-14-dev

.PHONY: demo test sysdeps venv install pytest cpp-test cpp-test-asan bench clean

demo: install
	$(PY) examples/quickstart.py

test: install
	$(PY) -m pytest -q
	$(MAKE) --no-print-directory cpp-test
	$(MAKE) --no-print-directory cpp-test-asan

sysdeps:
	@missing=""; for p in $(SYS_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing system packages:$$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(VENV)/.stamp: requirements-dev.txt
	$(MAKE) --no-print-directory sysdeps
	$(PYTHON) -m venv $(VENV)
	$(PY) -m pip install -q --upgrade pip
	$(PY) -m pip install -q -r requirements-dev.txt
	touch $@

venv: $(VENV)/.stamp

install: venv
	$(PY) -m pip install -q --no-build-isolation .

cpp-test: venv
	$(CMAKE) -S . -B build/cpp -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DTARVEX_BUILD_MODULE=OFF -DTARVEX_BUILD_TESTS=ON >/dev/null
	$(CMAKE) --build build/cpp -j $(JOBS)
	$(VENV)/bin/ctest --test-dir build/cpp --output-on-failure -j $(JOBS)

# The same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
cpp-test-asan: venv
	$(CMAKE) -S . -B build/asan -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DTARVEX_BUILD_MODULE=OFF -DTARVEX_BUILD_TESTS=ON -DTARVEX_SANITIZE=ON >/dev/null
	$(CMAKE) --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(VENV)/bin/ctest --test-dir build/asan --output-on-failure -j $(JOBS)

clean:
	rm -rf build $(VENV)
