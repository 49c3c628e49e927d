# The two commands of the README: `make demo` runs kelo's demo, `make test` builds and tests.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 1

.PHONY: setup demo test build asan bench fuzz clean

setup:
	./scripts/setup

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

asan: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

KELO := ./build/default/cli/kelo

demo: build
	$(KELO) demo --out demo-output

test: build asan
	ctest --preset default -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)

# Each goal is a ratio within one binary, so short runs keep the whole suite to a few minutes.
# Every benchmark runs BENCH_REPETITIONS times and the goals read its fastest repetition, so that
# one noisy moment on a busy machine does not move a ratio.
BENCH_MIN_TIME ?= 0.1
BENCH_REPETITIONS ?= 3
bench: build
	for b in build/default/bench/bench_*; do \
		$$b --benchmark_min_time=$(BENCH_MIN_TIME) --benchmark_repetitions=$(BENCH_REPETITIONS) || exit 1; \
	done

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	FUZZ_JOBS=$(FUZZ_JOBS) ./fuzz/run build/fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
