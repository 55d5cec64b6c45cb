# make run   builds the game and its resources and starts it in a window
# make test  builds everything and runs every test
# make bench builds and runs the benchmarks
# make soak  runs ten simulated hours of random play
PRESET ?= dev
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: all deps build run test bench soak asan fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game and its resources: the tests and benchmarks wait for `make test` and `make bench`.
run: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target glimmerbay resources
	$(BUILD)/glimmerbay --resources $(BUILD)/resources $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Ten simulated hours of the random player on the whole game.
soak: build
	@cd $(BUILD) && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen GLIMMERBAY_STORM_HOURS=10 ./game_e2e_storm_test

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Picture tests and the app loop in an offscreen window draw through Mesa's software OpenGL, which
# keeps allocations past exit; they run with leak detection off, everything else with it on.
PICTURE_TESTS := Render\.|Pictures\.|MaskDegrade|TextPicture|LateDeviceApp\.

# The kill test runs the executable two hundred times to check what a killed process leaves on
# disk; under the sanitizers that takes ten minutes and checks nothing more, so only the plain
# build runs it.
SLOW_PROCESS_TESTS := CountFileKill\.

asan:
	@$(MAKE) build PRESET=asan
	@cd build/asan && ctest --output-on-failure -j $(JOBS) --timeout 600 -E '$(PICTURE_TESTS)|$(SLOW_PROCESS_TESTS)'
	@cd build/asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) --timeout 600 -R '$(PICTURE_TESTS)'

fuzz:
	@scripts/install-deps --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
