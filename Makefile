# SPDX-License-Identifier: GPL-3.0-or-later
# One short entry point over CMake. Each target does what the ones before it need, so
# `make run` and `make test` each work alone on a fresh Debian 12 machine.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# Ninja when it is there; looked up when a recipe runs, after `deps` may have installed it.
GENERATOR = $$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# ccache when it is there: worktrees and rebuilds share compiled objects.
LAUNCHER = $$(command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")

.PHONY: deps configure build test run run-service bench sanitize fuzz format format-check clean

deps:
	@scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# What `make run` needs: the program with its artwork and guide, the simulator, the screenshot tool.
RUN_TARGETS = ventaro ventaro_logo ventaro_guide ventaro_artwork ventaro-board-sim ventaro-screenshot

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	scripts/run-simulated.sh $(BUILD)

run-service: configure
	cmake --build $(BUILD) -j $(JOBS) --target ventaro-service ventaro-board-sim
	scripts/run-service.sh $(BUILD)

bench: build
	scripts/run-benchmarks.sh $(BUILD)

sanitize: deps
	@[ -f $(SAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(SAN_BUILD) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DVENTARO_SANITIZE=ON -DVENTARO_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	scripts/lib/page-tools.sh
	cd web/page && npx --offline --no-install prettier --write --log-level warn .

format-check:
	@BUILD=$(BUILD) scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

fuzz: deps
	scripts/run-fuzzers.sh $(FUZZ_SECONDS)
