BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench format clean package windows

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/vantorq-video-converter

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVTQ_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	bench/run-all.sh $(BUILD)

package: build
	scripts/install-deps.sh --package
	cd $(BUILD) && cpack -G DEB

# The Windows build, on this Linux machine: Qt for Windows (cached), the program, its tests
# under Wine, build-windows/vantorq-video-converter/ and the installer beside it.
windows:
	scripts/install-deps.sh --windows
	JOBS=$(JOBS) scripts/build-windows.sh

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-*
