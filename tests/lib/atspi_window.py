# The timedkey windows as a screen reader reads them over AT-SPI; run through tests/lib/accessibility.sh.
#   atspi_window.py found             succeeds once the program's window is on the AT-SPI bus
#   atspi_window.py tree              the window's tree, one object a line (the key box's rows counted)
#   atspi_window.py controls          "role|name|labelled-by names|action names" for each object
#   atspi_window.py whole             the program's whole tree, the key box's rows too: "depth|role|name|
#                                     action names|states" for each object, where the states are those a
#                                     user meets (focusable, editable); depth 0 are its windows
#   atspi_window.py focused           "role|name" of the outermost object with the keyboard focus (the key
#                                     box's edit field has it too)
#   atspi_window.py act NAME ACTION   does the action of the object of that name
#   atspi_window.py text NAME         the text of the object of that name (the interval's spin button)
#   atspi_window.py fill NAME TEXT    sets the text of the object of that name, or of the edit field inside
#                                     it (the key box's), as an on-screen keyboard or a dictation tool does
#   atspi_window.py notices           the text of each notice the program shows, one a line
#   atspi_window.py buttons           the names of the buttons of each message box (an error report or a
#                                     notice) the program shows, one box a line
# Runs on the system's python3, which has pyatspi (python3-pyatspi).
import sys

import pyatspi


def top_levels():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "timedkey":
            yield from (child for child in application if child is not None)


def window():
    return next((child for child in top_levels() if child.getRoleName() == "filler"), None)


def objects(node):
    yield node
    for child in node:
        if child is not None:
            yield from objects(child)


def action_names(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def labelled_by(node):
    return [relation.getTarget(i).name
            for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


# States that tell what a user can do with an object; the rest (showing, visible) follow the scrolling.
USER_STATES = [(pyatspi.STATE_FOCUSABLE, "focusable"), (pyatspi.STATE_EDITABLE, "editable")]


def whole(node, depth=0):
    states = node.getState()
    yield "|".join([str(depth), node.getRoleName(), node.name, ",".join(action_names(node)),
                    ",".join(name for state, name in USER_STATES if states.contains(state))])
    for child in node:
        if child is not None:
            yield from whole(child, depth + 1)


def edit_field(node):
    for candidate in objects(node):
        try:
            return candidate.queryEditableText()
        except NotImplementedError:
            continue
    return None


def describe(node):
    parts = [node.getRoleName(), repr(node.name)]
    if action_names(node):
        parts.append("actions " + ",".join(action_names(node)))
    if labelled_by(node):
        parts.append("labelled by " + ",".join(labelled_by(node)))
    return " ".join(parts)


def print_tree(node, depth=0):
    items = [child for child in node if child is not None and child.getRoleName() == "list item"]
    print("  " * depth + describe(node) + (f" ({len(items)} list items)" if items else ""))
    for child in node:
        if child is not None and child.getRoleName() != "list item":
            print_tree(child, depth + 1)


def main():
    command = sys.argv[1]
    if command == "notices":
        for notice in top_levels():
            if notice.getRoleName() == "alert":
                print(" ".join(node.name for node in objects(notice) if node.getRoleName() == "label"))
        return 0
    if command == "buttons":
        for box in top_levels():
            if box.getRoleName() == "alert":
                print(" ".join(node.name for node in objects(box) if node.getRoleName() == "push button"))
        return 0
    top = window()
    if top is None:
        return 1
    if command == "tree":
        print_tree(top)
    elif command == "controls":
        for node in objects(top):
            if node.getRoleName() != "list item":
                print("|".join([node.getRoleName(), node.name, ",".join(labelled_by(node)),
                                ",".join(action_names(node))]))
    elif command == "whole":
        for node in top_levels():
            print("\n".join(whole(node)))
    elif command == "focused":
        for node in objects(top):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                print(f"{node.getRoleName()}|{node.name}")
                break
    elif command == "act":
        for node in objects(top):
            if node.name == sys.argv[2] and sys.argv[3] in action_names(node):
                return 0 if node.queryAction().doAction(action_names(node).index(sys.argv[3])) else 1
        return 1
    elif command == "text":
        for node in objects(top):
            if node.name == sys.argv[2]:
                text = node.queryText()
                print(text.getText(0, text.characterCount))
                return 0
        return 1
    elif command == "fill":
        for node in objects(top):
            field = edit_field(node) if node.name == sys.argv[2] else None
            if field is not None:
                return 0 if field.setTextContents(sys.argv[3]) else 1
        return 1
    return 0


sys.exit(main())
