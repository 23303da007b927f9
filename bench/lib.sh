# What the benchmark scripts that time fresh processes share; each sources it
# from the project's root.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Stops the script named $1 unless $runs is 5 or more and /usr/bin/time, which
# gives the peak memory, is there.
check_runs_and_time() {
    [ "$runs" -ge 5 ] || { echo "$1: RUNS must be 5 or more" >&2; exit 2; }
    [ -x /usr/bin/time ] || { echo "$1: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
}
