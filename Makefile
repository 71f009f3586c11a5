# Everything is built inside .venv/ at the repository root; nothing is
# installed by hand.  `make test` and `make demo` do the whole set-up.
PYTHON ?= python3
VENV   := .venv
VPY    := $(VENV)/bin/python
DEPS   := $(VENV)/.deps-installed
HIGHS  := build/highs-prefix.txt
HIREDIS := build/hiredis-source.txt
ZSTD   := build/zstd-source.txt
export PATH := $(abspath $(VENV)/bin):$(PATH)

.PHONY: all build test demo bench clean distclean redis-server asan-build test-asan measure-build

all: build

$(VPY):
	$(PYTHON) -m venv $(VENV)

$(DEPS): requirements-dev.txt | $(VPY)
	$(VPY) -m pip install --disable-pip-version-check -q -r requirements-dev.txt
	touch $@

# The pinned engine, built once into the user cache and reused.
$(HIGHS): tools/build_highs.py | $(DEPS)
	mkdir -p build
	$(VPY) tools/build_highs.py > $@.tmp && mv $@.tmp $@

# C sources compiled into the library (the batch queue's Redis client and
# its compressor), from pinned source distributions, cached the same way.
build/%-source.txt: tools/fetch_c_source.py | $(DEPS)
	mkdir -p build
	$(VPY) tools/fetch_c_source.py $* > $@.tmp && mv $@.tmp $@

build: $(DEPS) $(HIGHS) $(HIREDIS) $(ZSTD)
	$(VPY) -m pip install --disable-pip-version-check -q --no-build-isolation --no-deps \
	    -Ccmake.define.HIGHS_PREFIX="$$(cat $(HIGHS))" \
	    -Ccmake.define.HIREDIS_SOURCE="$$(cat $(HIREDIS))" \
	    -Ccmake.define.ZSTD_SOURCE="$$(cat $(ZSTD))" .

# The batch tests start their own throw-away server on a loopback port
# (tests/module/batch_queue.py); this installs the server program when missing.
redis-server:
	@command -v redis-server >/dev/null 2>&1 || command -v valkey-server >/dev/null 2>&1 \
	    || tools/install_redis.sh

test: build redis-server
	$(VPY) -m pytest tests

# The library and the module built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/asan-site (apart from the ordinary
# build), and the whole suite run against them (tools/run_sanitized.py).
ASAN_SITE  := build/asan-site
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g

asan-build: $(DEPS) $(HIGHS) $(HIREDIS) $(ZSTD)
	$(VPY) -m pip install --disable-pip-version-check -q --no-build-isolation --no-deps \
	    --upgrade --target $(ASAN_SITE) -Cbuild-dir=build/asan-{wheel_tag} -Cinstall.strip=false \
	    -Ccmake.define.CMAKE_C_FLAGS="$(ASAN_FLAGS)" -Ccmake.define.CMAKE_CXX_FLAGS="$(ASAN_FLAGS)" \
	    -Ccmake.define.CMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
	    -Ccmake.define.CMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
	    -Ccmake.define.CMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
	    -Ccmake.define.TAVRIXPY_KEEP_SYMBOLS=ON \
	    -Ccmake.define.HIGHS_PREFIX="$$(cat $(HIGHS))" \
	    -Ccmake.define.HIREDIS_SOURCE="$$(cat $(HIREDIS))" \
	    -Ccmake.define.ZSTD_SOURCE="$$(cat $(ZSTD))" .

test-asan: asan-build redis-server
	$(VPY) tools/run_sanitized.py $(ASAN_SITE) tests

# A build that reports each engine's own answers, without the steps that
# check or replace a verdict by further solves (solve/engine_alone.h), into
# build/measure-site: for measuring where those steps are needed
# (PYTHONPATH=build/measure-site .venv/bin/python ...).  Never installed.
MEASURE_SITE := build/measure-site

measure-build: $(DEPS) $(HIGHS) $(HIREDIS) $(ZSTD)
	$(VPY) -m pip install --disable-pip-version-check -q --no-build-isolation --no-deps \
	    --upgrade --target $(MEASURE_SITE) -Cbuild-dir=build/measure-{wheel_tag} \
	    -Ccmake.define.CMAKE_CXX_FLAGS="-DXRV_ENGINE_ALONE" \
	    -Ccmake.define.HIGHS_PREFIX="$$(cat $(HIGHS))" \
	    -Ccmake.define.HIREDIS_SOURCE="$$(cat $(HIREDIS))" \
	    -Ccmake.define.ZSTD_SOURCE="$$(cat $(ZSTD))" .

demo: build
	$(VPY) examples/demo.py

bench: build
	$(VPY) -m pip install --disable-pip-version-check -q --only-binary :all: -r bench/requirements.txt
	g++ -O2 -std=c++17 bench/highs_passmodel.cpp -I"$$(cat $(HIGHS))/include/highs" \
	    -L"$$(cat $(HIGHS))/lib" -lhighs -lhighs_extras -lhighs -lz -lpthread -ldl -o build/highs_passmodel
	$(VPY) bench/run.py

clean:
	rm -rf build

distclean: clean
	rm -rf $(VENV)
