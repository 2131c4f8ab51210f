#!/usr/bin/env bash
# Fails when lines that a change touches are not formatted as .clang-format says. The change is
# the work since the merge-base with origin/main (or main); on main itself, or where neither
# exists (a fresh clone with no remote), the last commit. Working-tree edits count too.
# Only the touched lines are checked, so editing a line of an old file does not ask for the
# whole file. Skipped when clang-format is missing. WARDMERE_FORMAT_BASE=<commit> sets the base.
set -euo pipefail
cd "$(dirname "$0")/.."

format_diff=$(command -v clang-format-diff || ls /usr/bin/clang-format-diff-* 2>/dev/null | sort -V | tail -1 || true)
if ! command -v clang-format >/dev/null || [ -z "$format_diff" ]; then
  echo "check-format: clang-format is not installed; skipped"
  exit 0
fi
if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo "check-format: not a git checkout with a commit; skipped"
  exit 0
fi

head=$(git rev-parse HEAD)
base=${WARDMERE_FORMAT_BASE:-}
if [ -z "$base" ]; then
  for ref in origin/main main; do
    if git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
      candidate=$(git merge-base HEAD "$ref" || true)
      if [ -n "$candidate" ] && [ "$candidate" != "$head" ]; then
        base=$candidate
        break
      fi
    fi
  done
fi
if [ -z "$base" ]; then
  if git rev-parse --verify -q "HEAD~^{commit}" >/dev/null; then
    base=$(git rev-parse HEAD~)
  else
    echo "check-format: the last commit has no parent here (a shallow clone?); skipped"
    exit 0
  fi
fi

folders=(apps platform shared sharedportable tools tests benchmarks fuzz)
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
# The changed lines (a moved file counts only for its edited lines), run through clang-format.
out=$(git diff -M -U0 --no-color "$base" -- "${existing[@]}" | "$format_diff" -p1 -regex '.*\.(cpp|h)') || true
if [ -z "$out" ]; then
  echo "check-format: the lines changed since ${base:0:12} are formatted"
  exit 0
fi
echo "$out"
echo "check-format: lines changed since ${base:0:12} are not formatted; to fix them run:" >&2
echo "  git diff -M -U0 --no-color ${base:0:12} | $format_diff -p1 -i -regex '.*\.(cpp|h)'" >&2
exit 1
