#!/usr/bin/env bash
# Builds veltor as a web page in build-web/site/ and serves it on
# http://localhost:8000/. The site is static: any web server can host it.
#   scripts/web.sh              build, then serve
#   scripts/web.sh --no-serve   only build
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
case "${1:-}" in
  "") ;;
  --no-serve) serve=0 ;;
  *) echo "usage: $0 [--no-serve]" >&2; exit 2 ;;
esac
scripts/install-deps.sh web
# emcc's JavaScript tools use Debian's node modules, which a Node from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"$(nproc)"
echo "The page is in build-web/site/."
[ "$serve" = 1 ] || exit 0
echo "Serving it on http://localhost:8000/ (Ctrl+C ends)."
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
