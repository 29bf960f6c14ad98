#!/usr/bin/env python3
"""Fails when the window's parts depend on each other in a circle.

A part is a header with its sources (form1.h with form1.cpp and form1_*.cpp). Part A depends on
part B when one of A's files includes B's header. A header that only declares an interface joins
the part whose class implements it: a child that calls back through an interface the window
implements depends on the window as surely as one that includes form1.h.

Usage: includecycles.py FOLDER...   (prints each circle found; exit status 1 when there is one)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CLASS_DECLARATION = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*(?::([^{;]*))?\{', re.M)
BASE_NAME = re.compile(r'(?:public|protected|private)?\s*(\w+)\s*$')


def part_of(path):
    # form1_extras.cpp is part of form1, landevicegroup_config.cpp part of landevicegroup.
    return path.stem.split('_')[0]


def read_parts(folders):
    parts = {}
    for folder in folders:
        for path in sorted(pathlib.Path(folder).glob('*')):
            if path.suffix in ('.h', '.cpp'):
                parts.setdefault(part_of(path), []).append(path)
    return parts


def interface_owners(parts):
    """Maps a part that declares a class another part derives from to the deriving part."""
    declared_in = {}
    bases_of = {}
    for part, files in parts.items():
        for path in files:
            for match in CLASS_DECLARATION.finditer(path.read_text(errors='replace')):
                name, bases = match.group(1), match.group(2)
                if path.suffix == '.h':
                    declared_in[name] = part
                for base in (bases or '').split(','):
                    found = BASE_NAME.search(base.strip())
                    if found:
                        bases_of.setdefault(part, set()).add(found.group(1))
    owners = {}
    for part, bases in bases_of.items():
        for base in bases:
            interface = declared_in.get(base)
            if interface and interface != part and len(parts[interface]) == 1:
                owners[interface] = part
    return owners


def dependency_graph(parts):
    owners = interface_owners(parts)

    def owner(part):
        return owners.get(part, part)

    graph = {owner(part): set() for part in parts}
    for part, files in parts.items():
        for path in files:
            for header in INCLUDE.findall(path.read_text(errors='replace')):
                target = part_of(pathlib.Path(header))
                if target in parts and owner(target) != owner(part):
                    graph[owner(part)].add(owner(target))
    return graph


def circles(graph):
    # Strongly connected components of more than one part (Tarjan).
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main(folders):
    found = circles(dependency_graph(read_parts(folders)))
    for component in found:
        print('parts that depend on each other: ' + ', '.join(component))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
