#!/usr/bin/env bash
# Runs the measuring programs and the CPU share of the clock while it counts.
#
#   bench/run.sh BUILD_DIR            (make bench runs bench/run.sh build)
#
# Settings, from the environment:
#   TIMER_TICKS=30          one-second ticks for bench_timer_drift
#   TIMER_SEQUENTIAL=1      run its timers one after another (about 2N + 5 s) rather than at once
#   RESIZE_ROUNDS=5         rounds of window sizes for bench_resize
#   CPU_SECONDS=20          how long the clock is watched at each size
#   CPU_IDLE_SECONDS=5      how long it is watched before Start is pressed
#   CPU_ROUNDS=1            how many times the CPU share is measured (a fresh X server each time)
#   CPU_ENV="VAR=value ..." extra environment for the clock, to compare Qt settings
#   SKIP=timer,picture,resize,cpu   parts left out
#
# Figures only: nothing here passes or fails on timing. The exit status is non-zero only when
# something could not be run at all.

set -uo pipefail

if [[ "${1:-}" == "--cpu-inner" ]]; then
    inner=1
    shift
else
    inner=0
fi

build=${1:?usage: bench/run.sh BUILD_DIR}
build=$(cd "$build" && pwd) || exit 2
program="$build/Tikora软件"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cpu_seconds=${CPU_SECONDS:-20}
idle_seconds=${CPU_IDLE_SECONDS:-5}
skip=",${SKIP:-},"
clk_tck=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    # The command name in brackets may hold spaces: count fields after its closing bracket.
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    # fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    echo $((fields[11] + fields[12]))
}

now() { date +%s.%N; }

# CPU share of one core, in per cent, from tick counts and a wall time.
share() { awk -v t="$1" -v s="$2" -v hz="$clk_tck" 'BEGIN { printf "%.2f", (s > 0 ? 100 * t / hz / s : 0) }'; }

# The Xvfb serving $DISPLAY.
xvfb_pid() {
    local d=${DISPLAY#:}
    d=${d%%.*}
    local p
    for p in /proc/[0-9]*; do
        [[ -r $p/cmdline ]] || continue
        local cmd
        cmd=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) || continue
        if [[ $cmd == *Xvfb*" :$d "* || $cmd == *Xvfb*" :$d" ]]; then
            echo "${p#/proc/}"
            return
        fi
    done
}

# Watches the program and the X server for $1 seconds; prints one line.
watch_cpu() {
    local seconds=$1 label=$2
    local p0 x0 t0 p1 x1 t1 wall
    p0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$xpid")
    t0=$(now)
    sleep "$seconds"
    p1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$xpid")
    t1=$(now)
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    local ps xs
    ps=$(share $((p1 - p0)) "$wall")
    xs=$(share $((x1 - x0)) "$wall")
    printf '  %-28s %6s %% program  %6s %% Xvfb  %6s %% both   (%s s, %d + %d ticks of 1/%s s)\n' \
        "$label" "$ps" "$xs" "$(awk -v a="$ps" -v b="$xs" 'BEGIN { printf "%.2f", a + b }')" \
        "$wall" $((p1 - p0)) $((x1 - x0)) "$clk_tck"
    last_program_ticks=$((p1 - p0))
}

# Runs inside xvfb-run: the clock at its design size, then at 1920x1080.
cpu_inner() {
    xpid=$(xvfb_pid)
    if [[ -z $xpid ]]; then
        echo "  no Xvfb found for DISPLAY=$DISPLAY" >&2
        return 1
    fi
    local -a extra=()
    [[ -n ${CPU_ENV:-} ]] && read -r -a extra <<<"$CPU_ENV"
    env "${extra[@]}" "$program" >/tmp/tikora-bench-cpu.$$.log 2>&1 &
    pid=$!
    local wid
    wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    if [[ -z $wid ]]; then
        echo "  the clock's window did not appear" >&2
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "  window $wid ${WIDTH}x${HEIGHT} at $X,$Y; program pid $pid, Xvfb pid $xpid"

    watch_cpu "$idle_seconds" "idle, ${WIDTH}x${HEIGHT}"

    # Start has the focus when the window opens: a space presses it. Should the count not be
    # running after that, the button is clicked instead.
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key space
    sleep 1
    watch_cpu 1 "check" >/dev/null
    if ((last_program_ticks == 0)); then
        echo "  (space did not start the count; clicking Start)"
        xdotool mousemove --window "$wid" 708 456 click 1
        sleep 1
    fi

    watch_cpu "$cpu_seconds" "counting, ${WIDTH}x${HEIGHT}"

    xdotool windowsize "$wid" 1920 1080
    xdotool windowmove "$wid" 0 0
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    watch_cpu "$cpu_seconds" "counting, ${WIDTH}x${HEIGHT}"

    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if grep -qv '^\s*$' /tmp/tikora-bench-cpu.$$.log; then
        echo "  the clock said:"
        sed 's/^/    /' /tmp/tikora-bench-cpu.$$.log | head -n 10
    fi
    rm -f /tmp/tikora-bench-cpu.$$.log
    return 0
}

if ((inner)); then
    cpu_inner
    exit $?
fi

# Qt wants a private runtime directory; without one every program warns about it.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/tikora-bench-runtime.XXXXXX)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

status=0
echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ $skip != *,timer,* ]]; then
    echo
    echo "== one-second and hundredths timers (bench_timer_drift)"
    args=("${TIMER_TICKS:-30}")
    [[ ${TIMER_SEQUENTIAL:-0} == 1 ]] || args+=(--concurrent)
    "$build/bench/bench_timer_drift" "${args[@]}" || status=1
fi

if [[ $skip != *,picture,* ]]; then
    if [[ -x "$build/bench/bench_picture_memory" ]]; then
        echo
        echo "== picture memory (bench_picture_memory)"
        "$build/bench/bench_picture_memory" || status=1
        echo "== picture cases (bench_picture_cases)"
        "$build/bench/bench_picture_cases" || status=1
    else
        echo
        echo "== picture memory: $build/bench/bench_picture_memory not built, left out"
    fi
fi

if [[ $skip != *,resize,* ]]; then
    echo
    echo "== re-layout and repaint (bench_resize, offscreen)"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_resize" "${RESIZE_ROUNDS:-5}" || status=1
fi

if [[ $skip != *,cpu,* ]]; then
    echo
    echo "== CPU share while counting (real program under Xvfb, no window manager)"
    if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
        echo "  needs xvfb-run and xdotool (apt-get install xvfb xdotool)"
        status=1
    elif [[ ! -x $program ]]; then
        echo "  $program not built"
        status=1
    else
        echo "  per cent of one core; ${idle_seconds} s idle, then ${cpu_seconds} s counting at each size"
        [[ -n ${CPU_ENV:-} ]] && echo "  the clock runs with $CPU_ENV"
        for ((round = 1; round <= ${CPU_ROUNDS:-1}; ++round)); do
            ((${CPU_ROUNDS:-1} > 1)) && echo "  -- round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
            xvfb-run -a -s "-screen 0 1920x1080x24" bash "$here/run.sh" --cpu-inner "$build" || status=1
        done
    fi
fi

exit $status
