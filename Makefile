# Vennark: make build | test | run | install | uninstall | bench | fuzz | package
SHELL := /bin/bash
JOBS ?= $(shell nproc)
PREFIX ?= /usr
FUZZ_SECONDS ?= 60

.PHONY: all build linux windows windows64 test run run-configure install uninstall bench fuzz package bootstrap clean format

all: build

bootstrap:
	@scripts/bootstrap

build: linux windows windows64

linux:
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

windows:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

windows64:
	@cmake --preset windows64 >/dev/null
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
# package puts them) through sudo unless run as root; make uninstall takes
# exactly that away again.
install: run-configure
	@cmake --build build/run -j $(JOBS) --target vennark
	@scripts/install $(PREFIX)

uninstall:
	@scripts/install --remove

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

# Both libFuzzer targets side by side for FUZZ_SECONDS each (clang, build/fuzz).
fuzz: bootstrap
	@scripts/fuzz $(FUZZ_SECONDS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
