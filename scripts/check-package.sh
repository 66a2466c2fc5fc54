#!/usr/bin/env bash
# Checks the Debian package that `scripts/setup.sh package` made, as a
# distribution and then a user would:
#
#   1. lintian finds no error; the desktop entry and the AppStream data
#      validate; the manual page renders without a warning;
#   2. the package installs with apt-get, with what it depends on;
#   3. the installed program prints its version, and `check` on the installed
#      sample file gives what the program built here gives (which needs the
#      installed code table);
#   4. the installed program, started on a virtual display (Xvfb), shows its
#      main window;
#   5. apt-get purge removes it, and nothing of it is left in /usr.
#
#   scripts/check-package.sh [PACKAGE.deb]
#
# Without an argument, the package in build-package/ (PACKAGE_BUILD_DIR).
# Installs what it needs with apt-get (through sudo when not root); the
# package is installed and removed with apt-get, so this runs on a machine
# where that may be done, as CI's.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PACKAGE_BUILD_DIR:-$here/build-package}"
# shellcheck source=install-packages.sh
source "$here/scripts/install-packages.sh"

fail() {
    echo "check-package: $*" >&2
    exit 1
}
step_start=$SECONDS
step() {
    echo "== $* (a los $((SECONDS - step_start)) s)"
}

if [ $# -ge 1 ]; then
    deb="$1"
else
    shopt -s nullglob
    debs=("$build"/solvanta-editor_*.deb)
    shopt -u nullglob
    [ ${#debs[@]} -eq 1 ] || fail "se esperaba un paquete en $build (scripts/setup.sh package), hay ${#debs[@]}"
    deb="${debs[0]}"
fi
deb="$(realpath "$deb")"
version="$(dpkg-deb -f "$deb" Version)"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

install_missing lintian desktop-file-utils appstream man-db xvfb xdotool locales
ensure_locale es_CL.UTF-8

work="$(mktemp -d)"
xvfb_pid=""
editor_pid=""
cleanup() {
    [ -z "$editor_pid" ] || kill "$editor_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# ---- 1. as a distribution checks it -----------------------------------------

step "lintian $(basename "$deb")"
lintian --fail-on error --display-level ">=warning" "$deb" || fail "lintian encontró errores"

step "entrada de escritorio, datos AppStream y página de manual"
dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/cl.solvanta.editor.desktop"
metainfo="$work/root/usr/share/metainfo/cl.solvanta.editor.metainfo.xml"
manpage="$work/root/usr/share/man/man1/solvanta-editor.1.gz"
for f in "$desktop" "$metainfo" "$manpage"; do
    [ -f "$f" ] || fail "falta ${f#"$work/root"} en el paquete"
done
said="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
# The whole tree: the AppStream data with the desktop entry and icon it names.
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "los datos AppStream no tienen la versión $version"
LC_ALL=es_CL.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l no muestra la página"
[ ! -s "$work/man.err" ] || fail "la página de manual da avisos: $(cat "$work/man.err")"
# Every command and option of `solvanta-editor --help`.
for command in convert export check summary compare; do
    grep -q -- "solvanta-editor $command" "$work/man.txt" ||
        fail "la página de manual no muestra «solvanta-editor $command»"
done
for option in --from --to --force --utf8 --csv --help --version; do
    grep -q -- "$option" "$work/man.txt" || fail "la página de manual no explica $option"
done

# ---- 2. installed -----------------------------------------------------------

step "apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "$deb"
dpkg-query -L solvanta-editor >"$work/files"

# ---- 3. the installed program on the command line ---------------------------

step "solvanta-editor --version"
[ "$(command -v solvanta-editor)" = /usr/bin/solvanta-editor ] ||
    fail "solvanta-editor no está en /usr/bin"
said="$(solvanta-editor --version)"
echo "$said"
[ "$said" = "solvanta-editor $version" ] || fail "se esperaba «solvanta-editor $version»"

step "solvanta-editor check del archivo de ejemplo instalado"
sample=/usr/share/doc/solvanta-editor/examples/ejemplo-posicion.txt
status=0
LC_ALL=es_CL.UTF-8 solvanta-editor check --from position "$sample" >"$work/check.txt" 2>&1 ||
    status=$?
cat "$work/check.txt"
# The sample has six errors on purpose, two of them codes that are not in
# the code table: check finds them all, and ends with status 1.
[ "$status" -eq 1 ] || fail "check terminó con estado $status; se esperaba 1"
[ "$(tail -n 1 "$work/check.txt")" = "6 problemas en 6 líneas." ] ||
    fail "check no encontró los seis errores del ejemplo"
# The same as the program built here says of the sample, beside its own code
# table: the installed one read its table from /usr/share/solvanta-editor.
built="$build/src/solvanta-editor"
if [ -x "$built" ]; then
    status=0
    LC_ALL=es_CL.UTF-8 "$built" check --from position "$sample" >"$work/check-built.txt" 2>&1 ||
        status=$?
    diff -u "$work/check-built.txt" "$work/check.txt" ||
        fail "check del programa instalado difiere del programa compilado"
fi

# ---- 4. the installed program's window ----------------------------------------

step "ventana principal en Xvfb"
display=""
for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || fail "no hay un número de pantalla libre para Xvfb"
Xvfb "$display" -noreset -nolisten tcp -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb no arrancó: $(cat "$work/xvfb.log")"
    sleep 0.2
done
DISPLAY="$display" xdotool getdisplaygeometry >/dev/null || fail "Xvfb no responde"
mkdir -p "$work/config" "$work/data"
env DISPLAY="$display" LC_ALL=es_CL.UTF-8 QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    /usr/bin/solvanta-editor >"$work/editor.log" 2>&1 &
editor_pid=$!
window=""
for _ in $(seq 150); do
    window="$(DISPLAY="$display" xdotool search --onlyvisible --name 'Editor de Archivos de Solvanta' 2>/dev/null | head -n 1)" || true
    [ -n "$window" ] && break
    kill -0 "$editor_pid" 2>/dev/null || fail "el programa terminó sin mostrar su ventana: $(cat "$work/editor.log")"
    sleep 0.2
done
[ -n "$window" ] || fail "la ventana principal no apareció en 30 s: $(cat "$work/editor.log")"
echo "ventana: $(DISPLAY="$display" xdotool getwindowname "$window")"
kill "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
editor_pid=""
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# ---- 5. removed -------------------------------------------------------------

step "apt-get purge solvanta-editor"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y solvanta-editor
state="$(dpkg-query -W -f='${Status}' solvanta-editor 2>/dev/null || true)"
case "$state" in
"" | *not-installed) ;;
*) fail "el paquete sigue en el sistema: $state" ;;
esac
left=()
while IFS= read -r f; do
    [ -d "$f" ] && continue # folders shared with other packages stay
    if [ -e "$f" ] || [ -L "$f" ]; then left+=("$f"); fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "quedaron archivos del paquete: ${left[*]}"
found="$(find /usr -iname '*solvanta*' 2>/dev/null)"
[ -z "$found" ] || fail "quedó en /usr: $found"
# The file types' list of programs is made anew when a desktop entry goes.
cache=/usr/share/applications/mimeinfo.cache
[ ! -f "$cache" ] || ! grep -q cl.solvanta.editor "$cache" || fail "$cache aún nombra el programa"

step "paquete revisado"
