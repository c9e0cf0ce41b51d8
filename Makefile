# The two commands of the README: `make run` and `make test`.
.PHONY: all deps build test data run bench sanitize clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@./scripts/build.sh

test: build
	@./scripts/test.sh

data: build
	@./scripts/make-data.sh

run: data
	@./scripts/run.sh

bench: deps
	@./scripts/bench.sh

sanitize: deps
	@./scripts/sanitize.sh

clean:
	rm -rf build build-bench build-asan build-tsan
