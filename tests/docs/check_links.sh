#!/usr/bin/env bash
# The documents' links: every relative link of README.md, ARCHITECTURE.md,
# docs/*.md and the folders' README.md files must name a file or folder that
# exists (and, for a link to a heading, a heading the target has), and every
# docs/... path they mention must exist. Prints each broken one with its file
# and fails; fails too when there is nothing to check.
#
#   check_links.sh <source root>     the project's documents
#   check_links.sh --self-test       plants broken links in a copy and expects
#                                    each to be named, and no good one
set -uo pipefail

# GitHub's anchor of a heading: lower case, punctuation dropped, spaces to
# hyphens.
slug() {
  printf '%s' "$1" | tr '[:upper:]' '[:lower:]' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# Whether the Markdown file $1 has a heading whose anchor is $2.
has_anchor() {
  local line text
  while IFS= read -r line; do
    text=$(printf '%s' "$line" | sed -E 's/^#+[[:space:]]+//; s/[[:space:]]+#*$//')
    [ "$(slug "$text")" = "$2" ] && return 0
  done < <(grep -E '^#{1,6}[[:space:]]' "$1")
  return 1
}

# check <root> <file>...: prints the broken links, one a line; the count of
# links and paths looked at goes to the file named by $checked.
check() {
  local root=$1; shift
  local file dir target path anchor n=0 broken=0
  for file in "$@"; do
    dir=$(dirname "$file")
    # Markdown links, [text](target); addresses and mail are not checked.
    while IFS= read -r target; do
      n=$((n + 1))
      case $target in http://* | https://* | mailto:*) continue ;; esac
      path=${target%%#*}
      anchor=
      [[ $target == *'#'* ]] && anchor=${target#*#}
      if [ -z "$path" ]; then
        path=$file
      else
        path=$dir/$path
      fi
      if [ ! -e "$path" ]; then
        echo "${file#"$root"/}: broken link ($target): no such file"
        broken=$((broken + 1))
      elif [ -n "$anchor" ] && [[ $path == *.md ]] && ! has_anchor "$path" "$anchor"; then
        echo "${file#"$root"/}: broken link ($target): no heading #$anchor in ${path#"$root"/}"
        broken=$((broken + 1))
      fi
    done < <(grep -oE '\[[^]]*\]\([^) ]+\)' "$file" | sed -E 's/^\[[^]]*\]\(([^) ]+)\)$/\1/')
    # docs/... paths mentioned anywhere, relative to the root.
    while IFS= read -r path; do
      n=$((n + 1))
      if [ ! -e "$root/$path" ]; then
        echo "${file#"$root"/}: broken path $path: no such file"
        broken=$((broken + 1))
      fi
    done < <(grep -oE '(^|[^A-Za-z0-9_./-])docs/[A-Za-z0-9_./-]*[A-Za-z0-9_]' "$file" |
      sed -E 's/^[^d]*//' | sort -u)
  done
  echo "$n" >"$checked"
  [ "$broken" = 0 ]
}

documents() {
  local root=$1 f
  for f in "$root/README.md" "$root/ARCHITECTURE.md" "$root"/docs/*.md "$root"/*/README.md; do
    [ -f "$f" ] && printf '%s\n' "$f"
  done
}

checked=$(mktemp)
trap 'rm -f "$checked"' EXIT

if [ "${1:-}" = --self-test ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp" "$checked"' EXIT
  mkdir -p "$tmp/docs" "$tmp/sub"
  cat >"$tmp/README.md" <<'EOF'
# Top
## A heading (`with/code`)
[good](docs/good.md) [good anchor](docs/good.md#second-part) [here](#top)
[good folder](sub) [web](https://example.org/x) and docs/good.md
[bad file](docs/missing.md) [bad anchor](docs/good.md#no-such-part)
[bad here](#nowhere) and docs/absent.md
[good code anchor](#a-heading-withcode)
EOF
  printf '# Good\n## Second part\n[up](../README.md#top) [bad up](../nothing.md)\n' >"$tmp/docs/good.md"
  out=$(check "$tmp" "$tmp/README.md" "$tmp/docs/good.md")
  status=$?
  fail=0
  [ $status != 0 ] || { echo "self-test: broken links passed"; fail=1; }
  for want in 'docs/missing.md' 'docs/good.md#no-such-part' '#nowhere' 'docs/absent.md' '../nothing.md'; do
    grep -qF -- "$want" <<<"$out" || { echo "self-test: not named: $want"; fail=1; }
  done
  for good in '(docs/good.md)' 'docs/good.md#second-part' '(#top)' '(sub)' 'example.org' \
    '#a-heading-withcode' '../README.md#top'; do
    ! grep -qF -- "$good" <<<"$out" || { echo "self-test: a good link named broken: $good"; fail=1; }
  done
  [ $fail = 0 ] || { printf 'the check said:\n%s\n' "$out"; exit 1; }
  echo "self-test: the 5 broken links named, the 7 good ones not"
  exit 0
fi

root=${1:?usage: check_links.sh <source root> | --self-test}
root=${root%/}
mapfile -t files < <(documents "$root")
[ ${#files[@]} -ge 3 ] || { echo "docs.links: found ${#files[@]} documents under $root, expected README.md, ARCHITECTURE.md and docs/"; exit 1; }
[ -f "$root/README.md" ] && [ -f "$root/ARCHITECTURE.md" ] || { echo "docs.links: README.md or ARCHITECTURE.md missing under $root"; exit 1; }
check "$root" "${files[@]}"
status=$?
n=$(cat "$checked")
[ "${n:-0}" -gt 0 ] || { echo "docs.links: no link found in ${#files[@]} documents: nothing was checked"; exit 1; }
if [ $status = 0 ]; then
  echo "docs.links: $n links and docs/ paths in ${#files[@]} documents, all resolve"
else
  echo "docs.links: broken links above"
fi
exit $status
