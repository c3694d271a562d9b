#!/usr/bin/env bash
# Installs the build into a temporary root and checks that an installed copy is whole: every
# file in its place, the desktop entry, AppStream data and manual pages valid, the manual in
# step with the options the command line knows, and the Debian package built, listed and (as
# root) installed, run and removed again.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

root="$work/root"
DESTDIR="$root" cmake --install "$build_dir" --prefix /usr >/dev/null

expected=(
  usr/bin/twinfold
  usr/bin/velmor-twinfold
  usr/share/applications/velmor-twinfold.desktop
  usr/share/metainfo/velmor-twinfold.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/velmor-twinfold.svg
  usr/share/man/man1/twinfold.1
  usr/share/man/man1/velmor-twinfold.1
  usr/share/bash-completion/completions/twinfold
  usr/share/zsh/vendor-completions/_twinfold
  usr/lib/systemd/user/twinfold.service
  usr/share/velmor-twinfold/help/index.html
  usr/share/velmor-twinfold/help/index.en.html
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/velmor-twinfold.png")
done
for lng in "$source_dir"/lang/*.lng; do
  [ -e "$lng" ] && expected+=("usr/share/velmor-twinfold/$(basename "$lng")")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: /$file"
done
[ -x "$root/usr/bin/twinfold" ] || fail "twinfold is not executable"

# Each PNG has the size its folder names.
for size in 16 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/velmor-twinfold.png"
  if [ -f "$png" ]; then
    dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
  fi
done

# An installed copy keeps its data in the user's configuration folder, never beside /usr/bin,
# and finds a language file named without a folder among the installed ones.
config="$work/config"
XDG_CONFIG_HOME="$config" "$root/usr/bin/twinfold" tasks >/dev/null 2>&1 || true
[ ! -e "$root/usr/bin/Posl.ofs" ] || fail "the installed twinfold wrote its data file beside itself"
[ -d "$config/velmor-twinfold" ] || fail "the installed twinfold did not use \$XDG_CONFIG_HOME/velmor-twinfold"
for lng in "$source_dir"/lang/*.lng; do
  [ -e "$lng" ] || continue
  mkdir -p "$work/src/a" "$work/dst"
  XDG_CONFIG_HOME="$config" "$root/usr/bin/twinfold" sync "$work/src/a" "$work/dst" --dry-run \
    --lang "$(basename "$lng")" >/dev/null 2>&1 || fail "--lang $(basename "$lng") is not found when installed"
done

desktop-file-validate "$root/usr/share/applications/velmor-twinfold.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/velmor-twinfold.metainfo.xml" >/dev/null ||
  fail "AppStream data: $(appstreamcli validate --no-net "$root/usr/share/metainfo/velmor-twinfold.metainfo.xml" 2>&1)"
grep -q "ExecStart=/usr/bin/twinfold daemon" "$root/usr/lib/systemd/user/twinfold.service" ||
  fail "the user service does not start /usr/bin/twinfold daemon"
bash -n "$root/usr/share/bash-completion/completions/twinfold" || fail "bash completion"

for page in twinfold velmor-twinfold; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# Every option the command line's parser knows is documented, and the page documents no other.
# CLI11 names an option's forms in one string ("-y,--yes", "--hidden,!--no-hidden").
known=$(grep -ohE '"!?--?[a-z][a-z-]*(,!?--?[a-z][a-z-]*)*"' "$source_dir"/src/cli/*.cpp |
  tr -d '"!' | tr ',' '\n' | sort -u)
documented=$(sed -n '1,/^\.SH EXIT STATUS/p' "$source_dir/man/twinfold.1" | sed 's/\\-/-/g' | grep -oE '(^|[^a-z-])--?[a-z][a-z-]*' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u)
for option in $known; do
  grep -qx -- "$option" <<<"$documented" || fail "option $option is not in twinfold(1)"
done
for option in $documented; do
  grep -qx -- "$option" <<<"$known" || fail "twinfold(1) documents $option, which the parser does not know"
done

# The Debian package.
package_dir="$work/package"
(cd "$build_dir" && cpack -G DEB -B "$package_dir" >/dev/null) || fail "cpack -G DEB"
deb=$(ls "$package_dir"/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package was built"
else
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')
  for file in "${expected[@]}"; do
    grep -qx -- "$file" <<<"$listing" || fail "not in the package: /$file"
  done
  info=$(dpkg-deb -f "$deb" Package Section Depends)
  grep -q "^Section: utils" <<<"$info" || fail "package section: $info"
  grep -q "^Depends: .*libqt6widgets6" <<<"$info" || fail "package dependencies: $info"
  grep -q "^Depends: .*libicu[0-9]" <<<"$info" || fail "package dependencies (ICU): $info"
  grep -q "^Depends: .*qt6-translations-l10n" <<<"$info" || fail "package dependencies: $info"
  grep -q "^Depends: .*libxxhash0" <<<"$info" || fail "package dependencies (xxHash): $info"
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed (dpkg -i needs root)"
  elif dpkg-query -W -f='${Status}' velmor-twinfold 2>/dev/null | grep -q "install ok installed"; then
    echo "velmor-twinfold is already installed on this machine: the package is not installed over it"
  else
    trap 'dpkg -r velmor-twinfold >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    if dpkg -i "$deb" >/dev/null; then
      /usr/bin/twinfold --help >/dev/null || fail "/usr/bin/twinfold --help"
      [ -f /usr/share/applications/velmor-twinfold.desktop ] || fail "desktop entry not installed"
    else
      fail "dpkg -i"
    fi
    dpkg -r velmor-twinfold >/dev/null || fail "dpkg -r"
    [ ! -e /usr/bin/twinfold ] || fail "/usr/bin/twinfold left after dpkg -r"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed copy and package complete"
