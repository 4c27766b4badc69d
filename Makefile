# Conveniences around the two set-up commands (./run.sh, ./test.sh).
JOBS ?= $(shell nproc)

.PHONY: run test assets sanitize bench package clean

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
	cmake --build build -j$(JOBS) --target vimbra_bench vimbra-invitation vimbra-capture vimbra_present_probe vimbra_damage_watch
	scripts/run-bench.sh build

# The .deb files, into dist/: the intro's and, when the capture tool builds, its own.
package:
	scripts/setup-packages.sh package
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF
	cmake --build build-release -j$(JOBS)
	cd build-release && cpack
	rm -rf dist/_CPack_Packages

clean:
	rm -rf build build-release build-sanitize build-tools dist
