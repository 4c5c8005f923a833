# Thin wrapper over CMake presets; the real build lives in CMakeLists.txt.
JOBS ?= $(shell nproc)
ARGS ?=

FUZZ_SECONDS ?= 600

.PHONY: deps configure build run test test-asan bench fuzz fmt fmt-check clean install screenshots bench-render
PREFIX ?= /usr/local
DESTDIR ?=

deps:
	scripts/install-deps

# The presets build with Ninja; a build folder made earlier with another generator is made anew.
fresh = @grep -qs 'CMAKE_GENERATOR:INTERNAL=Ninja' build/$(1)/CMakeCache.txt || rm -rf build/$(1)

configure: deps
	$(call fresh,release)
	cmake --preset release >/dev/null

# Everything: the game, its tools, the tests and the benchmarks.
build: configure
	cmake --build --preset release -j $(JOBS)

# Only what the game needs, so a first start does not wait for the tests to compile.
run: configure
	cmake --build --preset release -j $(JOBS) --target ridgeline
	./build/release/ridgeline $(ARGS)

# The game, its content, desktop entry, icon, metainfo and manual page under PREFIX (inside
# DESTDIR when given, for packaging), the program stripped.
install: configure
	cmake --build --preset release -j $(JOBS) --target ridgeline
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

test: build
	ctest --preset release

test-asan: deps
	$(call fresh,asan)
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: build
	./build/release/ridgeline_bench
	./build/release/physics_bench
	./build/release/drive_bench

# The render benchmarks on two cores (0 and 1) with Mesa's software rasteriser on two threads:
# the frame budget's figures (median, 99th percentile, draw calls, triangles) per quality tier.
bench-render: configure
	cmake --build --preset release -j $(JOBS) --target ridgeline_bench
	LP_NUM_THREADS=2 taskset -c 0,1 ./build/release/ridgeline_bench --benchmark_filter='Render' $(ARGS)

# The README's pictures in docs/screenshots/, from the game itself (no display needed).
screenshots: configure
	cmake --build --preset release -j $(JOBS) --target ridgeline
	scripts/screenshots build/release

# Every fuzz target (clang, libFuzzer, ASan + UBSan, in build/fuzz) for FUZZ_SECONDS each.
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS)

fmt:
	clang-format -i $$(git ls-files '*.h' '*.cc')

fmt-check:
	clang-format --dry-run --Werror $$(git ls-files '*.h' '*.cc')

clean:
	rm -rf build
