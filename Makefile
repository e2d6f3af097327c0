# The README's commands. Each installs missing Debian packages first, so it works from a fresh clone.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: deps fonts build run service test bench clean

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
	$(RELEASE_DIR)/service/ravelwick-service --port 8910 $(SERVICE_DATA)

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELWICK_SANITIZE=ON

test: deps fonts $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	@mkdir -p $(TEST_DIR)/test-home/data $(TEST_DIR)/test-home/config $(TEST_DIR)/test-home/run
	@chmod 700 $(TEST_DIR)/test-home/run
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

$(BENCH_DIR)/build.ninja:
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELWICK_TESTS=OFF -DRAVELWICK_BENCH=ON

bench: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build game/ravelwick
