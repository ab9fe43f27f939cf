#!/usr/bin/env bash
# Runs a console test program of a cross build under wine as an unprivileged
# user, with MORVANE_REFUSING_FOLDER naming a folder that refuses that user
# new files while the file writable.txt in it may be written. That is where a
# save must write the file in place; root may create files anywhere, and
# Windows code cannot set such a folder up under wine, which keeps no ACLs.
#
#   as_unprivileged.sh BUILD_DIR PROGRAM [ARGS...]
#
# Run as root, the program runs as nobody (65534) from a scratch folder of
# nobody's own under /tmp, holding a copy of the program, nobody's home and a
# wine prefix made for this run (about 10 s): the build tree may sit where
# nobody cannot enter, as in root's home. The folder goes when the run ends,
# also when it is interrupted, or else with the next run. Run as anyone else, it runs as that
# user in the build's console prefix BUILD_DIR/wineprefix.
# Exits 77 (skipped) only when root has no setpriv to drop its rights with.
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
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)

if ((EUID == 0)); then
  command -v setpriv >/dev/null || { echo "setpriv is missing: cannot drop root's rights" >&2; exit 77; }
  # A run killed outright (SIGKILL, a machine stopped) runs no trap: the next
  # run removes its scratch folder, named after the run's process, once that
  # process is gone.
  for stale in /tmp/morvane-unprivileged.*.*; do
    [[ -d $stale ]] || continue
    owner=${stale#/tmp/morvane-unprivileged.}
    owner=${owner%%.*}
    [[ $owner =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null || continue
    echo "removing $stale, left by an interrupted run" >&2
    WINEPREFIX=$stale/wineprefix setpriv --reuid=65534 --regid=65534 --clear-groups "$server" -k 2>/dev/null
    rm -rf "$stale"
  done
  scratch=$(mktemp -d "/tmp/morvane-unprivileged.$$.XXXXXX") || exit 125
  prefix=$scratch/wineprefix
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$scratch/home")
  # Set before anything is made in it, so that whatever ends the run removes
  # the scratch folder with the prefix in it (some 700 MB); nobody's wine
  # session is ended now rather than when its server times out.
  trap 'WINEPREFIX=$prefix "${as[@]}" "$server" -k 2>/dev/null; rm -rf "$scratch"' EXIT
  trap 'exit 143' TERM INT HUP
  # The refusing folder is root's, inside nobody's scratch folder.
  folder=$scratch/refusing
  mkdir "$folder" "$scratch/home" "$prefix" || exit 125
  cp "$program" "$scratch/program.exe" || exit 125
  chmod 755 "$scratch/program.exe" "$folder"
  chown 65534:65534 "$scratch" "$scratch/home" "$prefix"
  program=$scratch/program.exe
  echo "creating the wine prefix $prefix" >&2
  WINEPREFIX=$prefix "${as[@]}" "$wine" wineboot -i >/dev/null 2>&1 &
  wait $!
else
  folder=$(mktemp -d "${TMPDIR:-/tmp}/morvane-refusing.XXXXXX") || exit 125
  prefix=$build/wineprefix
  as=(env)
  # The console prefix is shared with other tests: its session is left to end by itself.
  trap 'chmod u+w "$folder"; rm -rf "$folder"' EXIT
  trap 'exit 143' TERM INT HUP
fi
touch "$folder/writable.txt"
chmod 666 "$folder/writable.txt"
((EUID == 0)) || chmod 555 "$folder"  # the owner's own folder, closed to new files

# In the background, so that a timeout's TERM reaches the trap at once.
WINEPREFIX=$prefix MORVANE_REFUSING_FOLDER="Z:${folder//\//\\}" "${as[@]}" "$wine" "$program" "$@" &
wait $!
