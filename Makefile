# Rotor Duel: one command for each job; every one first installs what is missing.
#   make play   build and start the game
#   make test   build, then run every test (also in a sanitizer build) under Xvfb
#   make build  build only
#   make lab    the network lab alone (root): online play between every kind of home
#   make package  the Debian packages, build/rotorduel_VERSION_ARCH.deb and
#                 build/rotorduel-coordinator_VERSION_ARCH.deb

BUILD      := build
ASAN_BUILD := build-asan
JOBS       := $(shell nproc)

# Debian packages the build, the tests and the tools need.
PACKAGES := cmake g++ make pkg-config liballegro4-dev libx11-dev libcairo2-dev libfreetype-dev libenet-dev libsodium-dev nettle-dev libpixman-1-dev libxext-dev libxrender-dev \
            fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdotool x11-apps x11-utils gdb openbox libxdamage-dev clang libclang-rt-14-dev \
            alsa-utils libasound2-plugins python3 \
            dpkg-dev file lintian desktop-file-utils appstream coturn \
            libnice-dev nftables miniupnpd-nftables miniupnpc natpmpc vde2 iproute2 xclip

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: play test build deps asan install install-coordinator package bench bench-coordinator soak fuzz lab

PREFIX ?= /usr/local

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DROTORDUEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

play: build
	$(BUILD)/rotorduel

# A virtual X server for the command that follows, kept up (-noreset) while
# clients come and go.
XVFB_RUN := xvfb-run -a -s "-screen 0 1024x768x24 -noreset"

# The two test runs go side by side, each into its build's ctest.log, shown
# when both are done; the end-to-end tests have X servers of their own. The
# runs look for free display numbers from different starts, so that they do
# not both take the same one. The sanitizer run leaves out the tests
# labelled nosan.
SAN_ENV  := ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
            UBSAN_OPTIONS=print_stacktrace=1

test: build asan
	@$(XVFB_RUN) -n 100 ctest --test-dir $(BUILD) --output-on-failure -j 2 > $(BUILD)/ctest.log 2>&1 & plain=$$!; \
	$(SAN_ENV) $(XVFB_RUN) -n 150 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j 2 -LE nosan \
	  > $(ASAN_BUILD)/ctest.log 2>&1 & sanitized=$$!; \
	wait $$plain; p=$$?; wait $$sanitized; s=$$?; \
	echo "==== tests, $(BUILD) ===="; cat $(BUILD)/ctest.log; \
	echo "==== tests, $(ASAN_BUILD) (sanitizers) ===="; cat $(ASAN_BUILD)/ctest.log; \
	[ $$p = 0 ] && [ $$s = 0 ]

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The coordinator (a server: `make install` leaves it out), under PREFIX.
install-coordinator: build
	cmake --install $(BUILD) --prefix $(PREFIX) --component coordinator

# CPack installs what `make install` does under /usr and packs it; the
# coordinator's package packs what `make install-coordinator` installs.
package: build
	cd $(BUILD) && cpack && cpack --config CPackCoordinatorConfig.cmake

bench: build
	$(BUILD)/rotorduel-bench --benchmark_repetitions=3

# The coordinator's memory for 100,000 codes and its lookups a second, on one core.
bench-coordinator: build
	taskset -c 0 $(BUILD)/rotorduel-coordinator-bench

# Time to the first frame on screen, the game against a bare Allegro program,
# side by side (libxdamage-dev: the script sees the frame arrive through the X
# server's DAMAGE); then the game's share of a core on the menu, in a match
# and paused.
.PHONY: bench-startup
bench-startup: build
	$(XVFB_RUN) bash bench/startup.sh $(BUILD) 15
	$(XVFB_RUN) bash bench/cpu_share.sh $(BUILD) 10
	bash bench/cpu_share.sh $(BUILD) 10 2560x1440x24 --scale 2
	bash bench/cpu_share.sh $(BUILD) 10 1920x1080x24 --fullscreen
	bash bench/cpu_share.sh $(BUILD) 10 1024x768x16

# Pictures of every screen, drawn by the game's code from the built datafiles, in build/screenshots/,
# and the same as colour-blind players see them in build/screenshots/simulated/<vision>/.
.PHONY: screenshots
screenshots: build
	$(XVFB_RUN) $(BUILD)/rotorduel-screenshots $(BUILD)/screenshots
	$(BUILD)/rotorduel-vision $(BUILD)/screenshots/simulated $(BUILD)/screenshots/*.png

# The network lab alone (as root: through sudo otherwise): the check of the
# lab, then online play between every pair of home kinds, with the table of
# paths, times to connect and round trips. NAT_LAB_* settings given to make
# are passed on (tests/e2e/nat_lab.sh lists them).
LAB_ENV := $(foreach v,$(filter NAT_LAB_%,$(.VARIABLES)),'$(v)=$($(v))')
lab: build
	$(SUDO) env $(LAB_ENV) bash tests/e2e/nat_lab_check.sh $(BUILD) $(CURDIR)
	$(SUDO) env $(LAB_ENV) bash tests/e2e/nat_lab.sh $(BUILD) $(CURDIR)

# Half an hour of random play against the real game on an X server of its own: no crash, no memory growth.
soak: build
	SOAK_SECONDS=1800 bash tests/e2e/soak.sh $(BUILD) $(CURDIR)

# A long run of the datafile fuzzer over the whole path the game takes with a
# datafile (FUZZ_SECONDS, half an hour by default). Inputs that crash it are
# written to build/fuzz-long/crash-*: add each to fuzz/corpus/ with the fix.
FUZZ_SECONDS ?= 1800
fuzz: build
	mkdir -p $(BUILD)/fuzz-long/found
	cd $(BUILD)/fuzz-long && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ../datafile_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=200000 -rss_limit_mb=2048 -print_final_stats=1 \
	  found $(CURDIR)/fuzz/seeds $(CURDIR)/fuzz/corpus
