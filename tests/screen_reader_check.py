#!/usr/bin/python3
# What a screen reader finds in the running program, read through AT-SPI as
# Orca reads it: the tabs and which of them is focused, the fields' names on
# the two passport pages, what is heard when a character is refused, and the
# preview's controls. Started by screen_reader_check.sh on a private X server
# and session bus, with the program already running.
import subprocess
import sys
import time

import pyatspi

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


def wait_for(find, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    print("FAIL: not found:", what, file=sys.stderr)
    sys.exit(1)


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def walk(node):
    yield node
    for c in children(node):
        yield from walk(c)


def find_all(root, role, name=None):
    return [n for n in walk(root) if n.getRole() == role and (name is None or n.name == name)]


def states(node):
    return set(node.getState().getStates())


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("press", "Press", "click", "Click"):
            actions.doAction(i)
            return
    raise RuntimeError("no press action on «%s»" % node.name)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == "blankir":
            return app
    return None


def window(app, title):
    for w in children(app):
        if w.name == title and pyatspi.STATE_SHOWING in states(w):
            return w
    return None


def labelled_by(node):
    return [t.name for r in node.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for t in (r.getTarget(i) for i in range(r.getNTargets()))]


def focused_text(root):
    for n in find_all(root, pyatspi.ROLE_TEXT):
        if pyatspi.STATE_FOCUSED in states(n):
            return n
    return None


app = wait_for(program, "the program on the accessibility bus", 60)
main = wait_for(lambda: window(app, "Бланкир"), "the window «Бланкир»")

# The tabs: every caption read, the first selected; while «Фамилия» has the
# keyboard no tab is focused.
tabs = find_all(main, pyatspi.ROLE_PAGE_TAB)
check([t.name for t in tabs] == ["Персональные данные", "Документ", "Загран-паспорт", "Дети: нет", "Места работы: нет"],
      "tab captions: %s" % [t.name for t in tabs])
surname = wait_for(lambda: focused_text(main), "a focused field")
check(surname.name == "Фамилия", "the focus starts in «Фамилия», not «%s»" % surname.name)
check(pyatspi.STATE_SELECTED in states(tabs[0]), "the first tab is selected")
focused_tabs = [t.name for t in tabs if pyatspi.STATE_FOCUSED in states(t)]
check(not focused_tabs, "no tab is focused while a field is: %s" % focused_tabs)

# On Linux a drop-down list reads its current item as its name; the reader
# names it by the label it is labelled by.
check(sorted(labelled_by(c)[0] if labelled_by(c) else "" for c in find_all(main, pyatspi.ROLE_COMBO_BOX))
      == ["Пол:", "Семейное положение:"], "the first page's drop-down lists are labelled")

# A refused character: what the reader hears. No insertion of it, and the
# reason as the field's description.
heard = []


def listen(event):
    heard.append((event.type, event.source.name if event.source else "", str(event.any_data)))


pyatspi.Registry.registerEventListener(listen, "object:text-changed:insert",
                                       "object:property-change:accessible-description")


def type_and_listen(text, seconds=2.0):
    from gi.repository import GLib
    # Keys go to the window with the input focus; with no window manager,
    # give it to the program's window ourselves.
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Бланкир$", "windowfocus", "--sync"],
                   timeout=20, check=True)
    subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()


type_and_listen("Ivλ")
inserted = [h for h in heard if h[0].startswith("object:text-changed:insert") and h[1] == "Фамилия"]
described = [h for h in heard if h[0].startswith("object:property-change:accessible-description")]
check([h[2] for h in inserted] == ["I", "v"], "heard as typed in «Фамилия»: %s" % [h[2] for h in inserted])
check(any(h[1] == "Фамилия" for h in described), "the refusal is told as the field's new description: %s" % heard)
check("λ" in surname.description, "the field's description names «λ»: «%s»" % surname.description)
check(surname.queryText().getText(0, -1) == "Iv", "the field holds «%s»" % surname.queryText().getText(0, -1))
pyatspi.Registry.deregisterEventListener(listen, "object:text-changed:insert",
                                         "object:property-change:accessible-description")

# The two passport pages: the page named by its tab, its fields by the passport.
for tab, page, series in ((1, "Документ", "Серия паспорта"), (2, "Загран-паспорт", "Серия заграничного паспорта")):
    press(tabs[tab])
    wait_for(lambda: pyatspi.STATE_SELECTED in states(tabs[tab]), "tab «%s» selected" % page)
    shown = wait_for(lambda: [n for n in children(main) if n.name == page and pyatspi.STATE_SHOWING in states(n)],
                     "the page «%s»" % page)
    names = [n.name for n in find_all(shown[0], pyatspi.ROLE_TEXT)]
    check(series in names, "«%s» on the page «%s»: %s" % (series, page, names))
    check(not [t.name for t in tabs if pyatspi.STATE_FOCUSED in states(t)],
          "a tab pressed by a reader is selected, not focused, while the tab row lacks the keyboard")

# The preview, opened by its button's name: every control named in words.
press(find_all(main, pyatspi.ROLE_PUSH_BUTTON, "Просмотр…")[0])
preview = wait_for(lambda: window(app, "Просмотр"), "the window «Просмотр»", 60)
buttons = [b.name for b in find_all(preview, pyatspi.ROLE_PUSH_BUTTON)]
for name in ("Назад", "Вперёд"):
    check(name in buttons, "the preview's button «%s»: %s" % (name, buttons))
check(not [b for b in buttons if "◀" in b or "▶" in b], "button names in words alone: %s" % buttons)
# A drop-down list is read by the label it is labelled by.
zoom = find_all(preview, pyatspi.ROLE_COMBO_BOX)
labels = labelled_by(zoom[0]) if zoom else []
check(labels == ["Масштаб:"], "the zoom box is labelled «Масштаб:»: %s" % labels)
lists = wait_for(lambda: [n for n in find_all(preview, pyatspi.ROLE_LIST) if n.name], "a named findings list")
check(lists[0].name == "Что не поместится на бумагу и замечания", "the findings list: «%s»" % lists[0].name)
# The page area is named by the sheet shown, as the findings name it.
page_names = lambda: [n.name for n in walk(preview) if n.name.startswith("Страница: ")]
check(page_names() == ["Страница: Сведения на отъезжающего"], "the first page's name: %s" % page_names())
press(find_all(preview, pyatspi.ROLE_PUSH_BUTTON, "Вперёд")[0])
wait_for(lambda: page_names() == ["Страница: Заявление, лист 1"], "the second page named «Заявление, лист 1»")

print("screen reader check: %d failures" % len(failures))
sys.exit(1 if failures else 0)
