# The two commands: `make run` and `make test`. Both install what is missing first. `make run`
# builds the game alone (its program and the two libraries it links); `make test` builds the rest.
# The browser build: `make web` (into build-web/), `make web-run`, `make web-test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=
PREFIX     ?= /usr/local

DEB_PACKAGES := cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
                libsdl2-mixer-dev libsqlite3-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra \
                libgtest-dev libbenchmark-dev
# Making and checking the Debian package; mmdebstrap makes the clean root of package-check-full.
PACKAGE_TOOLS := dpkg-dev file desktop-file-utils appstream lintian
PACKAGE_ROOT_TOOLS := mmdebstrap
# The Debian release whose clean root the package is installed into.
PACKAGE_SUITE ?= bookworm

# The browser build. WEB_DEPS: a folder with the libraries' source archives and their SHA256SUMS
# (empty: download them). The libraries are built once into $(WEB_BUILD)/.libs.
WEB_BUILD    ?= build-web
WEB_DEPS     ?=
WEB_PORT     ?= 8000
WEB_ASSERTIONS ?= OFF
WEB_PACKAGES := emscripten nodejs chromium fonts-dejavu-core fonts-dejavu-extra python3 curl ca-certificates

-include tools/assets/assets.mk

.PHONY: all deps package-tools configure game installable build run test test-normal test-asan soak replays bench install package \
        package-check package-check-full \
        format clean web-deps web web-run web-test web-bench

all: build

# Installs missing Debian packages (as root), or prints the exact line to run.
define install-missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "These packages are missing. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

# The packages the build needs.
deps:
	$(call install-missing,$(DEB_PACKAGES))

package-tools:
	$(call install-missing,$(PACKAGE_TOOLS))

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The game alone: the program and what it links, no tests, benchmarks or tools.
game: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel

# Everything: the game, its man page, the tests, the benchmarks.
build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: game
	./$(BUILD)/quorvel $(ARGS)

# The whole suite twice: the normal build, then AddressSanitizer + UndefinedBehaviorSanitizer
# (leak checking included).
test: deps test-normal test-asan

test-normal:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The input storm for an hour under the sanitizers: a line a minute (events, runs, frames,
# resident memory, save-log size); fails on any fault the storm finds or on memory that keeps
# growing. SOAK_MINUTES and SOAK_SEED change its length and its storm.
SOAK_MINUTES ?= 60
SOAK_SEED    ?= 1
soak: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target quorvel_soak
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
	./$(ASAN_BUILD)/quorvel_soak --minutes $(SOAK_MINUTES) --seed $(SOAK_SEED)

# What installing needs: the program and its man page.
installable: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel quorvel_man

# Records the replays under tests/replays/ again (after a change that moves their end states on
# purpose; the commit says why).
replays: build
	./$(BUILD)/record_replays tests/replays

# Installs the game under PREFIX (default /usr/local; DESTDIR is honoured).
install: installable
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/quorvel_<version>_<arch>.deb.
package: installable package-tools
	cd $(BUILD) && cpack -G DEB

# lintian, then the package unpacked into a scratch root: what a user would get from it.
package-check: package
	bash .ci/check-package $(BUILD)

# The above, then the package installed with apt into a clean $(PACKAGE_SUITE) root made by
# mmdebstrap (which fetches that root from a Debian mirror), run there and removed again.
package-check-full: package-check
	$(call install-missing,$(PACKAGE_ROOT_TOOLS))
	bash .ci/check-package-root $(BUILD) $(PACKAGE_SUITE)

# Benchmarks (Release-like build); see bench/.
bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# ---- the browser ----
# Same as deps, for the browser build's tools (the compiler, node and npm, the test browser).
# npm is asked for only when there is no npm command (some nodejs packages bring their own).
web-deps:
	$(call install-missing,$(WEB_PACKAGES) $(if $(shell command -v npm),,npm))

web: web-deps
	JOBS=$(JOBS) tools/web/libs.sh $(WEB_BUILD)/.libs $(WEB_DEPS)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVEL_WEB_PREFIX=$(CURDIR)/$(WEB_BUILD)/.libs/prefix -DQUORVEL_WEB_ASSERTIONS=$(WEB_ASSERTIONS)
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/.cmake -j$(JOBS)
	tools/web/page.sh $(WEB_BUILD)/.cmake $(WEB_BUILD)

web-run: web
	node tools/web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

# Serves the page on 127.0.0.1 and drives headless Chromium through it; the desktop build draws
# the menu the page is compared with.
web-test: web build tests/web/node_modules/.package-lock.json
	node tests/web/run.mjs $(WEB_BUILD) $(BUILD)

# Load times, frame cost, transferred size, the update against the desktop's sim_bench in the same
# run, and memory (not a test; prints figures).
web-bench: web build tests/web/node_modules/.package-lock.json
	node tests/web/bench.mjs $(WEB_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
