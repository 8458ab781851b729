#!/usr/bin/env bash
# Which lines of the picture loader and its rules a corpus reaches: builds the fuzz targets with
# clang's source coverage into build-fuzz-coverage, runs every input of the given corpus
# folders once, and prints the line coverage of PictureLoader.cpp and PictureRules.cpp.
#
#   fuzz/coverage.sh CORPUS_DIR... [-- PATH_CORPUS_DIR...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz-coverage
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTIKORA_FUZZ=ON -DTIKORA_TESTS=OFF -DTIKORA_FUZZ_COVERAGE=ON > /dev/null
cmake --build "$build" -j2 --target fuzz_picture_loader fuzz_picture_path > /dev/null

loader=() path=() target=loader
for arg in "$@"; do
    if [[ $arg == -- ]]; then target=path; continue; fi
    if [[ $target == loader ]]; then loader+=("$arg"); else path+=("$arg"); fi
done
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
run() {
    local binary=$1; shift
    [[ $# -gt 0 ]] || return 0
    LLVM_PROFILE_FILE="$profiles/$(basename "$binary")-%p.profraw" \
        "$binary" -runs=0 -max_len=1048576 -rss_limit_mb=2048 "$@" > /dev/null 2>&1 || true
}
run "$build/fuzz/fuzz_picture_loader" "${loader[@]}"
run "$build/fuzz/fuzz_picture_path" "${path[@]}"
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
objects=("$build/fuzz/fuzz_picture_loader")
[[ ${#path[@]} -gt 0 ]] && objects+=(-object "$build/fuzz/fuzz_picture_path")
llvm-cov report "${objects[@]}" -instr-profile="$profiles/merged.profdata" \
    "$root/src/qt/shell/forms/PictureLoader.cpp" "$root/src/core/shell/PictureRules.cpp"
