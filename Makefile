# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24"
# Wine for the Windows tests: a prefix of our own inside the build folder, quiet, and no
# prompts for components that the tests never use.
WINE_ENV = WINEPREFIX=$(CURDIR)/build/mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A ThreadSanitizer report ends the run at once.
TSAN_ENV = QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1

.PHONY: run test test-asan test-tsan test-windows package test-package build bench picture format fuzz
.PHONY: test-cmake test-run test-cli test-debian13

# The card alone, with the tests off: running it needs none of their packages.
build:
	bash scripts/deps.sh run
	cmake --preset run
	cmake --build --preset run -j $(JOBS)

run: build
	./build/run/tessaro

# What make run configures and builds, with every file of the test-only packages hidden: a
# look-up of one fails here even on a machine that has them all.
test-run:
	bash scripts/deps.sh test
	bash tests/construccion/solo_ejecutar.sh

test:
	bash scripts/deps.sh test
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	$(XVFB) ctest --preset dev -j $(JOBS)

# The token renewal with the real Claude Code CLI at each release that tests/cli/versiones pins,
# each installed by npm into build/cli/VERSION, each release's cases side by side in network and
# mount namespaces of their own (as root, or else as root of a user namespace): loopback only,
# where a local server stands in for the service's hosts.
CLI_DIR = build/cli
CLI_VERSIONES = 2.0.30 2.0.76 2.1.41 2.1.229 2.1.301 2.1.305 2.1.358
test-cli:
	bash scripts/deps.sh cli
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target tessaro_prueba
	for v in $(CLI_VERSIONES); do bash tests/cli/instalar.sh $$v $(CLI_DIR)/$$v || exit 1; done
	bash tests/cli/matriz.sh build/dev/tests/tessaro_prueba $(CLI_DIR) $(CLI_VERSIONES)

# `make test` as above in a Debian 13 root made from this machine's package mirror, kept in
# /var/cache/tessaro between runs (scripts/debian13.sh); as root, with sudo otherwise.
test-debian13:
	bash scripts/debian13.sh $(JOBS)

# The card built as any CMake project is, with no preset and without the packaging tools on
# the search path: CMake's stock Release, where any warning fails.
test-cmake:
	bash scripts/deps.sh test
	bash scripts/deps.sh package
	JOBS=$(JOBS) bash tests/construccion/cmake_sencillo.sh build/sencillo

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, windows included;
# a report fails the test that made it.
test-asan:
	bash scripts/deps.sh test
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	$(XVFB) ctest --preset asan -j $(JOBS)

# The refresh cycle and the worker hand-off under ThreadSanitizer, on Qt's offscreen platform:
# Qt's xcb thread is not instrumented.
test-tsan:
	bash scripts/deps.sh test
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target tests_cycle tests_shell_offscreen
	export $(TSAN_ENV); ./build/tsan/tests/tests_cycle && ./build/tsan/tests/tests_shell_offscreen

# The card cross-built for Windows against Qt and libcurl from Debian's sources, and its
# suites run under wine on Xvfb. QT_PREBUILT names a prebuilt of that Qt to unpack instead of
# building it. A wine server kept up for the whole run saves most of wine's start-up time, and
# wine's desktop kept up by `escritorio` saves the 20 s that a program opening a window now and
# then waits for the desktop's restart. Wine now and then fails to start one of many processes
# started at once, with no output: such a test is run again. The card itself then runs under
# wine, checked from this side by tests_shell_wine; the lock file keeps the stranger's socket
# that it puts on port 50573 from meeting another work tree's run.
QT_PREBUILT ?=
test-windows:
	bash scripts/deps.sh windows
	ajustes=$$(bash scripts/windows_deps.sh "$(QT_PREBUILT)") && cmake --preset mingw-wine -C "$$ajustes"
	nice -n 10 cmake --build --preset mingw-wine -j $(JOBS)
	cmake --preset dev
	nice -n 10 cmake --build --preset dev -j $(JOBS) --target tests_shell_wine
	mkdir -p build/mingw/wine; rm -f build/mingw/escritorio.listo; \
	export $(WINE_ENV) TESSARO_WINDOWS=$(CURDIR)/build/mingw; \
	$(XVFB) sh -c 'wineserver -p && wineboot -i && { \
	wine build/mingw/tests/escritorio.exe build/mingw/escritorio.listo & \
	timeout 60 sh -c "until [ -e build/mingw/escritorio.listo ]; do sleep 0.2; done" && \
	ctest --preset mingw-wine -j $(JOBS) --repeat until-pass:3 && \
	flock /tmp/tessaro-card.lock build/dev/tests/tests_shell_wine; \
	s=$$?; wineserver -k; exit $$s; }'

# The Windows zip and installer from the Release cross build that test-windows tests, the card
# and its DLLs stripped as they are installed; older ones are cleared first. QT_PREBUILT as for
# test-windows.
.PHONY: package-windows test-package-windows
package-windows:
	bash scripts/deps.sh package-windows
	ajustes=$$(bash scripts/windows_deps.sh "$(QT_PREBUILT)") && cmake --preset mingw-wine -C "$$ajustes"
	nice -n 10 cmake --build --preset mingw-wine -j $(JOBS) --target tessaro dlls_windows
	rm -f build/package-windows/tessaro-*-win64.*
	cpack --preset package-windows

# The zip and the installer as a user meets them, in a wine prefix of their own.
test-package-windows: package-windows
	$(XVFB) bash tests/paquete/windows_test.sh build/package-windows

# The parsers of outside input under libFuzzer, ASan and UBSan: FUZZ_RUNS inputs each, or
# FUZZ_SECONDS each when that is set.
FUZZ_RUNS ?= 1000000
FUZZ_SECONDS ?= 0
fuzz:
	bash scripts/deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz.sh build/fuzz $(FUZZ_RUNS) $(FUZZ_SECONDS)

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
	./build/bench/bench/tessaro_resistencia

# The README's picture of the card, drawn by the card's own code.
picture: build
	cmake --build --preset run -j $(JOBS) --target tessaro_captura
	mkdir -p docs
	QT_QPA_PLATFORM=offscreen ./build/run/tessaro_captura docs/tarjeta.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
