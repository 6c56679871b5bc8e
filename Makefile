MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# CI builds with warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all setup configure build run test test-asan test-fresh test-cluster bench deb clean

all: build

setup:
	@scripts/bootstrap

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMEZZANINE_WERROR=$(WERROR) $(CMAKE_OPTIONS) > /dev/null

# As many compilers as there are cores, and no more than the memory holds at about 400 MB each
# (JOB_KB; a compiler that instruments for the sanitizers takes three times that).
JOB_KB ?= 400000
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemAvailable/ {print int($$2 / $(JOB_KB))}' /proc/meminfo); \
	[ "$$m" -lt 1 ] && m=1; [ "$$m" -lt "$$n" ] && n=$$m; echo $$n)

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(BUILD_DIR)/bin/mezzanine

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 1800 --parallel $$(nproc)

# The whole suite again, built with AddressSanitizer (LeakSanitizer with it) and
# UndefinedBehaviorSanitizer in a build of its own: any report fails it.
ASAN_BUILD_DIR ?= build-asan
test-asan:
	@$(MAKE) test BUILD_DIR=$(ASAN_BUILD_DIR) CMAKE_OPTIONS=-DMEZZANINE_SANITIZE=ON JOB_KB=1200000

# The README's commands on a machine that has nothing yet: `make test` and `make deb` in a fresh
# root of a Debian release made with debootstrap (RELEASE=bookworm, trixie or forky; by default
# this machine's own), then the package installed and tried in a second one.
RELEASE ?=
test-fresh:
	@scripts/test-fresh $(RELEASE)

# A private Slurm farm of three nodes runs the array recipe (docs/many-hosts-and-slurm.md) through its cases.
test-cluster: build
	@scripts/bootstrap cluster
	@tests/cluster/run.sh $(BUILD_DIR)/bin

bench: build
	bench/run

# The Debian package, in build/deb/, checked with lintian and tried in a scratch root.
deb: setup
	@scripts/make-deb

# The OCI image localhost/mezzanine: the Debian 13 package (built in a debootstrap root of its
# own, or the one given with DEB=path) installed on a minimal Debian 13 root, imported with podman.
.PHONY: image test-image
image:
	@scripts/make-image $(DEB)

# The image run as an ordinary uid on a mounted folder: a clip converted, then a watch.
test-image: image
	@scripts/test-image

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
