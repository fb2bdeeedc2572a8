# The two commands of the README, and the helpers around them.
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 60
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=ON

.PHONY: all deps build run test test-plain test-asan bench fuzz install package fresh-test docs clean

all: build

deps:
	@scripts/deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/quillory

test: deps test-plain test-asan

test-plain:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DQUILLORY_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every benchmark runs; a failing one fails the target.
bench: build
	$(BUILD)/quillory_bench
	@set -e; for s in bench/*.sh; do bash "$$s" $(BUILD)/quillory; done

PREFIX ?= /usr/local

# Built again for the prefix: `quillory --help` names the installed examples.
install: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# The Debian package, built by dpkg-buildpackage in a copy of the tree: $(BUILD)/quillory_2.0_amd64.deb.
package: deps
	scripts/package $(BUILD)

# The README's commands on a fresh minimal Debian root; needs root and the
# network, and takes some minutes. Not part of `make test`.
fresh-test:
	@scripts/deps mmdebstrap
	scripts/fresh_test

# The field reader and the topic tool's deck reader under libFuzzer, for
# FUZZ_SECONDS each. New inputs go to
# $(FUZZ_BUILD)/corpus; copy a crashing one into src/topics/fuzz_corpus/ once fixed.
fuzz:
	@scripts/deps clang-16 libclang-rt-16-dev
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
	  -DQUILLORY_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quillory_fuzz quillory_topic_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/topic_corpus
	$(FUZZ_BUILD)/quillory_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=40000 \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus src/topics/fuzz_corpus
	$(FUZZ_BUILD)/quillory_topic_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/topic_corpus src/topic_tool/decks/fuzz_corpus

# The README's pictures, taken from the real program in tmux.
docs: build
	@scripts/deps python3-pil fonts-dejavu-core
	/usr/bin/python3 scripts/screenshots.py $(BUILD)/quillory docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
