#!/usr/bin/env bash
# The Windows program under Wine next to the Linux one: timer drift and CPU share while counting,
# and the time and peak memory of loading each picture case.
#
#   bench/wine.sh LINUX_BUILD WINDOWS_BUILD      (make bench-windows runs bench/wine.sh build build-windows)
#
# Settings, from the environment:
#   TIMER_TICKS=30       one-second ticks watched for the drift
#   CPU_SECONDS=20       how long each program is watched at each size
#   CPU_IDLE_SECONDS=5   how long it is watched before Start is pressed
#
# Makes its own Wine prefix in WINDOWS_BUILD/bench-wine. Figures only: nothing here passes or
# fails on timing; the exit status is non-zero only when something could not be run at all.

set -uo pipefail
export PYTHONDONTWRITEBYTECODE=1

linux=$(cd "${1:?usage: bench/wine.sh LINUX_BUILD WINDOWS_BUILD}" && pwd) || exit 2
windows=$(cd "${2:?usage: bench/wine.sh LINUX_BUILD WINDOWS_BUILD}" && pwd) || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(cd "$here/.." && pwd)
work="$windows/bench-wine"
python=/usr/bin/python3
[[ -x $python ]] || python=python3
common=(--windows-build "$windows" --work "$work" --source "$source" --project-version 0)

status=0
echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== Wine prefix for the measurements ($work)"
"$python" "$source/tests/win32/make_prefix.py" "${common[@]}" | sed 's/^/  /' || exit 1

"$python" "$here/wine_bench.py" "${common[@]}" --ticks "${TIMER_TICKS:-30}" \
    --cpu-seconds "${CPU_SECONDS:-20}" --idle-seconds "${CPU_IDLE_SECONDS:-5}" || status=1

echo
echo "== picture loading under Wine (tikora-picture-check, one process a case)"
"$python" "$here/wine_pictures.py" "${common[@]}" --fixture-writer "$linux/tests/win32/pictures/write-picture-fixtures" ||
    status=1

echo
echo "== Linux build, for comparison"
SKIP=picture,resize TIMER_SEQUENTIAL=0 "$here/run.sh" "$linux" || status=1

exit $status
