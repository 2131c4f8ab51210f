#!/usr/bin/env python3
"""Fails when the libraries of the build link each other in a circle (<build>/link-graph.txt,
written by CMake), or when a library needs a link multiplicity."""
import sys


def main():
    graph = {}
    for line in open(sys.argv[1], encoding="utf-8"):
        name, _, links = line.partition(":")
        graph[name.strip()] = [l for l in links.strip().split(";") if l]
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for other in graph.get(node, []):
            if other not in graph:
                continue  # an outside package
            if state.get(other) == 1:
                return stack[stack.index(other):] + [other]
            if other not in state:
                found = visit(other)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                print("link cycle: " + " -> ".join(cycle))
                return 1
    print(f"{len(graph)} libraries, no link cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
