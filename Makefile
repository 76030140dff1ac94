# The two commands that matter: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := run
.PHONY: run test build dev bench deps clean install package deb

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

# Installs under PREFIX (default ~/.local): make install PREFIX=/opt/quibra
install: deps
	@scripts/build
	@scripts/install $(if $(PREFIX),--prefix "$(PREFIX)")

# The Debian package, from a release build (see README, Installing).
deb: deps
	@scripts/build
	@scripts/build-deb

# The signed packages (.tar.gz and .deb) and latest.json, in the local backend's storage (see
# README, Releases).
package: deps
	@scripts/build
	@scripts/build-deb
	@scripts/package-release --deb build/deb/quibra_$$(head -n1 VERSION)_$$(dpkg --print-architecture).deb \
	  $(if $(NOTES),--notes "$(NOTES)")

clean:
	rm -rf build web/dist
