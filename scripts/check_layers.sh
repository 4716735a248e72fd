#!/usr/bin/env bash
# The folder include graph of src/ must follow the layer order written down
# in README.md ("Architecture") and in the table below: a folder includes
# only folders of lower layers, so no include cycle can form between folders.
# Files must not include each other in a circle either, inside one folder
# too; a header and the source file of the same name count as one file (a
# source that includes a header which includes its own header is a cycle).
# A folder can rank its sub-folders too (table below): inside it, a sub-folder
# includes only lower sub-folders, and the folder's own files rank as the
# entry of the folder's name. Prints the folder graph; exits 1 naming every
# edge against the order, every cycle (of folders and of files) and every
# folder or ranked folder's sub-folder without a layer.
#
#   scripts/check_layers.sh [SRC_DIR]      (default: the src/ next to this script)
set -euo pipefail

src_dir=${1:-"$(dirname "$0")/../src"}
if [ ! -d "$src_dir" ]; then
    echo "check_layers: no such folder: $src_dir" >&2
    exit 2
fi

# Lowest first. Folders of one layer include none of each other (the front
# doors stay independent); audio sits below effects (effects read the levels),
# discovery beside effects, export below the operations that run it.
layers='
util 0
json 1
platform 2
protocol 3
audio 3
effects 4
discovery 4
engine 5
project 6
export 7
operations 8
commands 9
control 9
mcp 9
app 10
'

# Sub-folders ranked inside their folder, lowest first; the entry of the
# folder's own name ranks the files directly in it. In engine/ the outputs sit
# lowest, the render contexts (the effects' LED positions, found through the
# fixture index) above them, the timeline above both, and the render loop's
# own files on top: the timeline never includes the loop's state.
sublayers='
engine/output 0
engine/render_context 1
engine/timeline 2
engine 3
'

# One "from to file" line per quoted include of another src/ folder, or of
# another sub-folder inside a folder with ranked sub-folders (a node is then
# "folder/sub-folder", or the folder for its own files); files directly in
# src/ (the entry point) sit above every layer and are skipped.
edges=$(
    cd "$src_dir"
    folders=$(find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n')
    grep -rHo --include='*.cpp' --include='*.hpp' --include='*.h' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*/[^"]*"' . |
        awk -v folders="$folders" -v sublayers="$sublayers" '
            BEGIN {
                n = split(folders, list, "\n"); for (i = 1; i <= n; i++) known[list[i]] = 1
                n = split(sublayers, lines, "\n")
                for (i = 1; i <= n; i++) if (split(lines[i], pair, " ") == 2 && index(pair[1], "/") > 0)
                    ranked[substr(pair[1], 1, index(pair[1], "/") - 1)] = 1
            }
            # The node of a path below src/: its folder, or its sub-folder
            # when the folder ranks them.
            function node(path,    parts, n) {
                n = split(path, parts, "/")
                if (n >= 3 && (parts[1] in ranked)) return parts[1] "/" parts[2]
                return parts[1]
            }
            function top(name) { return index(name, "/") ? substr(name, 1, index(name, "/") - 1) : name }
            {
                colon = index($0, ":")
                file = substr($0, 3, colon - 3)
                if (index(file, "/") == 0) next
                to = substr($0, colon + 1)
                sub(/^[^"]*"/, "", to)
                sub(/"$/, "", to)
                if (!(top(to) in known)) next
                from = node(file)
                to = node(to)
                if (to != from) print from, to, file
            }' | LC_ALL=C sort -k3,3
)

# One "from to" line per quoted include between two files of src/, by file
# name without its extension; a name without a folder is looked up beside
# the including file.
file_edges=$(
    cd "$src_dir"
    grep -rHo --include='*.cpp' --include='*.hpp' --include='*.h' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' . |
        awk '
            function stem(path) { sub(/\.[^.\/]*$/, "", path); return path }
            {
                colon = index($0, ":")
                file = substr($0, 3, colon - 3)
                to = substr($0, colon + 1)
                sub(/^[^"]*"/, "", to)
                sub(/"$/, "", to)
                if (index(to, "/") == 0 && index(file, "/") > 0) {
                    dir = file
                    sub(/\/[^\/]*$/, "", dir)
                    local = dir "/" to
                    if ((getline line < local) >= 0) { close(local); to = local }
                }
                if ((getline line < to) < 0) next
                close(to)
                if (stem(file) != stem(to)) print stem(file), stem(to)
            }' | LC_ALL=C sort -u
)

# File cycles that are known and wait to be broken: printed, not refused.
# Any other file cycle fails the check.
known_file_cycles='
'

file_status=0
file_report=$(printf '%s\n' "$file_edges" | awk -v known="$known_file_cycles" '
BEGIN { n = split(known, lines, "\n"); for (i = 1; i <= n; i++) if (lines[i] != "") allowed[lines[i]] = 1 }
NF == 2 { adj[$1] = adj[$1] " " $2; nodes[$1] = 1; nodes[$2] = 1; edges++ }
function visit(v,    i, m, next_, path, k) {
    state[v] = 1; stack[++depth] = v
    m = split(adj[v], next_, " ")
    for (i = 1; i <= m; i++) {
        if (state[next_[i]] == 1) {
            for (k = depth; k >= 1 && stack[k] != next_[i]; k--) ;
            path = next_[i]
            for (k = k + 1; k <= depth; k++) path = path " -> " stack[k]
            path = path " -> " next_[i]
            if (path in cycles) continue
            cycles[path] = 1
            if (path in allowed) print "known file cycle, still to break: " path
            else { print "file cycle: " path; bad = 1 }
        } else if (state[next_[i]] == 0) visit(next_[i])
    }
    depth--; state[v] = 2
}
END {
    m = 0
    for (v in nodes) names[++m] = v
    for (i = 2; i <= m; i++) { t = names[i]; for (j = i - 1; j >= 1 && names[j] > t; j--) names[j + 1] = names[j]; names[j + 1] = t }
    for (i = 1; i <= m; i++) if (state[names[i]] == 0) visit(names[i])
    if (bad) exit 1
    print "file edges: " edges + 0
}') || file_status=1

printf '%s\n' "$edges" | LC_ALL=C sort -s -k1,1 -k2,2 | awk -v layers="$layers" -v sublayers="$sublayers" -v file_status="$file_status" -v file_report="$file_report" '
BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; i++) if (split(lines[i], pair, " ") == 2) rank[pair[1]] = pair[2] + 0
    n = split(sublayers, lines, "\n")
    for (i = 1; i <= n; i++) if (split(lines[i], pair, " ") == 2) {
        subrank[pair[1]] = pair[2] + 0
        if (index(pair[1], "/")) ranked[substr(pair[1], 1, index(pair[1], "/") - 1)] = 1
    }
}
function top(name) { return index(name, "/") ? substr(name, 1, index(name, "/") - 1) : name }
# A node has a layer: a folder its rank, a ranked folder and its sub-folders their sub-rank.
function placed(name) { return (top(name) in ranked) ? (name in subrank) : (name in rank) }
function below(to, from) {
    if (top(to) == top(from)) return subrank[to] < subrank[from]
    return rank[top(to)] < rank[top(from)]
}
NF == 3 {
    key = $1 " -> " $2
    if (!(key in count)) { order[++edges] = key; first[key] = $3; from[key] = $1; to[key] = $2 }
    count[key]++
    folders[$1] = 1; folders[$2] = 1
    adj[$1] = adj[$1] " " $2
}
function visit(v,    i, m, next_, path, k) {
    state[v] = 1; stack[++depth] = v
    m = split(adj[v], next_, " ")
    for (i = 1; i <= m; i++) {
        if (state[next_[i]] == 1) {
            path = next_[i]
            for (k = depth; k >= 1 && stack[k] != next_[i]; k--) ;
            for (k = k + 1; k <= depth; k++) path = path " -> " stack[k]
            path = path " -> " next_[i]
            if (!(path in cycles)) { cycles[path] = 1; print "cycle: " path; bad = 1 }
        } else if (state[next_[i]] == 0) visit(next_[i])
    }
    depth--; state[v] = 2
}
END {
    for (i = 1; i <= edges; i++) {
        key = order[i]
        printf "%s (%d)\n", key, count[key]
    }
    for (f in folders) if (!placed(f)) { unplaced[f] = 1 }
    m = 0
    for (f in unplaced) names[++m] = f
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (names[j] < names[i]) { t = names[i]; names[i] = names[j]; names[j] = t }
    for (i = 1; i <= m; i++) { print "no layer: " names[i] " (give it a layer in scripts/check_layers.sh)"; bad = 1 }
    for (i = 1; i <= edges; i++) {
        key = order[i]
        if (!placed(from[key]) || !placed(to[key])) continue
        if (!below(to[key], from[key])) {
            print "against the layer order: " key " (" first[key] ")"
            bad = 1
        }
    }
    for (i = 1; i <= edges; i++) if (state[from[order[i]]] == 0) visit(from[order[i]])
    m = split(file_report, report, "\n")
    for (i = 1; i <= m; i++) if (report[i] !~ /^file edges: /) print report[i]
    else file_edges = substr(report[i], 13)
    if (file_status != 0) bad = 1
    if (bad) exit 1
    print "layers ok: " edges " folder edges, " file_edges " file edges, no cycle" (index(file_report, "known file cycle") ? " but the known file cycles" : "")
}'
