#!/usr/bin/python3
"""The Linux program's windows as a screen reader sees them, over AT-SPI.

    atspi.py focused                 prints ROLE:NAME of the control with the focus
    atspi.py states NAME             prints the states of the first control of that name
    atspi.py text NAME               prints the text of the first control of that name
    atspi.py role NAME               prints the role of the first control of that name
    atspi.py press NAME              does the first action (press) of the control of that name
    atspi.py check WINDOW...         checks every focusable control of each window:
                                     a name without blanks at its ends, and the role
                                     its name calls for; prints ROLE:NAME of each

Exit code 0 when the answer is there (check: when every control passes), 1 when
not, 2 when the program is not on the accessibility bus (yet).
"""
import sys

import pyatspi

# The application as Qt names it on the bus: its display name, or its binary.
PROGRAMS = {"Zarvo Desktop", "zarvo-desktop"}

# The roles a screen reader must hear for the controls that are not plain push buttons.
EXPECTED_ROLES = {
    "By Name": {"radio button"},
    "Shuffle": {"radio button"},
    "Run On Login": {"check box"},
    "Hide Loading": {"check box"},
    "Include SubDires": {"check box"},
    "Hours": {"text", "entry", "spin button"},
    "Minutes": {"text", "entry", "spin button"},
    "Background directories": {"list"},
    "Position": {"combo box"},
    "Backgrounds": {"table", "tree table", "list"},
}
BUTTON_ROLES = {"push button", "toggle button"}


def spoken_name(node):
    """The name a screen reader says: a combo box's own name is its value on
    this bus; what names it is the label it is labelled by."""
    if node.getRoleName() == "combo box":
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
                return relation.getTarget(0).name
    return node.name or ""


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name in PROGRAMS:
            return app
    return None


def descendants(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def windows(app):
    return [app.getChildAtIndex(index) for index in range(app.childCount)]


def first_named(app, name):
    for window in windows(app):
        for node in descendants(window):
            if spoken_name(node) == name:
                return node
    return None


def focused(app):
    """The dialog's control with the focus. Its rows are left out: Qt calls a
    list's current row focused even after the list has lost the focus."""
    for window in windows(app):
        if not window.getState().contains(pyatspi.STATE_ACTIVE):
            continue
        for node in windows(window):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
    return None


def check(app, titles):
    failures = 0
    for title in titles:
        window = next((w for w in windows(app) if w.name == title), None)
        if window is None:
            print(f"FAILED: no window {title!r}")
            failures += 1
            continue
        print(f"{title}:")
        # The dialog's own controls; their rows, cells and arrows are read as parts of them.
        for node in windows(window):
            if not node.getState().contains(pyatspi.STATE_FOCUSABLE):
                continue
            role = node.getRoleName()
            name = spoken_name(node)
            problems = []
            if not name.strip():
                problems.append("no name")
            elif name != name.strip():
                problems.append("blanks around the name")
            expected = EXPECTED_ROLES.get(name.strip(), BUTTON_ROLES)
            if role not in expected:
                problems.append(f"role {role!r}, not {' or '.join(sorted(expected))}")
            print(f"  {role}:{name!r}" + (" FAILED: " + ", ".join(problems) if problems else ""))
            failures += 1 if problems else 0
    return failures == 0


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        app = program()
    except Exception as error:  # the bus may still be starting
        print(f"atspi: {error}", file=sys.stderr)
        return 2
    if app is None:
        return 2
    command = argv[1]
    if command == "focused":
        node = focused(app)
        if node is None:
            return 1
        print(f"{node.getRoleName()}:{spoken_name(node)}")
        return 0
    if command in ("states", "text", "role") and len(argv) == 3:
        node = first_named(app, argv[2])
        if node is None:
            return 1
        if command == "role":
            print(node.getRoleName())
        elif command == "states":
            print(" ".join(sorted(pyatspi.stateToString(s) for s in node.getState().getStates())))
        else:
            text = node.queryText()
            print(text.getText(0, text.characterCount))
        return 0
    if command == "press" and len(argv) == 3:
        node = first_named(app, argv[2])
        if node is None:
            return 1
        node.queryAction().doAction(0)
        return 0
    if command == "check":
        return 0 if check(app, argv[2:]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
