# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24"

.PHONY: run test test-windows build bench picture format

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

bench:
	bash scripts/deps.sh test
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	$(XVFB) ./build/bench/bench/tessaro_bench

# The README's picture of the card, drawn by the card's own code.
picture: build
	QT_QPA_PLATFORM=offscreen ./build/dev/tessaro_captura docs/tarjeta.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
