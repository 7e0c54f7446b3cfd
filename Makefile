# Thin wrapper over CMake + Ninja.
BUILD ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build test demo install package clean packages package-packages test-packages

all: build

# The Debian packages this machine lacks: for building and running
# (packages), for make package (package-packages), and also for the tests
# (test-packages). Nothing when they are all there; as a user other than
# root, the apt-get line to run as root.
packages:
	sh tools/install-packages.sh build

package-packages:
	sh tools/install-packages.sh package

test-packages:
	sh tools/install-packages.sh test

$(BUILD)/build.ninja: | packages
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Configured again: the test-only packages may be new since the last time.
test: test-packages $(BUILD)/build.ninja
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j2

# Only what the demo runs (the target demo_programs), not the tests; the demo
# board is made anew in ./demo.
demo: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target demo_programs
	rm -rf demo
	sh examples/run-demo.sh demo $(BUILD)/bin

# Only what is installed: the programs and the help file (demo_programs).
install: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target demo_programs
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package (glean-roll_VERSION_ARCH.deb in $(BUILD)) of what is
# installed, for /usr; its dependencies from the libraries the programs link.
package: package-packages $(BUILD)/build.ninja
	cmake --build $(BUILD) --target demo_programs
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) demo
