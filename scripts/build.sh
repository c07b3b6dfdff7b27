#!/bin/sh
# Configures and builds into build/ (Ninja, warnings on). With "asan": into build-asan/,
# everything built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
    "") DIR="$ROOT/build"; EXTRA= ;;
    asan) DIR="$ROOT/build-asan"; EXTRA=-DSARVIK_SANITIZE=ON ;;
    *) echo "usage: $0 [asan]" >&2; exit 2 ;;
esac
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $EXTRA >/dev/null
cmake --build "$DIR" -j"$(nproc)"
