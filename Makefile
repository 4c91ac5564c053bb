# Lumidex: `make run` builds what the demo needs and runs it, `make gui` opens the window on
# demo backups, `make test` builds the rest and runs every test. `make package` builds the Debian
# package into $(BUILD_DIR)/package/; `make package-check` installs it for real (as root), runs
# the demo and the window from the installed programs, and removes it again.
# `make test SANITIZE=1` does the same with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own build folder; `make test TSAN=1` builds with ThreadSanitizer into build-tsan/ and runs
# the thread tests there. `make fuzz` fuzzes every parser of a backup for FUZZ_SECONDS per target
# (scripts/fuzz). Every target first installs the Debian packages that are missing.

SANITIZE ?= 0
TSAN ?= 0
JOBS ?= 2
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

ifeq ($(TSAN),1)
BUILD_DIR ?= build-tsan
BUILD_TYPE ?= Debug
CMAKE_EXTRA := -DLUMIDEX_TSAN=ON -DLUMIDEX_BUILD_BENCH=OFF
else ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
BUILD_TYPE ?= Debug
CMAKE_EXTRA := -DLUMIDEX_SANITIZE=ON -DLUMIDEX_BUILD_BENCH=OFF
else
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_EXTRA :=
endif

.PHONY: all deps configure build build-demo run gui test bench fuzz format package package-check clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_EXTRA) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

# Only the programs, their helpers and data, and mkbackup: no tests, no benchmarks.
build-demo: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS) --target lumidex_demo

run: build-demo
	@./scripts/run-demo $(BUILD_DIR)

# The window, with the demo backups in its backup root: its data folder is $(BUILD_DIR)/demo/gui.
GUI_DATA := $(CURDIR)/$(BUILD_DIR)/demo/gui
gui: build-demo
	@rm -rf "$(GUI_DATA)"
	@$(BUILD_DIR)/bin/mkbackup --demo "$(GUI_DATA)/Apple Computer/MobileSync/Backup"
	@echo "Demo backups written to $(GUI_DATA)/Apple Computer/MobileSync/Backup"
	@XDG_DATA_HOME="$(GUI_DATA)" $(BUILD_DIR)/bin/lumidex

ifeq ($(TSAN),1)
# The preview pane starts its video player through QProcess with a child modifier: a fork of the
# threaded window whose child only clears one descriptor's close-on-exec flag and runs exec.
# ThreadSanitizer ends such a child as if it had started a thread; ours starts none.
test: build
	@cd $(BUILD_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/cmake/tsan.supp die_after_fork=0" ctest --output-on-failure -j$(JOBS) -L threads
else
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)
endif

bench: build
	@./scripts/run-bench $(BUILD_DIR)

package: build
	@rm -f $(BUILD_DIR)/package/*.deb
	@cd $(BUILD_DIR) && cpack -G DEB >/dev/null
	@echo "Package: $$(ls $(BUILD_DIR)/package/*.deb)"

package-check: package
	@tests/package/check-package installed $$(ls $(BUILD_DIR)/package/*.deb) $(BUILD_DIR)

fuzz:
	@./scripts/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-sanitize build-tsan build-fuzz
