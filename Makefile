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

.PHONY: all build test demo bench clean distclean redis-server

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
# (tests/batch_server.py); this installs the server program when missing.
redis-server:
	@command -v redis-server >/dev/null 2>&1 || command -v valkey-server >/dev/null 2>&1 \
	    || tools/install_redis.sh

test: build redis-server
	$(VPY) -m pytest tests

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
