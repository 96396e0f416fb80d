#!/bin/sh
# Writes a help2man include file (argument 2) with a COMMANDS section: the
# --help of every subcommand of the tool (argument 1), and of theirs, less
# the closing text they share with the tool's own --help, in man markup.
set -eu
tool=$1
out=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$tool" --help >"$scratch/main"

# The names listed under "Subcommands:" in a help text.
subcommands() {
  awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on { exit }' "$1"
}

# How many lines at the end of file 2 are the same as the end of file 1.
shared_tail() {
  tac "$1" >"$scratch/tail1"
  tac "$2" >"$scratch/tail2"
  awk 'NR == FNR { line[FNR] = $0; count = FNR; next }
       !done && FNR <= count && line[FNR] == $0 { shared = FNR; next }
       { done = 1 }
       END { print shared + 0 }' "$scratch/tail1" "$scratch/tail2"
}

# One help text as man markup: "  NAME   description" rows become tagged
# paragraphs, other lines plain paragraphs.
to_roff() {
  awk 'function escape(text) {
         gsub(/\\/, "\\e", text)
         if (text ~ /^[.\047]/) text = "\\&" text
         return text
       }
       /^[ \t]*$/ { next }
       /^        +[^ ]/ { text = $0; sub(/^ +/, "", text); print escape(text); next }
       /^  [^ ]/ {
         text = substr($0, 3)
         if (match(text, /   */)) {
           print ".TP"; print escape(substr(text, 1, RSTART - 1)); print escape(substr(text, RSTART + RLENGTH))
         } else {
           print ".TP"; print escape(text)
         }
         next
       }
       { print ".PP"; print escape($0) }'
}

section() {
  words=$1
  # shellcheck disable=SC2086 # the command words are split on purpose
  "$tool" $words --help >"$scratch/help"
  keep=$(( $(wc -l <"$scratch/help") - $(shared_tail "$scratch/main" "$scratch/help") ))
  printf '.SS "qelchrono %s"\n' "$words"
  head -n "$keep" "$scratch/help" | to_roff
  cp "$scratch/help" "$scratch/help-$(printf '%s' "$words" | tr ' ' '-')"
}

{
  echo "[COMMANDS]"
  for command in $(subcommands "$scratch/main"); do
    section "$command"
    for nested in $(subcommands "$scratch/help-$command"); do section "$command $nested"; done
  done
} >"$out"
