# The two commands a reader needs: `make run` and `make test`.
# Each target installs the Debian packages it needs when they are missing, and
# only those: `make run` the reader's, `make build` the tests' as well, and
# `make web`, `make windows`, `make package` and `make test` their own tools.

PRESET := $(if $(CI),ci,default)
# The issue every build carries: the sample's by default, another one with
# `make run MANIFEST=path/manifest.txt`, which the build checks under the
# general rules unless RULES=issue asks for the sample's.
MANIFEST ?= issue/manifest.txt
RULES ?=
ISSUE := -DVELMORAX_MANIFEST=$(abspath $(MANIFEST)) -DVELMORAX_ISSUE_RULES=$(RULES)
JOBS := $(shell nproc 2>/dev/null || echo 2)
# The native build: `make run` builds the reader there, `make build` all of it.
BUILD_DIR := build
# The reader, its window's module and the issue (make run).
READER_PACKAGES := cmake make g++ pkg-config libsdl2-dev libxmp-dev libpng-dev zlib1g-dev libzip-dev
# The tests and the benchmarks (make build): their libraries, fontTools for
# the issue's website they check, and what the tests in a real window and of
# the Windows zip run.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libsdl2-image-dev python3-fonttools \
                 unzip xvfb x11-apps x11-utils xdotool openbox
# The layout check and the fuzz targets (make test, make fuzz).
CHECK_PACKAGES := git clang-format clang libclang-rt-14-dev
# The browser edition (make web): emscripten with its node, brotli for the
# published folder's compressed copies.
WEB_PACKAGES := emscripten nodejs brotli
# The browser tests (make test): Chromium, and npm for their pinned tools.
BROWSER_PACKAGES := chromium
# The Windows reader (make windows): mingw-w64 to build it, icoutils for its
# icon (icotool makes it, wrestool reads it back in the tests), wine to test it.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
                    icoutils wine wine64
# The Debian package (make package) and its checks.
DEBIAN_PACKAGES := dpkg-dev fakeroot lintian
WINDOWS_DIR := build-windows
# The native build the cross builds take the font table, the issue, its
# directory source, the banner and the icon from.
HOST_BUILD ?= $(abspath $(BUILD_DIR))
WINDOWS_TESTS_DIR := build-windows-tests

# The fuzz targets (libFuzzer, clang only), on seeds made from the sample
# issue; what a run finds lands in build-fuzz/fuzz-findings. `make fuzz` runs
# each for FUZZ_SECONDS. The short run inside `make test` gives each its number
# of runs from seed 1, about ten seconds on a CI machine, so that every machine
# runs the same inputs however fast it is; a target that has not made them
# after FUZZ_GUARD seconds fails.
FUZZ_SECONDS ?= 60
FUZZ_GUARD := 120
FUZZ_RUNS := pcx_fuzz=2900 layout_fuzz=350 module_fuzz=66000 settings_fuzz=2500 script_fuzz=58000 \
             search_fuzz=3300
FUZZ_TARGETS := $(foreach t,$(FUZZ_RUNS),$(firstword $(subst =, ,$(t))))
FUZZ_DIR := build-fuzz

# The browser build: the web libraries from Debian's sources, cached per
# compiler and recipe under LIBS_CACHE, and build-web/ made from them.
WEB_DIR := build-web
# Where tools/deps/debian_libs.sh keeps the libraries it builds for the
# browser and Windows readers, each set under a key of its versions and recipe.
LIBS_CACHE ?= $(HOME)/.cache/velmorax

.PHONY: reader build run test deps reader-deps build-deps check-deps web-deps browser-deps clean fuzz fuzz-build \
        fuzz-smoke format-check web windows windows-deps windows-suites package package-deps

# Installs those of the Debian packages $(1) that are missing.
define install-missing
@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
if [ -n "$$missing" ]; then \
  echo "Installing:$$missing"; \
  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
fi
endef

reader-deps:
	$(call install-missing,$(READER_PACKAGES))
build-deps: reader-deps
	$(call install-missing,$(TEST_PACKAGES))
check-deps:
	$(call install-missing,$(CHECK_PACKAGES))
web-deps:
	$(call install-missing,$(WEB_PACKAGES))
windows-deps:
	$(call install-missing,$(WINDOWS_PACKAGES))
package-deps:
	$(call install-missing,$(DEBIAN_PACKAGES))
# Everything `make test` installs.
deps: build-deps check-deps web-deps browser-deps windows-deps package-deps

# The browser tests' own tools, pinned by tests/browser/package-lock.json.
browser-deps: web-deps
	$(call install-missing,$(BROWSER_PACKAGES))
	@# Debian's nodejs comes without npm; a node that brings its own needs none.
	@if ! command -v npm >/dev/null; then \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq npm; \
	fi
	@if [ ! -d tests/browser/node_modules/puppeteer-core ] || \
	    [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then \
	  npm ci --prefix tests/browser --no-audit --no-fund; \
	fi

# The reader, its window's module and the issue, in $(BUILD_DIR). A folder
# that `make build` configured keeps its tests, so that a `make run` after it
# leaves ctest a whole suite; a new one is configured without them, which
# needs only the reader's packages.
reader: reader-deps
	tests=$$(grep -qsx 'VELMORAX_TESTS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt || echo -DVELMORAX_TESTS=OFF); \
	cmake --preset $(PRESET) -B $(BUILD_DIR) $(ISSUE) $$tests >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velmorax_reader

# All of the native build: the reader, the editor's tools, the tests and the
# benchmarks. The tests that hold the other builds against it find them in
# the folders their targets build.
build: build-deps
	cmake --preset $(PRESET) -B $(BUILD_DIR) $(ISSUE) -DVELMORAX_TESTS=ON \
	  -DVELMORAX_WEB_BUILD=$(abspath $(WEB_DIR)) -DVELMORAX_WINDOWS_BUILD=$(abspath $(WINDOWS_DIR)) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The Windows reader, cross-built with the libraries made from Debian's
# sources (cached in LIBS_CACHE), and its zip; the native build
# supplies the font table, the issue and its directory source.
WINDOWS_CONFIGURE = cmake -S . --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORAX_HOST_BUILD=$(HOST_BUILD) $(if $(CI),-DVELMORAX_WERROR=ON)
windows: reader windows-deps
	@libs=$$(JOBS=$(JOBS) tools/deps/debian_libs.sh windows $(LIBS_CACHE)) && \
	$(WINDOWS_CONFIGURE) -B $(WINDOWS_DIR) -DVELMORAX_TESTS=OFF -DVELMORAX_WINDOWS_LIBS="$$libs" >/dev/null
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	cd $(WINDOWS_DIR) && cpack -G ZIP >/dev/null
	@echo "windows: $(WINDOWS_DIR)/velmorax-windows.zip"

# The unit suites that hold on every system, built for Windows and run
# under wine.
windows-suites: reader windows-deps
	@libs=$$(JOBS=$(JOBS) tools/deps/debian_libs.sh windows $(LIBS_CACHE)) && \
	tests=$$(JOBS=$(JOBS) tools/deps/debian_libs.sh windows-tests $(LIBS_CACHE)) && \
	$(WINDOWS_CONFIGURE) -B $(WINDOWS_TESTS_DIR) -DVELMORAX_TESTS=ON -DVELMORAX_WINDOWS_LIBS="$$libs" \
	  -DVELMORAX_WINDOWS_TEST_LIBS="$$tests" >/dev/null
	cmake --build $(WINDOWS_TESTS_DIR) -j $(JOBS)
	ctest --test-dir $(WINDOWS_TESTS_DIR) -j $(JOBS) --output-on-failure

# The Debian package of the reader, checked by lintian.
package: reader package-deps
	cd $(BUILD_DIR) && cpack -G DEB >/dev/null
	lintian --fail-on error,warning $(BUILD_DIR)/velmorax_*.deb
	@echo "package: $$(ls $(BUILD_DIR)/velmorax_*.deb)"

run: reader
	cd $(BUILD_DIR)/issue && ../velmorax

# The layout of the sources, the whole suite (the browser build, the Windows
# reader under wine and the Debian package within it), the unit suites built
# for Windows under wine, then the same suite built with the address and
# undefined-behaviour sanitizers, which fail on any report, the sound's tests
# under the thread sanitizer (the mix runs on the device's thread), then a
# short run of every fuzz target.
test: build web browser-deps windows package check-deps
	$(MAKE) --no-print-directory format-check
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory windows-suites
	cmake --preset sanitize $(ISSUE) >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	cmake --preset tsan $(ISSUE) >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke

# Every C++ source and header as .clang-format lays it out. The issue's
# attachments are content of the magazine and stay as their authors wrote them.
format-check: check-deps
	@files=$$(git ls-files '*.cpp' '*.h' ':!:issue/attachments/'); \
	if ! clang-format --dry-run --Werror $$files >/dev/null 2>&1; then \
	  for f in $$files; do \
	    clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || \
	      echo "format: $$f differs from .clang-format (clang-format -i $$f lays it out)"; \
	  done; \
	  clang-format --dry-run --Werror $$files 2>&1 | head -n 20; \
	  exit 1; \
	fi; \
	echo "format: $$(echo $$files | wc -w) files as .clang-format lays them out"

# The page and its reader in $(WEB_DIR)/: index.html, velmorax.js, .wasm
# and .data (the issue and its tunes), and velmorax-node.js for the tests;
# $(WEB_DIR)/publish/ holds only what a host needs, the page and its three
# files with their .gz and .br copies. The issue and the generated sources
# come from the native build.
web: reader web-deps
	@export NODE_PATH=/usr/share/nodejs; \
	libs=$$(JOBS=$(JOBS) tools/deps/debian_libs.sh web $(LIBS_CACHE)) || exit 1; \
	PKG_CONFIG_LIBDIR=$$libs/lib/pkgconfig emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORAX_TESTS=OFF -DVELMORAX_HOST_BUILD=$(HOST_BUILD) -DCMAKE_FIND_ROOT_PATH=$$libs >/dev/null && \
	cmake --build $(WEB_DIR) -j $(JOBS)
	@echo "web: $(WEB_DIR)/publish/ is the page for a host"

# A clang build folder of its own with the fuzz targets and their seeds.
fuzz-build: build-deps check-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORAX_FUZZ=ON $(ISSUE) \
	  $(if $(CI),-DVELMORAX_WERROR=ON) >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS) fuzz_seeds

fuzz: fuzz-build
	@tests/fuzz/run_targets.sh explore $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Inside `make test`: each target's runs from a fixed seed, its new inputs
# thrown away, so the seed corpora stay as the issue made them.
fuzz-smoke:
	@if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' | \
	    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then \
	  echo "fuzz: skipped, clang++ with libFuzzer is not installed (packages clang and libclang-rt-14-dev)"; \
	  echo "fuzz: 0 passed, 0 failed, $(words $(FUZZ_TARGETS)) skipped"; \
	else \
	  $(MAKE) --no-print-directory fuzz-build && \
	  tests/fuzz/run_targets.sh smoke $(FUZZ_DIR) $(FUZZ_GUARD) $(FUZZ_RUNS); \
	fi

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-tsan $(FUZZ_DIR) $(WEB_DIR) $(WINDOWS_DIR) $(WINDOWS_TESTS_DIR)
