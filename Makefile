# make run      installs what is missing, builds and starts the clock
# make test     installs what is missing, builds and runs every test, then again under ASan+UBSan
# make package  builds a Debian package with CPack (build/tikora_*.deb)

.PHONY: all deps build run test test-sanitize package bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/tikora

test: build
	ctest --preset default
	$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

package: build
	cd build && cpack -G DEB

bench: build
	bench/run.sh build

clean:
	rm -rf build build-sanitize build-fuzz
