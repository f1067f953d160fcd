# Vennark: make build | test | run | install | uninstall | bench | fuzz | deb | package
SHELL := /bin/bash
JOBS ?= $(shell nproc)
PREFIX ?= /usr
FUZZ_SECONDS ?= 60

.PHONY: all build linux windows windows64 test run run-configure install uninstall bench fuzz deb package bootstrap clean format

# A build folder that another user made (root, through su or sudo) cannot be
# written by this one, nor this one's by root without leaving files its owner
# cannot replace: refuse in one line that says what to do. make clean,
# uninstall and format write nothing there.
ifneq ($(filter-out clean uninstall format,$(or $(MAKECMDGOALS),all)),)
foreign_build := $(shell find build -maxdepth 1 ! -uid "$$(id -u)" -printf '%p belongs to %u' -quit 2>/dev/null)
ifneq ($(foreign_build),)
$(error $(foreign_build), not to you ($(shell id -un)): run make as $(lastword $(foreign_build)), or remove build/ as $(lastword $(foreign_build)) (make clean) and run make again)
endif
endif

# Everything where the packages of scripts/bootstrap are there; else only the
# program, in build/run, as make run builds it, and the command for the rest.
all:
	@if scripts/bootstrap --check test 2>/dev/null; then \
	  $(MAKE) --no-print-directory build; \
	elif scripts/bootstrap --check run 2>/dev/null; then \
	  cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DVENNARK_TESTS=OFF -DVENNARK_BENCH=OFF >/dev/null && \
	    cmake --build build/run -j $(JOBS) --target vennark && \
	    echo "make: built the program, build/run/bin/vennark; the other builds, the tests and the benchmarks need the packages that scripts/bootstrap installs (then make build)"; \
	else \
	  echo "make: the packages for building are missing: make run installs those of the program (or, as root, scripts/bootstrap run); scripts/bootstrap installs those of every build and test" >&2; \
	  exit 1; \
	fi

bootstrap:
	@scripts/bootstrap

build: linux windows windows64

# A preset whose packages are missing fails to configure: say what installs them.
configure = cmake --preset $(1) >/dev/null || { echo "make: the $(1) build cannot be configured (above); scripts/bootstrap installs every package it needs" >&2; exit 1; }

linux:
	@$(call configure,linux)
	@cmake --build --preset linux -j $(JOBS)

windows:
	@$(call configure,windows)
	@cmake --build --preset windows -j $(JOBS)

windows64:
	@$(call configure,windows64)
	@cmake --build --preset windows64 -j $(JOBS)

test: bootstrap
	@scripts/test $(ARGS)

# Only what running needs: the run set of packages, and only the program (in
# build/run, without the tests and benchmarks); with no display, only the
# renderer for the preview.
run: run-configure
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then target=vennark; else target=vennark-render; fi; \
	  cmake --build build/run -j $(JOBS) --target $$target
	@scripts/run

# The run set of packages and build/run, configured without tests and benchmarks.
run-configure:
	@scripts/bootstrap run
	@cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DVENNARK_TESTS=OFF -DVENNARK_BENCH=OFF >/dev/null

# The program, its XScreenSaver files, manual page, menu entry and icons, built
# from the run set alone and installed under PREFIX (/usr, where the Debian
# package puts them) as root (through sudo, or su where there is no sudo);
# make uninstall takes exactly that away again, from the record that
# scripts/install keeps under PREFIX.
install: run-configure
	@cmake --build build/run -j $(JOBS) --target vennark
	@scripts/install $(PREFIX)

uninstall:
	@scripts/install --remove $(PREFIX)

# Only the Debian package of the Linux program, from the run set of packages
# and the packaging tools (not the Windows builds nor the tests'), made in
# build/run: build/package/vennark_VERSION_ARCH.deb.
deb:
	@scripts/bootstrap deb
	@cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DVENNARK_TESTS=OFF -DVENNARK_BENCH=OFF >/dev/null
	@cd build/run && cpack -B $(CURDIR)/build/package

# The Debian package of the Linux program, build/package/vennark_VERSION_ARCH.deb,
# and the zip for Windows users, build/package/vennark-VERSION-windows.zip.
package: bootstrap linux windows windows64
	@cd build/linux && cpack -B $(CURDIR)/build/package
	@scripts/windows-zip

# The benchmarks, then the Linux program itself on a private Xvfb beside the
# headless frame and B from this same run of vennark-bench, then beside other
# screen savers.
bench: bootstrap linux
	@build/linux/bin/vennark-bench --benchmark_out=build/linux/bench.json --benchmark_out_format=json
	@bench/real_program.sh build/linux/bench.json
	@bench/peer_savers.sh

# Both libFuzzer targets side by side for FUZZ_SECONDS each (clang, build/fuzz,
# built with JOBS jobs).
fuzz: bootstrap
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_SECONDS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
