#!/usr/bin/env bash
# Builds the Debian package build-package/veltor_VERSION_amd64.deb: a build for
# /usr with Debian's hardening flags, packed by cpack, then checked by lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELTOR_TESTS=OFF -DVELTOR_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/veltor_*.deb
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls build-package/veltor_*.deb)
lintian --fail-on error "$package"
echo "$package"
