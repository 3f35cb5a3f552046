# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=
PREFIX     ?= /usr/local

DEB_PACKAGES := cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
                libsdl2-mixer-dev libsqlite3-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra \
                libgtest-dev libbenchmark-dev
# Making and checking the Debian package.
PACKAGE_TOOLS := dpkg-dev file desktop-file-utils appstream

-include tools/assets/assets.mk

.PHONY: all deps package-tools build run test test-normal test-asan bench install package package-check \
        format clean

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

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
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

# Installs the game under PREFIX (default /usr/local; DESTDIR is honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/quorvel_<version>_<arch>.deb.
package: build package-tools
	cd $(BUILD) && cpack -G DEB

# Unpacks the package into a scratch root and checks what a user would get from it.
package-check: package
	bash .ci/check-package $(BUILD)

# Benchmarks (Release-like build); see bench/.
bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
