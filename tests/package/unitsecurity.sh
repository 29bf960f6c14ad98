#!/usr/bin/env bash
# Usage: unitsecurity.sh UNIT_FILE...
# The matrix-web units as built: systemd's own exposure score at most 3.0, and the lines the
# service needs to reach its serial adapter and its lock folder under that hardening.
set -euo pipefail
readonly max_exposure=3.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL $unit: $*" >&2
  failed=1
}
for file in "$@"; do
  unit=$(basename "$file")
  # A template is scored as one of its instances.
  [[ $unit == *@.service ]] && unit=${unit/@./@main.}
  cp "$file" "$work/$unit"
  report=$(systemd-analyze security --offline=true "$work/$unit" 2>&1) || true
  score=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$report")
  if [[ -z $score ]]; then
    fail "no score: $report"
    continue
  fi
  echo "$unit: exposure $score"
  awk -v s="$score" -v m="$max_exposure" 'BEGIN { exit !(s <= m) }' ||
    fail "exposure $score above $max_exposure"
  for line in 'DeviceAllow=char-ttyUSB rw' 'DeviceAllow=char-ttyACM rw' 'DevicePolicy=closed' \
    'SupplementaryGroups=dialout' 'ReadWritePaths=/run/lock' 'ProtectSystem=strict'; do
    grep -qxF "$line" "$file" || fail "no '$line'"
  done
  grep -q '^LimitNOFILE=[0-9]' "$file" || fail "LimitNOFILE not raised"
  grep -q '^EnvironmentFile=/etc/matrix-web/' "$file" || fail "the link is not the instance's"
  grep -q '^ExecStart=.*\$MATRIX_WEB_LINK' "$file" || fail "ExecStart does not take the link"
  grep -q '^ExecStart=.*/dev/' "$file" && fail "ExecStart names a device"
done
exit $failed
