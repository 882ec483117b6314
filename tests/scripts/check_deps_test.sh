#!/usr/bin/env bash
# The layer check passes on the tree as it is and fails on a planted upward include.
set -euo pipefail
src="$1"
"$src/scripts/check-deps" "$src"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp -r "$src/common" "$src/core" "$src/db" "$tmp/"
echo '#include "reftables/Katalog.h"' >> "$tmp/core/Modul.h"
if "$src/scripts/check-deps" "$tmp" 2>/dev/null; then
  echo "a planted upward include passed the check" >&2
  exit 1
fi
