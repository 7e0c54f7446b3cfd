# Thin wrapper over CMake + Ninja.
BUILD ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build test demo install clean packages

all: build

# Debian packages a fresh machine may lack (libansilove-dev, chromium); does
# nothing when they are there.
packages:
	sh tools/install-packages.sh

$(BUILD)/build.ninja: | packages
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: packages build
	ctest --test-dir $(BUILD) --output-on-failure -j2

# Only what the demo runs (the target demo_programs), not the tests.
demo: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target demo_programs
	sh examples/run-demo.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) demo
