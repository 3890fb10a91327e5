# The two commands a reader needs: `make run` and `make test`.
# Both install the Debian packages the build needs when they are missing.

PRESET := $(if $(CI),ci,default)
JOBS := $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libsdl2-dev libxmp-dev libpng-dev zlib1g-dev libzip-dev \
            libsdl2-image-dev unzip xvfb x11-apps xdotool libgtest-dev libgmock-dev libbenchmark-dev

.PHONY: build run test deps clean

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	cd build/issue && ../velmorax

# The whole suite, then the same suite built with the address and
# undefined-behaviour sanitizers, which fail on any report.
test: build
	ctest --preset $(PRESET) -j $(JOBS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

clean:
	rm -rf build build-sanitize
