# The two commands of the README: `make run` and `make test`.
.PHONY: all deps build game test data run bench sanitize soak fuzz clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@./scripts/build.sh

test: build
	@./scripts/test.sh

# The game and the data tool alone: what `make run` needs, no tests.
game: deps
	@./scripts/build.sh kelvora kvdata

data: game
	@./scripts/make-data.sh

run: data
	@./scripts/run.sh

bench: deps
	@./scripts/bench.sh

# Every test program under the sanitizers, or the programs FOLDERS names
# (ctest names: FOLDERS="view world_unit"; a rank such as world takes all its
# peers); see docs/build.md.
FOLDERS ?=
sanitize: deps
	@./scripts/sanitize.sh $(FOLDERS)

# An hour of random input from the title under the sanitizers (build-asan/);
# SOAK_SEED replays a failure's seed (scripts/soak.sh --replay takes its frames).
SOAK_SECONDS ?= 3600
SOAK_SEED ?=
soak: deps
	@./scripts/soak.sh $(SOAK_SECONDS) $(SOAK_SEED)

# Fuzzes every target (or FUZZ_TARGETS) for FUZZ_SECONDS each; see fuzz/README.md.
FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-bench build-asan build-tsan build-fuzz
