#!/usr/bin/env bash
# The history's bound follows the process's limits on its address space and
# its data (prlimit, ulimit -v, ulimit -d), not only the physical memory.
set -u
tool=${1:?usage: check_memory_ceiling.sh MEMORY_CEILING_TOOL}
limit=1610612736 # 1.5 GiB
free=$("$tool") || exit 1
[ "$free" -gt 0 ] || { echo "no memory at all: $free"; exit 1; }
for kind in as data; do
    bound=$(prlimit --"$kind"=$limit "$tool") || { echo "prlimit --$kind failed"; exit 1; }
    if [ "$bound" -gt $limit ]; then
        echo "under prlimit --$kind=$limit the bound is $bound"
        exit 1
    fi
done
echo "bound $free, under 1.5 GiB limits at most $limit"
