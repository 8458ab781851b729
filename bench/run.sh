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
#   COMPARE_SECONDS=10      how long each clock is watched at each size in the comparison
#   COMPARE_ROUNDS=3        rounds of the comparison; each round runs both clocks at every size
#   COMPARE_SIZES="765x510 1920x1080 3840x2160"   window sizes; all but the design size fill a
#                           screen of their size, the design size sits on a 1920x1080 screen
#   PROFILE=1               also run bench_frames under callgrind at 1920x1080 and summarise
#   SKIP=timer,picture,resize,cpu,compare   parts left out
#
# Figures only: nothing here passes or fails on timing. The exit status is non-zero only when
# something could not be run at all.

set -uo pipefail

inner=0
case "${1:-}" in
--cpu-inner)
    inner=1
    shift
    ;;
--compare-inner)
    inner=2
    shift
    ;;
esac

build=${1:?usage: bench/run.sh BUILD_DIR}
build=$(cd "$build" && pwd) || exit 2
program="$build/tikora"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cpu_seconds=${CPU_SECONDS:-20}
idle_seconds=${CPU_IDLE_SECONDS:-5}
skip=",${SKIP:-},"
clk_tck=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks: whether it ran at all.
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

# Nanoseconds on a CPU of all the threads of a process, from the scheduler's own count: far
# finer than the clock ticks, which at 1/100 s hold only a few dozen for a frugal process.
cpu_ns() {
    local total=0 f ns rest
    for f in /proc/"$1"/task/*/schedstat; do
        read -r ns rest <"$f" 2>/dev/null && total=$((total + ns))
    done
    echo "$total"
}

# Times the threads of a process went to sleep of their own accord: each ends in a wake-up.
# Preemptions are left out: they count the machine's load, not the program.
switches() {
    local total=0 f key n
    for f in /proc/"$1"/task/*/status; do
        while read -r key n; do
            [[ $key == voluntary_ctxt_switches: ]] && total=$((total + n))
        done <"$f" 2>/dev/null
    done
    echo "$total"
}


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
    local p0 x0 t0 p1 x1 t1 s0 s1 n0 n1 m0 m1 wall
    s0=$(switches "$pid")
    p0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$xpid")
    n0=$(cpu_ns "$pid")
    m0=$(cpu_ns "$xpid")
    t0=$(now)
    sleep "$seconds"
    n1=$(cpu_ns "$pid")
    m1=$(cpu_ns "$xpid")
    t1=$(now)
    p1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$xpid")
    s1=$(switches "$pid")
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    local ps xs
    ps=$(awk -v n=$((n1 - n0)) -v s="$wall" 'BEGIN { printf "%.2f", (s > 0 ? n / 1e7 / s : 0) }')
    xs=$(awk -v n=$((m1 - m0)) -v s="$wall" 'BEGIN { printf "%.2f", (s > 0 ? n / 1e7 / s : 0) }')
    printf '  %-28s %6s %% program  %6s %% Xvfb  %6s %% both  %6d wake-ups  (%s s, %d + %d ticks of 1/%s s)\n' \
        "$label" "$ps" "$xs" "$(awk -v a="$ps" -v b="$xs" 'BEGIN { printf "%.2f", a + b }')" \
        $((s1 - s0)) "$wall" $((p1 - p0)) $((x1 - x0)) "$clk_tck"
    last_program_ticks=$((p1 - p0))
    last_program_share=$ps
    last_xvfb_share=$xs
}

# The window of process $pid, waited for; kills the process and fails if none appears.
window_of_pid() {
    local what=$1
    wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    if [[ -z $wid ]]; then
        echo "  $what window did not appear" >&2
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
}

# Starts the count in window $wid. Start has the focus when the window opens: a space presses
# it. Should the count not be running after that, the button is clicked instead.
start_counting() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key space
    sleep 1
    watch_cpu 1 "check" >/dev/null
    if ((last_program_ticks == 0)); then
        echo "  (space did not start the count; clicking Start)"
        xdotool mousemove --window "$wid" 708 456 click 1
        sleep 1
    fi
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
    window_of_pid "the clock's" || return 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "  window $wid ${WIDTH}x${HEIGHT} at $X,$Y; program pid $pid, Xvfb pid $xpid"

    watch_cpu "$idle_seconds" "idle, ${WIDTH}x${HEIGHT}"

    start_counting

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

# Runs inside xvfb-run: each clock in turn at one size, counting, watched for
# COMPARE_SECONDS; appends "size clock program% xvfb%" lines to $compare_file.
compare_inner() {
    local size=$1 first=$2 compare_file=$3
    local width=${size%x*} height=${size#*x}
    xpid=$(xvfb_pid)
    if [[ -z $xpid ]]; then
        echo "  no Xvfb found for DISPLAY=$DISPLAY" >&2
        return 1
    fi
    local -a clocks=(tikora plain)
    [[ $first == plain ]] && clocks=(plain tikora)
    local clock wid
    for clock in "${clocks[@]}"; do
        if [[ $clock == tikora ]]; then
            "$program" >/dev/null 2>&1 &
        else
            "$build/bench/bench_qlabel_clock" >/dev/null 2>&1 &
        fi
        pid=$!
        window_of_pid "the $clock clock's" || return 1
        sleep 1
        if [[ $clock == tikora ]]; then
            start_counting
        fi
        if [[ $size != 765x510 ]]; then
            xdotool windowsize "$wid" "$width" "$height"
            xdotool windowmove "$wid" 0 0
        fi
        sleep 2
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        watch_cpu "$compare_seconds" "$clock, ${WIDTH}x${HEIGHT}"
        echo "$size $clock $last_program_share $last_xvfb_share" >>"$compare_file"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 0
}

compare_seconds=${COMPARE_SECONDS:-10}

if ((inner == 1)); then
    cpu_inner
    exit $?
elif ((inner == 2)); then
    compare_inner "$2" "$3" "$4"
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

if [[ $skip != *,compare,* ]]; then
    echo
    echo "== CPU share while counting against a plain QLabel clock (bench_qlabel_clock), under Xvfb"
    if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
        echo "  needs xvfb-run and xdotool (apt-get install xvfb xdotool)"
        status=1
    elif [[ ! -x $program || ! -x $build/bench/bench_qlabel_clock ]]; then
        echo "  $program or $build/bench/bench_qlabel_clock not built"
        status=1
    else
        rounds=${COMPARE_ROUNDS:-3}
        echo "  per cent of one core, each clock ${compare_seconds} s per size and round, $rounds rounds;"
        echo "  the two clocks take turns going first"
        compare_file=$(mktemp /tmp/tikora-bench-compare.XXXXXX)
        for ((round = 1; round <= rounds; ++round)); do
            echo "  -- round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
            first=tikora
            ((round % 2 == 0)) && first=plain
            for size in ${COMPARE_SIZES:-765x510 1920x1080 3840x2160}; do
                screen=$size
                [[ $size == 765x510 ]] && screen=1920x1080
                xvfb-run -a -s "-screen 0 ${screen}x24" \
                    bash "$here/run.sh" --compare-inner "$build" "$size" "$first" "$compare_file" || status=1
            done
        done
        echo
        echo "  medians over the rounds (min-max); ratio = this clock / plain clock"
        printf '  %-10s %-22s %-22s %-22s %-22s %7s %7s %7s\n' size "this clock, program" "this clock, Xvfb" \
            "plain clock, program" "plain clock, Xvfb" program Xvfb both
        for size in ${COMPARE_SIZES:-765x510 1920x1080 3840x2160}; do
            awk -v size="$size" '
                function median(a, n,   i, j, t) {
                    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
                }
                function cell(a, n) { return sprintf("%5.2f (%5.2f-%5.2f)", median(a, n), a[1], a[n]) }
                $1 == size && $2 == "tikora" { tp[++nt] = $3; tx[nt] = $4; tb[nt] = $3 + $4 }
                $1 == size && $2 == "plain" { pp[++np] = $3; px[np] = $4; pb[np] = $3 + $4 }
                END {
                    if (!nt || !np) { printf "  %-10s no figures\n", size; exit }
                    mtp = median(tp, nt); mtx = median(tx, nt); mtb = median(tb, nt)
                    mpp = median(pp, np); mpx = median(px, np); mpb = median(pb, np)
                    printf "  %-10s %-22s %-22s %-22s %-22s %7.2f %7.2f %7.2f\n", size, cell(tp, nt), cell(tx, nt), \
                        cell(pp, np), cell(px, np), (mpp > 0 ? mtp / mpp : 0), (mpx > 0 ? mtx / mpx : 0), (mpb > 0 ? mtb / mpb : 0)
                }' "$compare_file"
        done
        rm -f "$compare_file"
    fi
fi

if [[ ${PROFILE:-0} == 1 ]]; then
    echo
    echo "== instructions for 10 s of counting, 1920x1080 (bench_frames under callgrind, Xvfb)"
    if ! command -v valgrind >/dev/null || ! command -v xvfb-run >/dev/null; then
        echo "  needs valgrind and xvfb-run"
        status=1
    else
        out=$(mktemp /tmp/tikora-bench-callgrind.XXXXXX)
        xvfb-run -a -s "-screen 0 1920x1080x24" valgrind --tool=callgrind --toggle-collect='*measuredCount*' \
            --callgrind-out-file="$out" "$build/bench/bench_frames" 1920x1080 10 2>/dev/null | sed 's/^/  /'
        callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
            grep -E 'PROGRAM TOTALS|QWidgetRepaintManager::paintAndFlush|Label::(paintEvent|showText|textLayout)|ImageBox::paintEvent|QPainter::(begin|drawPixmap)|QFontMetrics|QThreadPool::start' |
            grep -E '^ *[0-9][0-9,]* \(' | grep -v -E '\)  (=>|build/\.\./|/usr/include/)' |
            sed -E 's/ \[[^]]*\]$//; s/^/  /' | head -n 12
        rm -f "$out"
    fi
fi

exit $status
