# The README's entry points. `make test` and `make run` install what they need first.
BUILD_TEST := build/asan
BUILD_REL  := build/release
BUILD_BENCH := build/bench
JOBS       ?= $(shell nproc)
EXAMPLE    ?= examples/pocket.nc

.PHONY: deps build test run format format-check clean bench bench-deps

deps:
	@scripts/install-deps

$(BUILD_REL)/build.ninja:
	cmake -S . -B $(BUILD_REL) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF

$(BUILD_TEST)/build.ninja:
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVELO_SANITIZE=ON -DTARVELO_WERROR=ON

build: deps $(BUILD_REL)/build.ninja
	cmake --build $(BUILD_REL) -j $(JOBS)

test: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

# Benchmarks and the comparison with the peer: never part of `make test`.
bench-deps:
	@bench/install-deps

$(BUILD_BENCH)/build.ninja:
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF -DTARVELO_BENCH=ON

bench: deps bench-deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/bench/tarvelo_bench --benchmark_min_time=0.2
	bench/run_whole --build $(BUILD_BENCH)
	bench/compare_peer --build $(BUILD_BENCH) --results bench/RESULTS.md

run: build
	$(BUILD_REL)/tarvelo-sim $(EXAMPLE)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
