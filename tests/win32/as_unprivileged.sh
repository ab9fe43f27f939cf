#!/usr/bin/env bash
# Runs a console test program of a cross build under wine as an unprivileged
# user, with MORVANE_REFUSING_FOLDER naming a folder that refuses that user
# new files while the file writable.txt in it may be written. That is where a
# save must write the file in place; root may create files anywhere, and
# Windows code cannot set such a folder up under wine, which keeps no ACLs.
#
#   as_unprivileged.sh BUILD_DIR PROGRAM [ARGS...]
#
# Run as root, the program runs as nobody (65534) in a wine prefix of its own,
# BUILD_DIR/wineprefix-unprivileged, made on first use (about 10 s); run as
# anyone else, as that user in the build's console prefix BUILD_DIR/wineprefix.
# Exits 77 (skipped) when root has no setpriv to drop its rights with.
set -uo pipefail

build=${1:?build folder}
program=${2:?program}
shift 2

export WINEDEBUG=${MORVANE_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# The loader for the program's machine type, from the machine field of its PE header.
offset=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
case $(od -An -tx2 -j$((offset + 4)) -N2 "$program" | tr -d ' ') in
  8664) wine=/usr/lib/wine/wine64 ;;
  *) wine=/usr/lib/wine/wine ;;
esac
[[ -x $wine ]] || wine=$(command -v wine) || { echo "no wine loader" >&2; exit 125; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/morvane-refusing.XXXXXX") || exit 125
trap 'chmod u+w "$folder"; rm -rf "$folder"' EXIT
touch "$folder/writable.txt"
chmod 666 "$folder/writable.txt"
chmod 755 "$folder"

if ((EUID == 0)); then
  command -v setpriv >/dev/null || { echo "setpriv is missing: cannot drop root's rights" >&2; exit 77; }
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$build/home-unprivileged")
  prefix=$build/wineprefix-unprivileged
  mkdir -p "$build/home-unprivileged" "$prefix"
  chown 65534:65534 "$build/home-unprivileged" "$prefix"
  if [[ ! -f $prefix/system.reg ]]; then
    echo "creating the wine prefix $prefix" >&2
    WINEPREFIX=$prefix "${as[@]}" "$wine" wineboot -i >/dev/null 2>&1
  fi
else
  as=(env)
  prefix=$build/wineprefix
  chmod 555 "$folder"  # the owner's own folder, closed to new files
fi

WINEPREFIX=$prefix MORVANE_REFUSING_FOLDER="Z:${folder//\//\\}" "${as[@]}" "$wine" "$program" "$@"
status=$?
# End the user's wine session now rather than when its server times out.
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$prefix "${as[@]}" "$server" -k 2>/dev/null
exit "$status"
