#!/bin/bash
# Makes a tree of empty files for the scan benchmarks: 100 x 100 folders,
# 100 files each (1,000,000 files in 10,000 leaf folders), 60% of them with an
# image extension in mixed case. Usage: bench/make-tree.sh TREE
set -euo pipefail
tree=${1:?usage: make-tree.sh TREE (a new or empty directory, e.g. /tmp/zarvo-tree)}
marker="$tree/.zarvo-tree-complete"
if [[ -e "$marker" ]]; then
    echo "$tree is already complete"
    exit 0
fi
mkdir -p "$tree"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
# Six images in every ten names, in the spellings people use.
suffixes = [".jpg", ".JPG", ".jpeg", ".bmp", ".Jpeg", ".jpg", ".txt", ".png", ".gif", ""]
flags = os.O_CREAT | os.O_WRONLY | os.O_TRUNC
n = 0
for a in range(100):
    for b in range(100):
        folder = os.path.join(root, "album%03d" % a, "roll%03d" % b)
        os.makedirs(folder, exist_ok=True)
        for c in range(100):
            name = "IMG_%07d%s" % (n, suffixes[(n * 7) % 10])
            os.close(os.open(os.path.join(folder, name), flags, 0o644))
            n += 1
print("%d files" % n)
PY
touch "$marker"
