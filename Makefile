# The README's commands. Each installs missing Debian packages first, so it works from a fresh clone.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps fonts build run service test bench bench-instructions tsan fuzz clean

deps:
	@scripts/install-deps

# The game's font comes from Debian's fonts-dejavu-core; game/content_src/fonts/ is not in git.
fonts: deps
	@mkdir -p game/content_src/fonts
	@cp -u /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf game/content_src/fonts/

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELWICK_TESTS=OFF

build: deps fonts $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ravelwick
	cp $(RELEASE_DIR)/app/ravelwick game/ravelwick

run: build
	@scripts/run-game

# The local online service on the game's default address; its database stays in SERVICE_DATA.
SERVICE_DATA ?= build/service-data
service: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ravelwick-service
	$(RELEASE_DIR)/service/ravelwick-service --port 8910 --levels game/content/levels2 $(SERVICE_DATA)

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELWICK_SANITIZE=ON

test: deps fonts $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	@mkdir -p $(TEST_DIR)/test-home/data $(TEST_DIR)/test-home/config $(TEST_DIR)/test-home/run
	@chmod 700 $(TEST_DIR)/test-home/run
	@# The leak checker's tracer can trip over dynamic TLS that the GL driver's short-lived threads leave
	@# behind at exit; it does not track dynamic TLS blocks.
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

$(BENCH_DIR)/build.ninja:
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELWICK_TESTS=OFF -DRAVELWICK_BENCH=ON

# Instruction counts take minutes under callgrind: bench-instructions runs them, bench leaves them out.
bench: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $$b --benchmark_filter=-Instructions; done

bench-instructions: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/bench_sprites_vs_love --benchmark_filter=Instructions

$(TSAN_DIR)/build.ninja:
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELWICK_TSAN=ON

# The test suite under ThreadSanitizer; only the uninstrumented driver libraries are suppressed.
tsan: deps fonts $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS)
	@mkdir -p $(TSAN_DIR)/test-home/data $(TSAN_DIR)/test-home/config $(TSAN_DIR)/test-home/run
	@chmod 700 $(TSAN_DIR)/test-home/run
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

$(FUZZ_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRAVELWICK_TESTS=OFF -DRAVELWICK_FUZZ=ON

# Each fuzz target runs for FUZZ_SECONDS from its committed seeds; findings land in build/fuzz/findings.
fuzz: deps fonts $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build game/ravelwick
