# Thin wrappers over CMake and CTest.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test

.PHONY: all deps demo test build-release build-test clean

all: build-release

deps:
	@bash scripts/install-deps.sh

build-release: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCOGFORGE_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j$(JOBS)

build-test: deps
	@cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(TEST) -j$(JOBS)

demo: build-release
	@bash scripts/demo.sh $(RELEASE)

test: build-test
	@cd $(TEST) && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf build

# Benchmarks: release build, workloads, whole-process timings, micro-benchmarks,
# simulated upload; writes docs/performance.md and its plot. Takes a few minutes.
.PHONY: bench
bench: deps
	@bash bench/run-bench.sh build/bench
