#!/usr/bin/env bash
# Usage: packagecheck.sh PACKAGE_DIR
# The Debian packages that scripts/package built into PACKAGE_DIR: their layout, what the
# headless programs link and pull in, lintian, the desktop entry and the AppStream data; then,
# installed (as root, as CI runs), the programs' versions against the package's, the window's
# settings file in a fresh XDG_CONFIG_HOME shared with matrixctl, and a purge that leaves nothing.
set -euo pipefail
dir=$1
shopt -s nullglob
gui=("$dir"/matrix-controller_*.deb)
tools=("$dir"/matrix-controller-tools_*.deb)
if ((${#gui[@]} != 1 || ${#tools[@]} != 1)); then
  echo "FAIL: no packages in $dir: run bash scripts/package first" >&2
  exit 1
fi
if (($(id -u) != 0)); then
  echo "FAIL: installing the packages needs root (CI runs as root)" >&2
  exit 1
fi
work=$(mktemp -d)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq matrix-controller matrix-controller-tools \
    >/dev/null 2>&1 || true
}
trap 'purge; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

echo "== layout"
dpkg-deb -x "${gui[0]}" "$work/gui"
dpkg-deb -x "${tools[0]}" "$work/tools"
gui_files=(
  usr/bin/matrix-controller
  usr/share/applications/matrix-controller.desktop
  usr/share/metainfo/org.example.MatrixController.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/matrix-controller.svg
  usr/share/icons/hicolor/48x48/apps/matrix-controller.png
  usr/share/icons/hicolor/128x128/apps/matrix-controller.png
  usr/share/icons/hicolor/256x256/apps/matrix-controller.png
  usr/share/man/man1/matrix-controller.1.gz
)
tools_files=(
  usr/bin/matrixctl
  usr/bin/matrix-web
  lib/systemd/system/matrix-web.service
  lib/systemd/system/matrix-web@.service
  etc/matrix-web/default.conf
  usr/share/bash-completion/completions/matrixctl
  usr/share/man/man1/matrixctl.1.gz
  usr/share/man/man1/matrix-web.1.gz
)
for f in "${gui_files[@]}"; do [[ -f $work/gui/$f ]] || fail "matrix-controller lacks /$f"; done
for f in "${tools_files[@]}"; do [[ -f $work/tools/$f ]] || fail "matrix-controller-tools lacks /$f"; done
for size in 48 128 256; do
  got=$(identify -format '%m %wx%h' "$work/gui/usr/share/icons/hicolor/${size}x$size/apps/matrix-controller.png")
  [[ $got == "PNG ${size}x$size" ]] || fail "the ${size}px icon is $got"
done
# Only the programs: no simulator, tests or benchmarks, and nothing but programs in /usr/bin.
stray=$(cd "$work" && find gui tools -path '*/usr/bin/*' ! -name matrix-controller \
  ! -name matrixctl ! -name matrix-web)
[[ -z $stray ]] || fail "unexpected programs: $stray"
grep -q '^ExecStart=/usr/bin/matrix-web ' "$work/tools/lib/systemd/system/matrix-web.service" ||
  fail "the unit does not start /usr/bin/matrix-web"
bash "$(dirname "$0")/unitsecurity.sh" "$work/tools/lib/systemd/system/"*.service || failed=1

echo "== links and dependencies"
for program in matrixctl matrix-web; do
  needed=$(objdump -p "$work/tools/usr/bin/$program" | awk '/NEEDED/ { print $2 }')
  grep -Eq 'libQt6(Widgets|Gui|OpenGL)' <<<"$needed" && fail "$program links $(grep -E 'Qt6(Widgets|Gui|OpenGL)' <<<"$needed" | tr '\n' ' ')"
done
tools_depends=$(dpkg-deb -f "${tools[0]}" Depends)
grep -Eq 'libqt6widgets|libqt6gui|libgl|libx11|libxcb' <<<"$tools_depends" &&
  fail "matrix-controller-tools pulls in a display: $tools_depends"
grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "${gui[0]}" Depends)" ||
  fail "matrix-controller does not depend on Qt Widgets (dh_shlibdeps)"

echo "== lintian, desktop entry, AppStream"
lintian --fail-on error,warning "${gui[0]}" "${tools[0]}" ||
  fail "lintian"
desktop-file-validate "$work/gui/usr/share/applications/matrix-controller.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$work/gui/usr/share/metainfo/org.example.MatrixController.metainfo.xml" ||
  fail "appstreamcli validate"

echo "== install"
purge
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$(realpath "${gui[0]}")" "$(realpath "${tools[0]}")" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; exit 1; }
id -nG matrix-web | grep -qw dialout || fail "the service user is not in dialout"
enabled=$(find /etc/systemd/system -name 'matrix-web*' 2>/dev/null)
[[ -z $enabled ]] || fail "the unit was enabled: $enabled"

upstream=$(dpkg-query -W -f='${Version}' matrix-controller-tools | sed 's/-[^-]*$//')
for program in matrixctl matrix-web matrix-controller; do
  version=$(QT_QPA_PLATFORM=offscreen timeout 20 "/usr/bin/$program" --version 2>&1 | head -1) || true
  [[ $version == "$program $upstream" || $version == "$program ver$upstream" ]] ||
    fail "$program --version says '$version', the package $upstream"
done

echo "== settings of the installed window"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$HOME"
settings=$XDG_CONFIG_HOME/matrix-controller/Settings.ini
# Starts the installed window offscreen until it has written Settings.ini (newer than $1).
run_window() {
  QT_QPA_PLATFORM=offscreen /usr/bin/matrix-controller >"$work/window.log" 2>&1 &
  local pid=$! i
  for i in $(seq 300); do
    [[ -f $settings && $settings -nt $1 ]] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null || true
}
touch "$work/before"
sleep 1
run_window "$work/before"
[[ -f $settings ]] || fail "no $settings after the first start: $(cat "$work/window.log")"
[[ -e /usr/bin/Settings.ini ]] && fail "the window wrote /usr/bin/Settings.ini"
[[ -e $HOME/.config ]] && fail "the window ignored XDG_CONFIG_HOME"

# The user's own file is kept: nothing is copied over it, unknown keys stay.
if [[ -f $settings ]]; then
  sed -i 's/^Setting1=.*/Setting1=Stage Left/' "$settings"
  grep -q '^Setting1=Stage Left' "$settings" || printf '[Pre-Setting name]\nSetting1=Stage Left\n' >>"$settings"
  printf '[Kept by the user]\nNote=mine\n' >>"$settings"
  touch "$work/before"
  sleep 1
  run_window "$work/before"
  grep -q '^Setting1=Stage Left' "$settings" || fail "the window replaced the user's preset name"
  grep -q '^Note=mine' "$settings" || fail "the window dropped the user's own section"
  list=$(matrixctl preset list 2>&1) || fail "matrixctl preset list: $list"
  grep -q 'Stage Left' <<<"$list" || fail "the installed matrixctl does not read $settings: $list"
fi

echo "== purge"
purge
for path in /usr/bin/matrixctl /usr/bin/matrix-controller /etc/matrix-web /var/lib/matrix-web \
  /lib/systemd/system/matrix-web.service; do
  [[ -e $path ]] && fail "$path is left after the purge"
done
exit $failed
