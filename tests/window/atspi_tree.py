#!/usr/bin/python3
"""Prints the accessibility tree of one application as JSON, read over AT-SPI as a screen
reader reads it:

    atspi_tree.py PID

Each node is {"role": AT-SPI role name, "name": accessible name, "children": [...]}, from the
application's root down through its windows into the web page. Exits 1 with a message when no
application of that process id is on the accessibility bus.
"""
import json
import sys

import pyatspi

# Deeper than any page nesting, so that a loop in a broken tree still ends.
MAX_DEPTH = 120


def node(accessible, depth):
    children = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(node(child, depth + 1))
    return {"role": accessible.getRoleName(), "name": accessible.name or "", "children": children}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    if app is None:
        seen = [(a.name, a.get_process_id()) for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print(f"no application of process {pid} on the accessibility bus; there are {seen}", file=sys.stderr)
        return 1
    json.dump(node(app, 0), sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
