# Conveniences around the two set-up commands (./run.sh, ./test.sh).
JOBS ?= $(shell nproc)

.PHONY: run test assets sanitize bench package windows web serve-web clean

run:
	./run.sh

test:
	./test.sh

# Regenerates assets/ from tools/; not part of the normal build.
assets:
	scripts/setup-packages.sh test
	cmake -S tools -B build-tools
	cmake --build build-tools -j$(JOBS) --target assets

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, the web page's show in Chromium too.
sanitize:
	scripts/sanitize.sh

bench:
	scripts/setup-packages.sh test
	cmake -S . -B build -DVIMBRA_TESTS=ON
	cmake --build build -j$(JOBS) --target bench_programs
	scripts/run-bench.sh build

# The .deb files, into dist/: the intro's and, when the capture tool builds, its own.
package:
	scripts/setup-packages.sh package
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF
	cmake --build build-release -j$(JOBS)
	cd build-release && cpack
	rm -rf dist/_CPack_Packages

# The Windows release, into dist/: vimbra-invitation-<version>-win64.zip, cross-built with MinGW-w64 from
# libraries built once from Debian's sources (cached outside the clone, see scripts/windows-deps.sh).
windows:
	JOBS=$(JOBS) scripts/windows-build.sh

# The web release, into dist/: vimbra-invitation-<version>-web.zip, built with emscripten on libraries built once
# from Debian's sources (cached outside the clone, see scripts/web-deps.sh).
web:
	JOBS=$(JOBS) scripts/web-build.sh

# The newest web release on http://127.0.0.1:PORT/ until Ctrl-C; `make serve-web PORT=8000 ZIP=...` to choose.
serve-web:
	scripts/serve-web.sh '$(ZIP)' $(PORT)

clean:
	rm -rf build build-release build-run build-sanitize build-tools build-windows build-web build-web-sanitize dist
