#!/usr/bin/env bash
# Cross-checks kelo's binary records with the reference MS-NRBF serialiser (Mono's
# BinaryFormatter): every vector converted by kelo reads back there as the same record, and a
# stream that the serialiser writes (repeated strings, non-ASCII and long names, extreme values)
# reads in kelo and survives kelo's own binary round trip.
#   nrbf_reference_check.sh KELO CHECKER.exe VECTORS_DIR SCRATCH_DIR
set -euo pipefail
kelo=$1 checker=$2 vectors=$3 scratch=$4
mkdir -p "$scratch"
for json in "$vectors"/*.json; do
    name=$(basename "$json" .json)
    "$kelo" avatar convert --from json --to binary -i "$json" -o "$scratch/$name.bin"
    if [ "$(mono "$checker" read "$scratch/$name.bin")" != "$(tr -d '\n' < "$json")" ]; then
        echo "the reference serialiser reads $name differently" >&2
        exit 1
    fi
done
expected=$(mono "$checker" write "$scratch/reference.bin")
"$kelo" avatar convert --from binary --to binary -i "$scratch/reference.bin" -o "$scratch/again.bin"
if [ "$(mono "$checker" read "$scratch/again.bin")" != "$expected" ]; then
    echo "a stream of the reference serialiser does not survive kelo's round trip" >&2
    exit 1
fi
echo "the reference serialiser and kelo agree on every record"
