#!/usr/bin/env bash
# scripts/check-layers.sh passes on the tree and fails, naming the file, on a planted upward or
# sideways include, a cycle in the allow-list and a test folder that mirrors no source folder.
# Each case runs on a scratch copy of the sources.
set -euo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree" && mkdir "$scratch/tree"
  (cd "$tree" && cp -r scripts platform shared sharedportable apps tools tests benchmarks "$scratch/tree/")
}

expect_failure() {  # <case> <text the report must hold>
  if out=$("$scratch/tree/scripts/check-layers.sh" "$scratch/tree" 2>&1); then
    echo "FAIL: $1: the check passed"; exit 1
  fi
  grep -qF -- "$2" <<<"$out" || { echo "FAIL: $1: report lacks '$2':"; echo "$out"; exit 1; }
  echo "ok: $1"
}

fresh_copy
"$scratch/tree/scripts/check-layers.sh" "$scratch/tree" >/dev/null || { echo "FAIL: the tree itself"; exit 1; }
echo "ok: the tree passes"

fresh_copy
echo '#include "apps/Wardmere/Shell/WardmereApp.h"' >> "$scratch/tree/platform/win32/Types.h"
expect_failure "stand-in includes the station" \
  "platform/win32/Types.h:$(wc -l < "$scratch/tree/platform/win32/Types.h"): upward include of apps/Wardmere/Shell/WardmereApp.h"

fresh_copy
echo '#include "apps/Wardmere/Shell/MainFrame.h"' >> "$scratch/tree/apps/Wardmere/Foundation/Globals.cpp"
expect_failure "foundation includes the station" "upward include of apps/Wardmere/Shell/MainFrame.h (foundation -> shell)"

fresh_copy
echo '#include "Norwend/Norwend.h"' >> "$scratch/tree/platform/Mervalt/Mervalt.cpp"
expect_failure "stand-in includes an unlisted stand-in" "sideways include of platform/Norwend/Norwend.h (mervalt -> norwend)"

fresh_copy
echo 'uses anvelle_log win32' >> "$scratch/tree/scripts/layers.txt"
expect_failure "allow-list with a cycle" "the uses run in a circle"

fresh_copy
mkdir -p "$scratch/tree/tests/apps/Nowhere" && touch "$scratch/tree/tests/apps/Nowhere/NowhereTest.cpp"
expect_failure "test folder without a source folder" "tests/apps/Nowhere: matches no source folder"

fresh_copy
echo '#include "Gallwent/GallwentTestControl.h"' >> "$scratch/tree/apps/Wardmere/Session/SessionController.cpp"
expect_failure "the station includes a test surface" \
  "include of the test-only platform/Gallwent/GallwentTestControl.h (session -> gallwent_testing)"

fresh_copy
echo 'uses session cef_testing' >> "$scratch/tree/scripts/layers.txt"
expect_failure "the station's allow-list names a test surface" "slice session uses the test-only slice cef_testing"

fresh_copy
echo 'target_link_libraries(Wardmere PRIVATE kestwin_testing)' >> "$scratch/tree/apps/Wardmere/CMakeLists.txt"
expect_failure "a program links a test surface" \
  "apps/Wardmere/CMakeLists.txt: Wardmere links the test-only library kestwin_testing"
