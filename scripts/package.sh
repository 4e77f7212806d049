#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the tree in $KV_DEB_DIR (default: build-deb/,
# so nothing is written beside the repository) and checks it with lintian and appstreamcli.
# The package ends up as build-deb/kvarlet_<version>_<arch>.deb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${KV_DEB_DIR:-$root/build-deb}"
bash "$root/scripts/install-deps.sh"

version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
src="$out/kvarlet-${version%-*}"
rm -rf "$src"
mkdir -p "$src"
# The files of the tree as git sees them (tracked and new, not ignored): no build folders.
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src")

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
# The compiler cache makes a second package build cheap.
if [ -d /usr/lib/ccache ]; then
  export PATH="/usr/lib/ccache:$PATH" CCACHE_BASEDIR="$src"
fi
(cd "$src" && dpkg-buildpackage -us -uc -b)

deb="$out/kvarlet_${version}_$(dpkg --print-architecture).deb"
echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info "$deb"
echo "== appstreamcli"
appstreamcli validate --no-net "$src/resources/desktop/"*.metainfo.xml
echo "Package: $deb"
