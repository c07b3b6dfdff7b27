#!/bin/sh
# Configures and builds into build/ (Ninja, warnings on). With "asan" first: into build-asan/,
# everything built with AddressSanitizer and UndefinedBehaviorSanitizer. Further arguments
# name the targets to build (all when none). JOBS sets the parallel jobs (default: all cores).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR="$ROOT/build"; EXTRA=
if [ "${1:-}" = asan ]; then
  DIR="$ROOT/build-asan"; EXTRA=-DSARVIK_SANITIZE=ON
  shift
fi
TARGETS=
for t in "$@"; do TARGETS="$TARGETS --target $t"; done
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $EXTRA >/dev/null
# shellcheck disable=SC2086
cmake --build "$DIR" -j"${JOBS:-$(nproc)}" $TARGETS
