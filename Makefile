# Thin front to CMake. `make test` and `make demo` install what is missing,
# build, then test or demonstrate.
BUILD ?= build
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
CMAKE_FLAGS ?=

.PHONY: all deps build test demo bench package release tidy clean print-jobs

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

DEMO_DIR = $(abspath $(BUILD))/demo

demo: build
	mkdir -p $(DEMO_DIR)
	cd examples && octave-cli --norc --quiet --no-history --no-window-system \
	  --eval "addpath('$(abspath $(BUILD))/octave'); outdir = '$(DEMO_DIR)'; mextoolbox_demo"

package: deps
	scripts/make-package $(BUILD)

# The archive for MATLAB users (docs/release.md): builds and checks the
# plug-ins of every platform, writes build/release/mextoolbox-<version>.zip,
# then unpacks it and checks it again.
release: build
	JOBS=$(JOBS) scripts/make-release $(BUILD)

# clang-tidy's checks (.clang-tidy) over the project's sources; any finding fails.
tidy: deps
	TIDY_JOBS=$(JOBS) scripts/run-clang-tidy

bench: build
	@for b in $$(find $(BUILD)/bench -maxdepth 1 -type f -executable | sort); do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD)

# The build's job count, for scripts that build on their own (.ci/run).
print-jobs:
	@echo $(JOBS)

# Reliability (fuzz/README.md): the whole suite built with AddressSanitizer
# and UBSan (without the cross builds of platforms/, which carry no
# sanitizers and ran in `make test`), and every plug-in's fuzzer for
# FUZZ_SECONDS (default 45) each.
SANITIZE_BUILD ?= build-sanitize

.PHONY: test-sanitize fuzz

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DMEXTOOLBOX_SANITIZE=ON -DMEXTOOLBOX_BENCH=OFF -DMEXTOOLBOX_PLATFORMS=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure

fuzz: deps
	fuzz/run-fuzzers
