# The two commands that matter: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := run
.PHONY: run test build dev bench deps clean

deps:
	@scripts/install-deps

build:
	@scripts/build

run: deps
	@scripts/build
	@scripts/run-app

test: deps
	@scripts/build
	@scripts/test-all

dev: deps
	@scripts/dev

bench: deps
	@scripts/build
	@bench/run

clean:
	rm -rf build web/dist
