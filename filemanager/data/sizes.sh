#!/bin/sh
# The "Folder sizes" extra: writes the size in KB of every entry of the folder the file
# manager lists into sizes.txt in that folder. The folder is the one stored under File in
# system.txt; a "-d NAME" for the current row is accepted and not needed.
folder=$(tr -d '\r' <system.txt | sed -n 's/^File::\(.*\)$/\1/p' | sed 's/::.*//' | head -n 1)
if [ ! -d "$folder" ] && [ -n "$TARNEL_ROOT" ]; then
    folder="$TARNEL_ROOT$folder"
fi
if [ ! -d "$folder" ]; then
    echo "sizes.sh: the listed folder $folder is not there" >&2
    exit 1
fi
cd "$folder" && du -sk -- * >sizes.txt
