# The two set-up commands: `make run` and `make test`. Both install missing
# Debian packages first through scripts/bootstrap.sh: `make run` only what
# building and running need, the other targets what tests, benchmarks and
# fuzzing need too (scripts/bootstrap.sh --list run|test shows each set).
JOBS ?= $(shell nproc)
BUILD ?= build
BUILD_TYPE ?= Release
# Extra CMake options for the build folder, e.g. -DGLOWMERE_WERROR=ON (CI).
CMAKE_ARGS ?=

.PHONY: all bootstrap bootstrap-run build build-program run test bench fuzz asan tsan clean \
	format format-check

all: build

bootstrap:
	@bash scripts/bootstrap.sh test

bootstrap-run:
	@bash scripts/bootstrap.sh run

# The program alone: a build folder made here leaves the tests out, so it
# configures without the test libraries; one made by `make build` keeps them.
build-program: bootstrap-run
	@test -f $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGLOWMERE_TESTS=OFF $(CMAKE_ARGS)
	$(if $(CMAKE_ARGS),cmake -S . -B $(BUILD) $(CMAKE_ARGS))
	cmake --build $(BUILD) -j $(JOBS) --target glowmere

# Everything: the program, the tests and the fuzz seed replays.
build: bootstrap
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) \
	  -DGLOWMERE_TESTS=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build-program
	./$(BUILD)/glowmere $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: bootstrap
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGLOWMERE_BENCH=ON -DGLOWMERE_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do echo "== $$b"; $$b; done

# Every fuzz target runs FUZZ_SECONDS under ASan/UBSan, FUZZ_JOBS of them side
# by side, seeded with the golden files; the default is a short smoke run.
# Ten minutes on four cores: make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=4
FUZZ_SECONDS ?= 15
FUZZ_JOBS ?= 2
fuzz: bootstrap
	CXX=clang++-16 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOWMERE_FUZZ=ON -DGLOWMERE_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

asan: bootstrap
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLOWMERE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

tsan: bootstrap
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DGLOWMERE_TSAN=ON
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)

# The C++ files of src/, tests/, bench/, fuzz/ and tools/ as .clang-format says.
format-check:
	@bash scripts/check_format.sh

format:
	@bash scripts/check_format.sh --fix

# docs/commands.md and docs/records.md written anew from the program's tables (commit them with the change).
.PHONY: docs
docs: build-program
	cmake --build $(BUILD) -j $(JOBS) --target docs

clean:
	rm -rf build build-bench build-fuzz build-asan build-tsan
