# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24"
# Wine for the Windows tests: a prefix of our own inside the build folder, quiet, and no
# prompts for components that the tests never use.
WINE_ENV = WINEPREFIX=$(CURDIR)/build/mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

.PHONY: run test test-windows package test-package build bench picture format

build:
	bash scripts/deps.sh run
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: build
	./build/dev/tessaro

test:
	bash scripts/deps.sh test
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	$(XVFB) ctest --preset dev -j $(JOBS)

# The Qt-free layers cross-built for Windows and their tests run under wine. A wine server
# kept up for the whole run saves most of wine's start-up time. Wine now and then fails to
# start one of many processes started at once, with no output: such a test is run again.
test-windows:
	bash scripts/deps.sh windows
	cmake --preset mingw-wine
	cmake --build --preset mingw-wine -j $(JOBS)
	mkdir -p build/mingw/wine; export $(WINE_ENV); wineserver -p && wineboot -i && \
	{ ctest --preset mingw-wine -j $(JOBS) --repeat until-pass:3; s=$$?; wineserver -k; exit $$s; }

# The Debian package, from a Release build of its own; older packages are cleared first so
# that the folder holds the one just made.
package:
	bash scripts/deps.sh package
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	rm -f build/package/*.deb
	cpack --preset package

# Installs the package on this machine, starts the card from it and removes it again.
test-package: package
	bash scripts/deps.sh test-package
	$(XVFB) bash tests/paquete/paquete_test.sh build/package/*.deb

bench:
	bash scripts/deps.sh bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	$(XVFB) ./build/bench/bench/tessaro_bench
	$(XVFB) bash scripts/medir.sh build/bench 5

# The README's picture of the card, drawn by the card's own code.
picture: build
	mkdir -p docs
	QT_QPA_PLATFORM=offscreen ./build/dev/tessaro_captura docs/tarjeta.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
