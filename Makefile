# The two commands of the README, and the helpers around them. Each target
# installs only the Debian packages its own purpose needs (scripts/deps).
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
INSTALL_BUILD := build-install
FUZZ_SECONDS := 60
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=ON
# The Debian release of the fresh roots of fresh-test and package-test:
# bookworm (12) or trixie (13); by default this machine's.
RELEASE ?= $(shell . /etc/os-release 2>/dev/null && echo $$VERSION_CODENAME)
# The tests, for a build folder: ctest's results in a file, then which tests
# were skipped and why (ctest only counts them); ctest's status is kept.
RUN_TESTS = ctest --test-dir $(1) --output-on-failure -j $(JOBS) --output-junit ctest-results.xml; \
  status=$$?; scripts/test_report $(1); exit $$status

.PHONY: all deps build run test test-plain test-asan bench fuzz install uninstall package \
  package-test fresh-test docs clean

all: build

deps:
	@scripts/deps build

# The two programs only: the tests are built by `make test`.
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quillory quillory-topic

run: build
	cd examples && ../$(BUILD)/quillory

# One of the tests builds the Debian package, so the package tools come too.
test:
	@scripts/deps build test package
	$(MAKE) --no-print-directory test-plain test-asan

test-plain:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLORY_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@$(call RUN_TESTS,$(BUILD))

test-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DQUILLORY_TESTS=ON -DQUILLORY_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(call RUN_TESTS,$(ASAN_BUILD))

# Every benchmark runs; a failing one fails the target.
bench:
	@scripts/deps build test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLORY_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quillory quillory-topic quillory_bench
	$(BUILD)/quillory_bench
	@set -e; for s in bench/*.sh; do bash "$$s" $(BUILD)/quillory; done

PREFIX ?= /usr/local

# Built in a folder of its own for the prefix (`quillory --help` names the
# installed examples), stripped, with a record of what it installed for each
# prefix; installing again replaces the earlier installation. `make
# uninstall` removes what it installed into PREFIX when PREFIX is given,
# else into every prefix installed into from this tree.
install: deps
	scripts/install $(INSTALL_BUILD) $(PREFIX) $(JOBS)

uninstall:
	scripts/uninstall $(INSTALL_BUILD) $(if $(filter-out file default,$(origin PREFIX)),$(PREFIX))

# The Debian package, built by dpkg-buildpackage in a copy of the tree: the
# source package, $(BUILD)/quillory_2.0_amd64.deb, and their .changes and
# .buildinfo.
package:
	@scripts/deps build package libgtest-dev
	scripts/package $(BUILD)

# The package built from its source package in a minimal Debian root of
# RELEASE that holds only its Build-Depends, then lintian and its
# autopkgtest in clean roots of their own. Needs root and the network; not
# part of `make test`.
package-test:
	@scripts/deps package mmdebstrap autopkgtest
	scripts/package_test $(RELEASE)

# The README's commands on a fresh minimal Debian root of RELEASE; needs
# root and the network, and takes some minutes. Not part of `make test`.
fresh-test:
	@scripts/deps mmdebstrap
	scripts/fresh_test $(RELEASE)

# The field reader and the topic tool's deck reader under libFuzzer, for
# FUZZ_SECONDS each, built with the release's clang (scripts/fuzz_clang
# says which: 16 or later). New inputs go to
# $(FUZZ_BUILD)/corpus; copy a crashing one into src/topics/fuzz_corpus/ once fixed.
fuzz:
	@scripts/deps build test
	@clang=$$(scripts/fuzz_clang) && scripts/deps clang-$$clang libclang-rt-$$clang-dev && \
	  echo "fuzz: clang $$clang" && \
	  cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-$$clang \
	  -DQUILLORY_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quillory_fuzz quillory_topic_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/topic_corpus
	$(FUZZ_BUILD)/quillory_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=40000 \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus src/topics/fuzz_corpus
	$(FUZZ_BUILD)/quillory_topic_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/topic_corpus src/topic_tool/decks/fuzz_corpus

# The README's pictures, taken from the real program in tmux.
docs: build
	@scripts/deps tmux python3 python3-pil fonts-dejavu-core
	/usr/bin/python3 scripts/screenshots.py $(BUILD)/quillory docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD)
