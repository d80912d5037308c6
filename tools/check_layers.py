#!/usr/bin/env python3
"""Checks the layers of the build (cmake/layers.cmake) against what the code does.

For every layer: its link line names only the layers it may use; every symbol its archive needs
that another layer's archive defines comes from a layer it may use (the layers below it); every
#include "folder/file.h" of its sources and headers names a header of its own layer or of one it
may use. Prints one line per fault and exits 1 when there is any.

    check_layers.py [--nm NM] build/layers.json
"""
import argparse
import json
import os
import re
import subprocess
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    layers = []
    for row in table["layers"]:
        layers.append({
            "name": row["name"],
            "pattern": re.compile("(?:%s)" % row["pattern"]),
            "deps": row["deps"].split(),
            "archive": row["archive"],
            "links": re.split(r"[\s,;]+", row["links"].strip()) if row["links"].strip() else [],
        })
    exceptions = set()
    for e in table["exceptions"]:
        source, _, header = e.partition(" -> ")
        exceptions.add((source.strip(), header.strip()))
    return table["source"], layers, exceptions


def allowed_below(layers):
    """Each layer's layers it may use: its DEPS and theirs, all the way down."""
    by_name = {l["name"]: l for l in layers}
    closure = {}

    def reach(name, seen):
        if name in closure:
            return closure[name]
        if name in seen:
            raise SystemExit("layers: the table has a cycle through " + name)
        out = set()
        for dep in by_name[name]["deps"]:
            if dep not in by_name:
                raise SystemExit("layers: %s names an unknown layer %s" % (name, dep))
            out |= {dep} | reach(dep, seen | {name})
        closure[name] = out
        return out

    for l in layers:
        reach(l["name"], set())
    return closure


def layer_of(layers, rel):
    """The layer a path below src/ (without its extension) belongs to, or None."""
    for l in layers:
        if l["pattern"].fullmatch(rel):
            return l["name"]
    return None


def check_links(layers, below, faults):
    names = {"torvaline_" + l["name"]: l["name"] for l in layers}
    for l in layers:
        for link in l["links"]:
            other = names.get(link)
            if other and other not in below[l["name"]]:
                faults.append("link: torvaline_%s links %s, a layer it may not use" % (l["name"], link))


def symbols(nm, archive):
    """(defined, undefined) symbol names of a static archive."""
    defined, undefined = set(), {}
    out = subprocess.run([nm, "-A", "-P", archive], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        # archive[member.o]: name type value size
        where, _, rest = line.partition(": ")
        parts = rest.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            member = where[where.rfind("[") + 1:-1] if where.endswith("]") else where
            undefined.setdefault(name, member)
        elif kind not in "aNn?":
            defined.add(name)
    return defined, undefined


def demangle(name):
    try:
        return subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip() or name
    except OSError:
        return name


def check_symbols(nm, layers, below, faults):
    built = [l for l in layers if l["archive"]]
    missing = [l["archive"] for l in built if not os.path.exists(l["archive"])]
    if missing:
        faults.append("symbol: not built yet: " + ", ".join(missing))
        return
    table = {l["name"]: symbols(nm, l["archive"]) for l in built}
    for l in built:
        name = l["name"]
        own, needs = table[name]
        for symbol, member in sorted(needs.items()):
            if symbol in own:
                continue
            owners = [o for o in table if o != name and symbol in table[o][0]]
            if owners and not any(o in below[name] for o in owners):
                faults.append("symbol: %s (%s) needs %s, defined in %s" % (
                    name, member, demangle(symbol), ", ".join(owners)))


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check_includes(source, layers, below, exceptions, faults):
    used = set()
    for root, _, files in os.walk(source):
        for f in sorted(files):
            if not f.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, source)
            if "/" not in rel or rel.startswith("tools/"):
                continue   # the programs' entry points and the project's tools sit above every layer
            mine = layer_of(layers, os.path.splitext(rel)[0])
            if mine is None:
                faults.append("include: %s is in no layer" % rel)
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    header = m.group(1)
                    theirs = layer_of(layers, os.path.splitext(header)[0])
                    if theirs is None or theirs == mine or theirs in below[mine]:
                        continue
                    if (rel, header) in exceptions:
                        used.add((rel, header))
                        continue
                    faults.append("include: %s:%d (%s) includes %s (%s), a layer it may not use" % (
                        rel, number, mine, header, theirs))
    for rel, header in sorted(exceptions - used):
        faults.append("exception no longer needed (cmake/layers.cmake): %s -> %s" % (rel, header))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("table")
    args = parser.parse_args()
    source, layers, exceptions = load(args.table)
    below = allowed_below(layers)
    faults = []
    check_links(layers, below, faults)
    check_symbols(args.nm, layers, below, faults)
    check_includes(source, layers, below, exceptions, faults)
    for fault in faults:
        print(fault)
    if faults:
        print("layers: %d faults against cmake/layers.cmake" % len(faults))
        return 1
    print("layers: %d layers hold" % len(layers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
