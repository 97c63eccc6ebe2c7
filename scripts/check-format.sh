#!/usr/bin/env bash
# Checks that every C++ file the repository tracks is formatted as .clang-format says, and
# names each one that is not (with the lines clang-format would change). Exit 1 on a difference.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format the files in place instead
set -euo pipefail
cd "$(dirname "$0")/.."
FIX=0
case "${1:-}" in
  --fix) FIX=1 ;;
  "") ;;
  *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "$FIX" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 -P "$(nproc)" clang-format -i
  exit 0
fi
# clang-format names each file that differs in its warnings ("FILE:LINE:COL: error: ...").
report="$(printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 -P "$(nproc)" \
  clang-format --dry-run --Werror 2>&1 >/dev/null || true)"
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if ((${#bad[@]})); then
  for f in "${bad[@]}"; do
    echo "not formatted: $f"
    diff -u "$f" <(clang-format "$f") | head -n 20 || true
  done
  echo "${#bad[@]} file(s) differ from .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "formatting: ${#files[@]} C++ files as .clang-format says"
