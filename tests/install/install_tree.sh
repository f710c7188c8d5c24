#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a Debian system gets: the exact
# listing, a program that runs from there, icons of the sizes their folders name, a manual
# page that renders cleanly, whose options (with their values' names), keys and files are
# exactly those of --help, as the README's tables are, and whose exit codes are the README's,
# an -h that is the help, versions that agree, and the desktop entry and AppStream metadata
# through their validators; and the Debian package when there is one of this tree. Exits 77
# (skipped) when only the validators are missing.
# Usage: install_tree.sh CMAKE BUILD_DIR SOURCE_DIR
set -uo pipefail
cmake=$1 build=$2 source=$3
id=io.github.aqo.loader
sizes=(16 22 24 32 48 64 128 256 512)

work=$(mktemp -d "${TMPDIR:-/tmp}/loader-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

expected=(bin/loader share/applications/$id.desktop share/bash-completion/completions/loader
  share/doc/loader/changelog.gz share/doc/loader/copyright
  share/man/man6/loader.6.gz share/metainfo/$id.metainfo.xml)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
listing=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$listing" != "$wanted" ]; then
  fail "installed files differ from the expected listing:"
  diff <(printf '%s\n' "$wanted") <(printf '%s\n' "$listing") >&2
fi
find "$prefix" -type f ! -perm -444 -printf 'FAIL: not readable by all: %P\n' | grep . >&2 && failures=$((failures + 1))
[ -x "$prefix/bin/loader" ] || fail "bin/loader is not executable"

loader=$prefix/bin/loader
"$loader" --headless --keys 0:esc >"$work/run.log" 2>&1 || fail "the installed loader exits $? for ESC at the warning"
help=$("$loader" --help) || fail "loader --help"
version=$("$loader" --version | awk '{print $2}')

man=$work/loader.6
gzip -dc "$prefix/share/man/man6/loader.6.gz" >"$man" || fail "loader.6.gz is not gzip"
# The versions every file states agree with the program's.
grep -q "^\.TH LOADER 6 [0-9-]* \"loader $version\"" "$man" || fail "the manual page's .TH is not for loader $version"
gzip -dc "$prefix/share/doc/loader/changelog.gz" | head -1 | grep -q "^[^ ]* ($version) " ||
  fail "the changelog's first entry is not $version"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"

# Roff writes a hyphen in an option as \- and changes fonts with \fX. The text reaches grep -q as
# a here-string: from a pipe, a grep that has its match before the last of the text is written
# makes the writer die of SIGPIPE, and pipefail takes that for a miss.
plain=$(sed 's/\\-/-/g; s/\\(mu/x/g; s/\\f[BIRP]//g' "$man")
# The options, keys and files the program's own table gives --help are the manual's and the
# README's, each with its value's name: none missing, none extra.
same_set() { # WHAT NAME_A LIST_A NAME_B LIST_B
  if [ "$(LC_ALL=C sort -u <<<"$3")" != "$(LC_ALL=C sort -u <<<"$5")" ]; then
    fail "$1 differ between $2 (<) and $4 (>):"
    diff <(LC_ALL=C sort -u <<<"$3") <(LC_ALL=C sort -u <<<"$5") | grep '^[<>]' >&2
  fi
}
# "NAME VALUE" per name, from items such as "-h,--help", "--snap MS:FILE ...", "--keys SCRIPT".
option_entries() {
  awk '{ value = ""; names = "";
         for (i = 1; i <= NF; i++) { w = $i; gsub(/[",]+$/, "", w); gsub(/^[",]+/, "", w);
           if (w ~ /^-/) { n = split(w, parts, ","); for (j = 1; j <= n; j++) names = names " " parts[j] }
           else if (w != "" && w != "...") value = w }
         n = split(names, list, " "); for (j = 1; j <= n; j++) print list[j] (value == "" ? "" : " " value) }'
}
help_options=$(printf '%s\n' "$help" | sed -n '/^Options:/,/^$/p' | sed -n 's/^  \(-[^ ]*\( [^ -][^ ]*\)*\)  .*/\1/p' | option_entries)
# Roff writes a hyphen in an option as \- and changes fonts with \fX. The text reaches grep -q as
# a here-string: from a pipe, a grep that has its match before the last of the text is written
# makes the writer die of SIGPIPE, and pipefail takes that for a miss.
plain=$(sed 's/\\-/-/g; s/\\(mu/x/g; s/\\f[BIRP]//g; s/\\%//g' "$man")
# The tags of a section's items (the line after .TP), without their font macro.
tags_of() { printf '%s\n' "$plain" | sed -n "/^\\.SH $1\$/,/^\\.SH /p" | awk 'tag { print } { tag = ($0 == ".TP") }' | sed 's/^\.[BIR]* //'; }
man_options=$(tags_of OPTIONS | option_entries)
readme_options=$(grep '^| `-' "$source/README.md" | cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`' | option_entries)
[ -n "$help_options" ] && [ -n "$man_options" ] && [ -n "$readme_options" ] || fail "no options found in --help, the manual or the README"
same_set "the options" "--help" "$help_options" "the manual's OPTIONS" "$man_options"
same_set "the options" "--help" "$help_options" "the README's table" "$readme_options"

key_names() { grep -oiE 'Ctrl\+[A-Za-z0-9]+|Alt\+[A-Za-z]+|\bF[0-9]+\b|\bPause\b|\bUp\b|\bDown\b|\bEsc\b|any key' | tr a-z A-Z; }
help_keys=$(printf '%s\n' "$help" | sed -n '/^Keys in the window:/,/^Held keys/p' | sed -n 's/^  \([^ ].*\)/\1/p' | key_names)
man_keys=$(tags_of KEYS | key_names)
readme_keys=$(sed -n '/^## Keys/,/^## /p' "$source/README.md" | grep '^| ' | cut -d'|' -f2 | key_names)
[ -n "$help_keys" ] || fail "no keys found in --help"
same_set "the keys" "--help" "$help_keys" "the manual's KEYS" "$man_keys"
same_set "the keys" "--help" "$help_keys" "the README's tables" "$readme_keys"

file_names() { grep -oE 'capture/[a-z]+NNNN(-raw)?\.[a-z0-9]+|\.NAME\.partPID|\$XDG_[A-Z_]+/loader/[a-z]+\.toml' | sort -u; }
help_files=$(printf '%s\n' "$help" | file_names)
man_files=$(tags_of FILES | file_names)
[ -n "$help_files" ] || fail "no files found in --help"
same_set "the files" "--help" "$help_files" "the manual's FILES" "$man_files"
for file in $help_files; do
  grep -qF -- "$file" "$source/README.md" || fail "the README does not name the file $file"
done
# -h, which --help and the manual offer, is the help.
[ "$("$loader" -h 2>&1)" = "$help" ] || fail "loader -h does not print the help"
readme_codes=$(sed -n '/^## Exit codes/,/^## /p' "$source/README.md" | grep -oE '^\| [0-9]+ ' | tr -dc '0-9\n')
[ -n "$readme_codes" ] || fail "no exit codes found in the README"
man_codes=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man" | grep -oE '^\.B [0-9]+$' | awk '{print $2}')
[ "$(printf '%s\n' $readme_codes | sort -n)" = "$(printf '%s\n' $man_codes | sort -n)" ] ||
  fail "exit codes: README has $(echo $readme_codes), the manual page $(echo $man_codes)"
if command -v groff >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$man" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
fi

# Each icon is a PNG of its folder's size, partly transparent and partly not (the logo on nothing).
for size in "${sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || { fail "$png is not a PNG"; continue; }
  [ $((16#${header:32:8})) -eq "$size" ] && [ $((16#${header:40:8})) -eq "$size" ] ||
    fail "the ${size}x${size} icon is $((16#${header:32:8}))x$((16#${header:40:8}))"
  if command -v identify >/dev/null; then
    opaque=$(identify -format '%[fx:mean.a]' "$png" 2>/dev/null)
    awk -v a="$opaque" 'BEGIN { exit !(a > 0.05 && a < 0.95) }' ||
      fail "the ${size}x${size} icon's mean opacity is ${opaque:-unknown}"
  fi
done

desktop=$prefix/share/applications/$id.desktop
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed"

skipped=()
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  skipped+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
  # The tree as a whole: the metainfo's launchable is the desktop entry that is there.
  out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
else
  skipped+=(appstreamcli)
fi

# The Debian package scripts/package.sh built, when it was built from this very tree (its copy's
# checksums): the files of this install and no more, the program in /usr/games and the documents
# under the package's name, each but the program (built with Debian's flags) the same bytes; the
# -dbgsym package with the program's debugging symbols; and not one lintian tag.
package_note=""
read -r package package_version < <(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$source/debian/changelog")
debs=("$source"/build-package/"${package}_${package_version}"_*.deb)
if [ ! -f "${debs[0]}" ]; then
  package_note="no Debian package in build-package/ (bash scripts/package.sh builds it)"
elif [ "$(cd "$source" && bash scripts/tree-files.sh | LC_ALL=C sort -z | xargs -0 sha256sum)" != \
       "$(cat "$source/build-package/tree.sha256" 2>/dev/null)" ]; then
  package_note="the package in build-package/ was built from another tree (bash scripts/package.sh builds it anew)"
else
  deb=${debs[0]}
  unpacked=$work/deb
  dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb cannot unpack $deb"
  # Besides the install's files, the package holds only its own lintian overrides.
  from_package=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v -e '/$' -e "^\./usr/share/lintian/overrides/$package\$" |
    sed "s|^\./usr/||; s|^games/|bin/|; s|^share/doc/$package/|share/doc/loader/|" | LC_ALL=C sort)
  if [ "$from_package" != "$listing" ]; then
    fail "the package's files differ from the install's:"
    diff <(printf '%s\n' "$listing") <(printf '%s\n' "$from_package") >&2
  fi
  while IFS= read -r file; do
    [ "$file" = bin/loader ] && continue
    in_package=$unpacked/usr/$(sed "s|^share/doc/loader/|share/doc/$package/|" <<<"$file")
    [ -f "$in_package" ] && { cmp -s "$prefix/$file" "$in_package" || fail "the package's $file differs from the install's"; }
  done <<<"$listing"
  "$unpacked/usr/games/loader" --headless --keys 0:esc >"$work/package-run.log" 2>&1 ||
    fail "the package's loader exits $? for ESC at the warning"
  build_id=$(LC_ALL=C readelf -n "$unpacked/usr/games/loader" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
  dbgsym=$source/build-package/$package-dbgsym_${package_version}_$(dpkg-deb -f "$deb" Architecture).deb
  if [ -z "$build_id" ] || [ ! -f "$dbgsym" ]; then
    fail "no -dbgsym package, or the program has no build ID"
  else
    grep -q "usr/lib/debug/\.build-id/${build_id:0:2}/${build_id:2}\.debug$" <<<"$(dpkg-deb -c "$dbgsym")" ||
      fail "$(basename "$dbgsym") holds no debugging symbols for build ID $build_id"
  fi
  if command -v lintian >/dev/null; then
    changes=${deb%.deb}.changes
    out=$(lintian -I --pedantic --fail-on error,warning,info,pedantic "$changes" 2>&1) ||
      fail "lintian finds tags in $(basename "$changes"): $(grep -v '^running with root privileges' <<<"$out")"
  else
    package_note="lintian is not installed: the package's tags were not checked"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  echo "every other check passed; not installed: ${skipped[*]} (Debian's desktop-file-utils, appstream)"
  exit 77
fi
echo "installed tree, manual page, icons and metadata all check out"
[ -z "$package_note" ] && echo "and so does the Debian package" || echo "not checked: $package_note"
