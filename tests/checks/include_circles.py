# Finds include circles among the source files of the folders given: file A includes (through headers) a
# header whose declarations file B defines, and B, the same way, one that A defines. A header belongs to the
# files that define its classes' members, its functions and its variables. Prints each circle; exits 1 if any.
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# At the start of a line, so that calls and comments inside bodies do not count; with the whole qualifier, so
# that constructors count and a nested class (TControl::Native) is a class of its own.
MEMBER = re.compile(r"^(?:[A-Za-z_][^;/(=]*?[\s*&])?((?:\w+::)*\w+)::~?\w+\s*\(", re.M)
CLASS = re.compile(r"^\s*(?:class|struct)\s+((?:\w+::)*\w+)\b[^;]*\{", re.M)
FUNCTION = re.compile(r"^[A-Za-z_][\w:<>,*& ]*?\b(\w+)\s*\([^;]*\)\s*(?:const\s*)?;", re.M)
VARIABLE = re.compile(r"^extern\s+[^;(]*?\b(\w+)\s*;", re.M)
DEFINITION = r"^[A-Za-z_][^;(]*?(?<!::)\b{}\b\s*(?:\([^;]*\)\s*(?:const\s*)?\{{|[;={{])"


def main(folders):
    files = [p.resolve() for folder in folders for p in sorted(Path(folder).glob("*"))
             if p.suffix in (".h", ".cpp")]
    text = {p: p.read_text(encoding="utf-8") for p in files}
    sources = [p for p in files if p.suffix == ".cpp"]
    headers = [p for p in files if p.suffix == ".h"]

    def included(path):
        return [(path.parent / name).resolve() for name in INCLUDE.findall(text[path])
                if (path.parent / name).resolve() in text]

    def reach(path):
        seen, todo = set(), [path]
        while todo:
            for header in included(todo.pop()):
                if header not in seen:
                    seen.add(header)
                    todo.append(header)
        return seen

    owners = {}
    for header in headers:
        classes = set(CLASS.findall(text[header]))
        names = set(FUNCTION.findall(text[header])) | set(VARIABLE.findall(text[header]))
        owners[header] = {
            source for source in sources
            if classes & set(MEMBER.findall(text[source]))
            or any(re.search(DEFINITION.format(re.escape(name)), text[source], re.M) for name in names)}

    edges = {}
    for source in sources:
        for header in sorted(reach(source)):
            # Files that implement the same header between them (its portable and platform parts) do
            # not depend on each other through it.
            if source in owners.get(header, ()):
                continue
            for owner in owners.get(header, ()):
                if owner != source:
                    edges.setdefault(source, {}).setdefault(owner, header)

    circles = []
    for start in sources:
        # The shortest way back to start, if any, from each file start leads to.
        paths, frontier = {start: [start]}, [start]
        while frontier and start not in paths.get("back", []):
            following = []
            for node in frontier:
                for target in edges.get(node, {}):
                    if target == start and "back" not in paths:
                        paths["back"] = paths[node] + [start]
                    elif target not in paths:
                        paths[target] = paths[node] + [target]
                        following.append(target)
            frontier = following
        if "back" in paths and min(paths["back"][:-1]) == start:
            circles.append(paths["back"])
    root = Path.cwd()
    for circle in circles:
        steps = [f"{a.relative_to(root)} (through {edges[a][b].relative_to(root)})"
                 for a, b in zip(circle, circle[1:])]
        print("include circle: " + " -> ".join(steps) + f" -> {circle[0].relative_to(root)}")
    return 1 if circles else 0


sys.exit(main(sys.argv[1:]))
