# make run      installs what is missing, builds and starts the clock
# make test     installs what is missing, builds and runs every test, then again under ASan+UBSan
# make package  builds a Debian package with CPack (build/tikora_*.deb)
# make windows  cross-compiles the Windows program, 64-bit in build-windows/Tikora软件.exe and
#               32-bit in build-windows-i686/Tikora软件.exe
# make windows-installer  and one Chinese installer of both (NSIS): build-windows/Tikora软件安装程序-*.exe

.PHONY: all deps build run test test-sanitize package bench windows windows-installer bench-windows clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/tikora

# The default tests include the Windows program's: they build it first and run it under Wine.
test: build windows-installer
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

windows: deps
	cmake --preset windows-i686
	cmake --build --preset windows-i686
	cmake --preset windows
	cmake --build --preset windows

windows-installer: windows
	cmake --build --preset windows --target installer

# The Windows program under Wine next to the Linux one: timer drift and CPU share.
bench-windows: build windows
	bench/wine.sh build build-windows

clean:
	rm -rf build build-sanitize build-fuzz build-windows build-windows-i686
