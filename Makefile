# Vennark: make build | test | run | bench
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: all build linux windows test run bench bootstrap clean format

all: build

bootstrap:
	@scripts/bootstrap

build: linux windows

linux:
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS)

windows:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

test: bootstrap
	@scripts/test

run: bootstrap linux
	@scripts/run

bench: linux
	@build/linux/bin/vennark-bench

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
