# Conveniences around the two set-up commands (./run.sh, ./test.sh).
JOBS ?= $(shell nproc)

.PHONY: run test assets sanitize bench clean

run:
	./run.sh

test:
	./test.sh

# Regenerates assets/ from tools/; not part of the normal build.
assets:
	scripts/setup-packages.sh test
	cmake -S tools -B build-tools
	cmake --build build-tools -j$(JOBS) --target assets

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	scripts/sanitize.sh

bench:
	scripts/setup-packages.sh test
	cmake -S . -B build -DVIMBRA_TESTS=ON
	cmake --build build -j$(JOBS) --target vimbra_bench vimbra-invitation vimbra-capture
	scripts/run-bench.sh build

clean:
	rm -rf build build-release build-sanitize build-tools
