#!/usr/bin/env bash
# Lints every QML file of the application and the tests. Fails on syntax errors and on
# qmllint's own errors; warnings about the C++ types registered at run time are expected.
set -uo pipefail
cd "$(dirname "$0")/.."
QMLLINT=/usr/lib/qt6/bin/qmllint
mapfile -t files < <(find app tests -name '*.qml' | sort)
[ ${#files[@]} -eq 0 ] && exit 0
status=0
for f in "${files[@]}"; do
  out=$("$QMLLINT" -I app --unqualified disable --import disable --unused-imports disable \
        --compiler disable "$f" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] && echo "$out" | grep -qE '(^|\s)(Error|error):|SyntaxError|Expected token'; then
    echo "$out"
    status=1
  fi
done
if [ $status -eq 0 ]; then echo "qmllint: ${#files[@]} QML files checked"; fi
exit $status
