# The one entry point for building and testing. `make test` is what CI runs.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
PREFIX     ?= /usr/local

.PHONY: all deps configure build test test-sanitize clean run run-transfer install bench fuzz format format-check

all: build

deps:
	@./.ci/deps

configure: deps
	@cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(BUILD_SAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTMB_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# Builds the field program alone and starts it here, in the repository's top directory.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tmblt
	@./$(BUILD)/tmblt

# Builds the transfer program alone and starts it here: TMBPRO.DAT and the master sets' files
# are kept in this directory.
run-transfer: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tmbxfer
	@./$(BUILD)/tmbxfer

# The executables and their help files under $(PREFIX)/bin.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The record manager beside SQLite; data files under BENCH_DIR, never in the repository.
BUILD_BENCH ?= build-bench
BENCH_DIR   ?= /tmp/tmb-bench
BENCH_ARGS  ?=
bench: deps
	@./bench/deps
	@cmake -S . -B $(BUILD_BENCH) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTMB_BENCH=ON >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS) --target tmb_bench
	@./$(BUILD_BENCH)/bench/tmb_bench --dir $(BENCH_DIR) $(BENCH_ARGS)

# The fuzz target on damaged files, with clang's libFuzzer and the sanitizers, for a bounded
# time. New inputs collect in FUZZ_WORK; an input that finds a fault lands in fuzz/regressions.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
FUZZ_WORK    ?= /tmp/tmb-fuzz-corpus
fuzz:
	@command -v clang++ >/dev/null || { echo "clang++ is needed; run: sudo apt-get install -y clang" >&2; exit 1; }
	@cmake -S fuzz -B $(BUILD_FUZZ) $(GENERATOR) -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_records
	@mkdir -p $(FUZZ_WORK)
	@./$(BUILD_FUZZ)/fuzz_records $(FUZZ_WORK) fuzz/corpus fuzz/regressions -max_len=16384 \
	  -max_total_time=$(FUZZ_SECONDS) -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) \
	  -artifact_prefix=fuzz/regressions/ -print_final_stats=1

# Every C++ file of the repository in the style of .clang-format: `format` rewrites them,
# `format-check` (run by CI) only tells which differ.
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
format: deps
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) -i
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) --dry-run -Werror

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
