#!/usr/bin/env bash
# The manual pages the build made name everything --help names: every option and setting of
# `zombrel --help` and its exit codes, every command of nimbtool with its arguments and options;
# man reads them without a warning; and the README's exit codes are those of --help.
#
#   tests/docs/man_pages_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The page as a reader sees it, in ASCII, each paragraph on one line (no words broken).
page_text() {
  LC_ALL=C MANWIDTH=10000 man --warnings -l "$1" 2>"$scratch/warnings" | col -b
  if [ -s "$scratch/warnings" ]; then
    fail "man $1: $(cat "$scratch/warnings")"
  fi
}

# `name` stands in `text` as a word of its own (not inside a longer option or name).
names() {
  local text=$1 name=$2
  grep -qE -- "(^|[^A-Za-z0-9_-])$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')([^A-Za-z0-9_-]|$)" \
    <<<"$text"
}

# The options a --help lists: the names in the first column of its Options section
# ("-h,--help", "--nodes INT=1"), not words of their descriptions.
option_names() {
  sed -n '/^Options:/,/^$/p' | awk '/^  -/ {print $1}' | tr ',' '\n' | sed 's/=.*//' | sort -u
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zombrel-man-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for page in zombrel nimbtool nimbtool-web; do
  [ -s "$build/man/$page.1.gz" ] || fail "the build made no $build/man/$page.1.gz"
done

# ---- zombrel ----
help=$(env -i "$build/zombrel" --help)
zombrel_page=$(page_text "$build/man/zombrel.1.gz")
# The options: of the usage and of the option list (the lines that start with "  -").
options=$( (sed -n '/^usage:/,/^$/p' <<<"$help"; grep -E '^  -' <<<"$help") |
  grep -oE -- '(^|[ ,[|])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[ ,[|]//' | sort -u)
[ -n "$options" ] || fail "found no options in zombrel --help"
for option in $options; do
  names "$zombrel_page" "$option" || fail "zombrel(1) does not name the option $option"
done
# The settings: "  NAME not set (default: ...)" in a clean environment.
settings=$(grep -oE '^  [A-Za-z_][A-Za-z0-9_<>]* not set' <<<"$help" | awk '{print $1}')
[ "$(wc -l <<<"$settings")" -ge 10 ] || fail "found few settings in zombrel --help: $settings"
for setting in $settings; do
  names "$zombrel_page" "$setting" || fail "zombrel(1) does not name the setting $setting"
done
# The forms of the caller's line.
for form in fd:N fd:N:raw stdio tcp:ADDR:PORT; do
  grep -qF -- "$form" <<<"$help" || fail "zombrel --help does not name the line form $form"
  grep -qF -- "$form" <<<"$zombrel_page" || fail "zombrel(1) does not name the line form $form"
done
# The exit codes, and each of them in the README's section on them.
codes=$(sed -n '/^Exit codes:/,/^$/p' <<<"$help" | grep -oE '^  [0-9]+' | tr -d ' ')
[ -n "$codes" ] || fail "found no exit codes in zombrel --help"
exit_status=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$zombrel_page")
readme_codes=$(sed -n '/^### Exit codes/,/^#/p' "$source/README.md")
for code in $codes; do
  grep -qE "^ +$code( |$)" <<<"$exit_status" || fail "zombrel(1) lacks the exit code $code"
  names "$readme_codes" "$code" || fail "the README's exit codes lack $code"
done

# ---- nimbtool ----
nimbtool_page=$(page_text "$build/man/nimbtool.1.gz")
# The commands as --help lists them, and those of a command of commands (ral build, ral dump).
commands=$("$build/nimbtool" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF {print $1}')
[ -n "$commands" ] || fail "found no commands in nimbtool --help"
all=()
for command in $commands; do
  inner=$("$build/nimbtool" "$command" --help | sed -n '/^Subcommands:/,/^$/p' |
    awk 'NR > 1 && NF {print $1}')
  all+=("$command")
  for sub in $inner; do all+=("$command $sub"); done
done
for command in "${all[@]}"; do
  grep -qF "nimbtool $command" <<<"$nimbtool_page" || fail "nimbtool(1) lacks nimbtool $command"
  # shellcheck disable=SC2086
  help=$("$build/nimbtool" $command --help)
  for option in $(option_names <<<"$help"); do
    names "$nimbtool_page" "$option" || fail "nimbtool(1) lacks $option of nimbtool $command"
  done
  for argument in $(sed -n '/^Positionals:/,/^$/p' <<<"$help" | awk 'NR > 1 && NF {print $1}'); do
    names "$nimbtool_page" "$argument" || fail "nimbtool(1) lacks $argument of nimbtool $command"
  done
done
for option in $("$build/nimbtool" --help | option_names); do
  names "$nimbtool_page" "$option" || fail "nimbtool(1) lacks nimbtool's own option $option"
done

# ---- nimbtool web, a page of its own ----
web_page=$(page_text "$build/man/nimbtool-web.1.gz")
for option in $("$build/nimbtool" web --help | option_names); do
  names "$web_page" "$option" || fail "nimbtool-web(1) lacks $option of nimbtool web"
done

[ $status -eq 0 ] && echo "the manual pages name all ${#all[@]} commands, $(wc -w <<<"$options") options, $(wc -w <<<"$settings") settings and $(wc -w <<<"$codes") exit codes"
exit $status
