# The two commands: `make run` builds and starts the program, `make test` builds and
# runs every test. Both install the Debian packages they need first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build configure deps deps-test clean

run: deps build
	$(BUILD)/Kestrelmarch/kestrelmarch

test: deps-test configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	scripts/install-deps.sh

deps-test:
	scripts/install-deps.sh test

clean:
	rm -rf $(BUILD)
