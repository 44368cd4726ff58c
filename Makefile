# Thin wrapper around CMake: `make run` and `make test` are the two entry points.
BUILD     := build
TEST_DIR  := build/asan
UNIT_DIR  := build/unit
BENCH_DIR := build/bench
STRICT_DIR := build/release-werror
FUZZ_DIR  := build/fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# The sanitizer test build, which `make test` and `make goldens` share.
CONFIGURE_TEST = cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	-DTOLVENAR_TESTS=ON -DTOLVENAR_SANITIZE=ON -DTOLVENAR_WERROR=ON

.PHONY: all run test unit goldens bench fuzz format install clean deps-run deps-unit deps-test \
	deps-bench deps-fuzz package dist uninstall

all: $(BUILD)/tolvenar

deps-run:
	@bash scripts/ensure-deps.sh run
deps-unit:
	@bash scripts/ensure-deps.sh unit
deps-test:
	@bash scripts/ensure-deps.sh test
deps-bench:
	@bash scripts/ensure-deps.sh bench
deps-fuzz:
	@bash scripts/ensure-deps.sh fuzz

$(BUILD)/tolvenar: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tolvenar tolvenar-data demo

# Build in release mode and start the program in a demo directory with the sample data.
run: $(BUILD)/tolvenar
	cd $(BUILD)/demo && ../tolvenar

# Sanitizer build with warnings as errors; the release program, data tool and benchmark also
# built with warnings as errors; unit, end-to-end and source checks (format, layering,
# shellcheck) by ctest. One part's tests alone: cd build/asan && ctest -R '^calendar\.'
# (parts: platform, terminal, calendar, data, screen, shell, tools, e2e, check).
test: deps-test
	@[ -f $(TEST_DIR)/CMakeCache.txt ] || $(CONFIGURE_TEST)
	cmake --build $(TEST_DIR) -j $(JOBS) --target all demo
	@[ -f $(STRICT_DIR)/CMakeCache.txt ] || cmake -S . -B $(STRICT_DIR) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Release -DTOLVENAR_BENCH=ON -DTOLVENAR_WERROR=ON
	cmake --build $(STRICT_DIR) -j $(JOBS) --target tolvenar tolvenar-data tolvenar_bench
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The day screen's golden screens (src/screen/testdata) written anew from what it now draws,
# after a change to the drawing that is meant: look at them with git diff before a commit.
goldens: deps-test
	@[ -f $(TEST_DIR)/CMakeCache.txt ] || $(CONFIGURE_TEST)
	cmake --build $(TEST_DIR) -j $(JOBS) --target tolvenar-screen-tests
	TOLVENAR_UPDATE_GOLDENS=1 $(TEST_DIR)/tolvenar-screen-tests \
	  --gtest_filter='DayScreenTest.MatchesGoldenScreens'
	-git diff --stat -- src/screen/testdata

# The unit tests alone, in a sanitizer build of their own: they need the compiler and GoogleTest,
# none of the end-to-end tests' tools (tmux, faketime), clang-format, shellcheck or Python.
unit: deps-unit
	@[ -f $(UNIT_DIR)/CMakeCache.txt ] || cmake -S . -B $(UNIT_DIR) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Debug -DTOLVENAR_TESTS=ON -DTOLVENAR_UNIT_ONLY=ON \
	  -DTOLVENAR_SANITIZE=ON -DTOLVENAR_WERROR=ON
	cmake --build $(UNIT_DIR) -j $(JOBS)
	cd $(UNIT_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps-bench
	@[ -f $(BENCH_DIR)/CMakeCache.txt ] || cmake -S . -B $(BENCH_DIR) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Release -DTOLVENAR_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target tolvenar_bench tolvenar tolvenar-data tolvenar_bare_curses demo
	TOLVENAR_DEMO=$(CURDIR)/$(BENCH_DIR)/demo $(BENCH_DIR)/tolvenar_bench
	python3 bench/pty_bench.py $(BENCH_DIR)/tolvenar $(BENCH_DIR)/demo $(BENCH_DIR)/tolvenar_bare_curses
	python3 bench/today_bench.py $(BENCH_DIR)/tolvenar-data $(BENCH_DIR)/demo
	python3 bench/read_bench.py $(BENCH_DIR)/tolvenar-data $(BENCH_DIR)/demo

# The Debian package, from `make dist`'s tarball as its upstream tarball, built by
# dpkg-buildpackage from debian/: build/package/tolvenar_VERSION-N_ARCH.deb beside the source
# package. Only the files git tracks go in (every file of a tree without git).
PACKAGE_DIR := build/package
package:
	@bash scripts/ensure-deps.sh package
	bash scripts/build-package.sh $(PACKAGE_DIR) $(JOBS)

# The source tarball: build/tolvenar-VERSION.tar.gz.
dist:
	bash scripts/dist.sh $(BUILD)

# The whole tree with clang, coverage and sanitizers; then each libFuzzer harness for FUZZ_SECONDS.
fuzz: deps-fuzz
	@[ -f $(FUZZ_DIR)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVENAR_FUZZ=ON -DTOLVENAR_TESTS=ON -DTOLVENAR_WERROR=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Built for the prefix it is installed under: the programs and the installed man pages name the
# sample data there.
INSTALL_DIR := build/install
PREFIX ?= /usr/local
install: deps-run
	cmake -S . -B $(INSTALL_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=$(abspath $(PREFIX))
	cmake --build $(INSTALL_DIR) -j $(JOBS)
	cmake --install $(INSTALL_DIR)

# Removes what the last `make install` installed, as its manifest lists it.
uninstall:
	bash scripts/uninstall.sh $(INSTALL_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
