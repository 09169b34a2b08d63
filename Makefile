# Front door. `make demo` and `make test` work on a fresh Debian machine as root.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Seconds of `make fuzz` per fuzz target.
FUZZ_SECONDS ?= 180

.PHONY: all deps build fuzz-build test test-asan test-tsan test-systemd fuzz demo bench package format tidy clean \
  windows test-windows

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

# The fuzz targets (fuzz/): clang with libFuzzer, AddressSanitizer and UBSan.
fuzz-build: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DORLU_FUZZ=ON -DORLU_SANITIZE=address,undefined -DORLU_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz --target fuzz_targets -j $(JOBS)

# Every test, then a short run of each fuzz target (fixed seed and run count).
test: build fuzz-build
	ctest --test-dir build --output-on-failure --no-tests=error -j $(JOBS)
	ctest --test-dir build-fuzz --output-on-failure --no-tests=error -j $(JOBS) -L '^fuzz-short$$'

# Each fuzz target for FUZZ_SECONDS; crash inputs land in build-fuzz/fuzz/work/artifacts/.
fuzz: fuzz-build
	@set -e; for target in build-fuzz/fuzz/bin/*; do \
	  name=$$(basename $$target); echo "== $$name: $(FUZZ_SECONDS) s"; \
	  fuzz/run_fuzzer.sh $$target $$name build-fuzz/fuzz/work \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=2048; \
	done

test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_SANITIZE=address,undefined -DORLU_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --test-dir build-asan --output-on-failure --no-tests=error -j $(JOBS)

test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_SANITIZE=thread -DORLU_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)
	JOBS=$(JOBS) scripts/run-tsan-tests.sh build-tsan

# Windows: the cross build with MinGW-w64 (build-windows/bin: the programs, the
# bridge DLL and the tests as .exe) and its tests under Wine (docs/windows.md).
# The libraries Windows lacks are built once into a shared cache
# (scripts/cross-libraries.sh).
windows: deps
	cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-windows -j $(JOBS)

test-windows: windows
	scripts/run-wine-tests.sh build-windows -j $(JOBS)

demo: build
	scripts/demo.sh build

bench: build
	scripts/run-bench.sh build

# Debian packages (orlussd, orlussd-emulator) in build/packages.
package: build
	cd build && cpack -G DEB

# The installed package under a real systemd, booted in a Debian 12 tree of its
# own (kept in build/systemd-test); needs root and the network. Not part of
# `make test`.
test-systemd: package
	cmake/packaging/systemd_test.sh build

# clang-tidy (.clang-tidy's checks) on the C++ files changed since this branch
# left main, or in the last commit on main; TIDY_BASE=<commit> to choose.
tidy: build
	JOBS=$(JOBS) scripts/clang-tidy-changed.sh build $(TIDY_BASE)

format:
	find . -path ./build\* -prune -o \( -name '*.cc' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-fuzz build-windows
