#!/usr/bin/env bash
# docs/HACKING.md maps the code with a line per file: every file under src/ is named there, as
# itself or as its pair (`src/x/name.{h,cpp}`), and every file it names is there.
#
#   tests/docs/code_map_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
map=docs/HACKING.md
status=0
while IFS= read -r file; do
  stem=${file%.*}
  if ! grep -qF "\`$file\`" "$map" && ! grep -qF "\`$stem.{h,cpp}\`" "$map"; then
    echo "FAIL: $map does not name $file" >&2
    status=1
  fi
done < <(git ls-files src 2>/dev/null || find src -type f)
while IFS= read -r named; do
  case $named in
    *'.{h,cpp}') for end in h cpp; do
        [ -e "${named%.\{h,cpp\}}.$end" ] || { echo "FAIL: $map names ${named%.\{h,cpp\}}.$end, which is not there" >&2; status=1; }
      done ;;
    *) [ -e "$named" ] || { echo "FAIL: $map names $named, which is not there" >&2; status=1; } ;;
  esac
done < <(grep -o '^- `src/[^`]*`' "$map" | sed 's/^- `//; s/`$//')
exit $status
