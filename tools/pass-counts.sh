#!/usr/bin/env bash
# Counts that do not vary: the particle pass under valgrind's callgrind, with
# only the pass collected, at 100,000 and 999,000 particles and each vector
# level valgrind runs on this processor (it has no AVX-512), for three
# caches: instructions, L1 load and store misses and last-level misses, per
# particle and pass. Then, from interleaved runs of the benchmark, each
# level's pass time divided by a bare sweep over the pool.
#   tools/pass-counts.sh [BUILD-DIR]      (default: build; configured and built here)
# The corner marks are made both ways: by band, and straight into the map.
# Environment: COUNTS (default "100000 999000"), CACHES (default "phone intel amd"),
# MARKS (default "band straight"), REPETITIONS of the timed runs (default 5; 0 skips them),
# PACE (milliseconds of rest before each timed pass and sweep, as between frames; default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
dir=${1:-build}
# The build configures the tests too: their packages as well.
if ! tools/deps.sh || ! install_packages valgrind; then
    echo "could not install the packages the counts need" >&2
    exit 1
fi
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Release -- --target laavasuihku_pass_counts laavasuihku_bench >/dev/null

# name: the L1 data cache and the last level, as valgrind takes them (size,ways,line)
declare -A caches=(
    [phone]="--D1=65536,4,64 --LL=524288,8,64"      # a phone's core: L1 64 KB 4-way, L2 512 KB 8-way
    [intel]="--D1=49152,12,64 --LL=2097152,16,64"   # an Intel core: 48 KB 12-way, 2 MB 16-way
    [amd]="--D1=49152,12,64 --LL=1048576,16,64"     # an AMD core: 48 KB 12-way, 1 MB 16-way
)
counted=2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The levels this processor has and valgrind runs, widest last.
levels=()
for level in baseline sse avx2; do
    if valgrind --tool=none -q "$dir/laavasuihku_pass_counts" "$level" 1000 1 >/dev/null 2>&1; then
        levels+=("$level")
    fi
done

count_one() {  # count_one CACHE LEVEL PARTICLES MARKS: prints the row
    local cache=$1 level=$2 particles=$3 marks=$4 file="$out/$1.$2.$3.$4"
    # shellcheck disable=SC2086  # the cache's options are words
    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --cache-sim=yes \
        --I1=32768,8,64 ${caches[$cache]} --callgrind-out-file="$file" \
        "$dir/laavasuihku_pass_counts" "$level" "$particles" "$counted" "$marks" >/dev/null 2>&1
    awk -v cache="$cache" -v level="$level" -v particles="$particles" -v passes="$counted" -v marks="$marks" '
        /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i - 1 }
        /^(summary|totals):/ { for (i = 2; i <= NF; ++i) total[i - 1] = $i }
        END {
            per = particles * passes
            printf "%-6s %-8s %-8s %8d %8.1f %8.3f %8.3f %8.3f\n", cache, level, marks, particles,
                total[column["Ir"]] / per, total[column["D1mr"]] / per, total[column["D1mw"]] / per,
                (total[column["DLmr"]] + total[column["DLmw"]]) / per
        }' "$file"
}

echo "Per particle and pass, the pass alone ($counted passes counted after 100 into the steady state):"
printf "%-6s %-8s %-8s %8s %8s %8s %8s %8s\n" cache level marks count instr L1-load L1-store LL-miss
for cache in ${CACHES:-phone intel amd}; do
    for particles in ${COUNTS:-100000 999000}; do
        # Two at a time: the machine's cores.
        pids=() rows=()
        for level in "${levels[@]}"; do
            for marks in ${MARKS:-band straight}; do
                count_one "$cache" "$level" "$particles" "$marks" >"$out/row.$cache.$level.$particles.$marks" &
                pids+=($!) rows+=("$out/row.$cache.$level.$particles.$marks")
                if [ ${#pids[@]} -ge "$(nproc)" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
            done
        done
        wait
        cat "${rows[@]}"
    done
done

repetitions=${REPETITIONS:-5}
[ "$repetitions" -gt 0 ] || exit 0
[ "$repetitions" -gt 1 ] || repetitions=2  # a median needs two
echo
echo "Timed, $repetitions interleaved repetitions, ${PACE:-0} ms of rest before each: the pass's median,"
echo "and at 999,000 it divided by the sweep's (a read and write of the whole pool):"
"$dir/laavasuihku_bench" --pace="${PACE:-0}" --benchmark_filter='BM_ParticlePass(ByBand|Straight)?_.*/(100000|999000)$|BM_PoolSweep' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            if (name ~ /PoolSweep/) sweep = $3; else { order[++rows] = name; time[name] = $3 }
        }
        END {
            printf "sweep %.3f ms\n", sweep / 1000
            for (i = 1; i <= rows; ++i)
                if (order[i] ~ /999000$/)
                    printf "%-36s %8.3f ms %6.2f x sweep\n", order[i], time[order[i]] / 1000, time[order[i]] / sweep
                else
                    printf "%-36s %8.3f ms\n", order[i], time[order[i]] / 1000
        }'
