# The README's entry points. `make test` and `make run` install what they need first.
BUILD_TEST := build/asan
BUILD_REL  := build/release
BUILD_BENCH := build/bench
BUILD_RELTEST := build/release-tests
JOBS       ?= $(shell nproc)
EXAMPLE    ?= examples/pocket.nc

.PHONY: deps build test test-release run deb format format-check clean fuzz bench bench-deps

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

# The same tests on the optimised build users run: the compiler's optimiser must not change a
# result either.
$(BUILD_RELTEST)/build.ninja:
	cmake -S . -B $(BUILD_RELTEST) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_WERROR=ON

test-release: deps $(BUILD_RELTEST)/build.ninja
	cmake --build $(BUILD_RELTEST) -j $(JOBS)
	ctest --test-dir $(BUILD_RELTEST) --output-on-failure -j $(JOBS)

# Benchmarks and the comparison with the peer: never part of `make test`.
bench-deps:
	@bench/install-deps

$(BUILD_BENCH)/build.ninja:
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF -DTARVELO_BENCH=ON

bench: deps bench-deps $(BUILD_BENCH)/build.ninja
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/bench/tarvelo_bench --benchmark_min_time=0.2
	$(BUILD_BENCH)/bench/tarvelo_editor_bench --benchmark_min_time=0.2
	tests/ui/with-virtual-display $(BUILD_BENCH)/bench/tarvelo_window_bench
	$(BUILD_BENCH)/bench/tarvelo_view_bench
	bench/run_whole --build $(BUILD_BENCH)
	bench/compare_peer --build $(BUILD_BENCH) --results bench/RESULTS.md

# The application on the example; without a display, the headless simulator on the same files.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD_REL)/src/ui/tarvelo --situation examples/Base.dat $(EXAMPLE); \
	else \
	  echo "No display available: running tarvelo-sim on the same example instead."; \
	  $(BUILD_REL)/tarvelo-sim --holder --situation examples/Base.dat --stl build/example.stl --report build/example.json $(EXAMPLE) || [ $$? -eq 1 ]; \
	  echo "Machined stock: build/example.stl, report: build/example.json"; \
	fi

# A Debian package of the programs and their desktop integration, in build/release.
deb: build
	cd $(BUILD_REL) && cpack -G DEB

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build

# libFuzzer targets (clang): `make fuzz` builds them, `make fuzz FUZZ_SECONDS=600` also runs
# each one that long, one at a time. Never part of `make test`.
BUILD_FUZZ   := build/fuzz
FUZZ_SECONDS ?= 0

$(BUILD_FUZZ)/build.ninja:
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTARVELO_FUZZ=ON -DTARVELO_TESTS=OFF -DTARVELO_WERROR=ON

fuzz:
	@scripts/install-fuzz-deps
	$(MAKE) $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@if [ "$(FUZZ_SECONDS)" -gt 0 ]; then scripts/run-fuzzers $(BUILD_FUZZ) $(FUZZ_SECONDS); fi
