#!/usr/bin/python3
# What the screen reader Orca says of the running program, driven with the
# keys as a blind clerk drives it: the first page's fields and drop-down
# lists (their values on focus and as the arrows change them), a refused character, the change of pages, a list page and its item
# dialog, a delete in the list, the exit and load questions, and the preview.
# Started by orca_check.sh, which gives it an X server with a window manager
# and a session bus with the accessibility bus.
#
#   orca_check.py --orca ORCA-ARGS...     runs Orca, its debug file written line by line
#   orca_check.py SPEECH BLANKIR RECORD   starts the program and checks what is said
import os
import re
import subprocess
import sys
import time

if len(sys.argv) > 1 and sys.argv[1] == "--orca":
    # Orca writes its debug file through a buffer and flushes it only at
    # exit; what it says is read as it says it.
    import runpy

    import orca.debug as debug

    _println = debug.println

    def println(*args, **kwargs):
        _println(*args, **kwargs)
        if debug.debugFile:
            debug.debugFile.flush()

    debug.println = println
    sys.argv = ["orca"] + sys.argv[2:]
    runpy.run_path("/usr/bin/orca", run_name="__main__")
    sys.exit(0)

speech_file, blankir, record = sys.argv[1:4]
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?:\{| \{|$)", re.M)
failures = []


def read_from(offset):
    try:
        with open(speech_file, encoding="utf-8", errors="replace") as f:
            f.seek(offset)
            return f.read()
    except FileNotFoundError:
        return ""


class Listener:
    """What Orca said since the last step, waited for rather than slept on."""

    def __init__(self):
        self.offset = 0
        self.heard = []

    def start(self):
        self.offset = os.path.getsize(speech_file) if os.path.exists(speech_file) else 0
        self.heard = []

    def poll(self):
        text = read_from(self.offset)
        end = text.rfind("\n") + 1  # whole lines only
        self.heard += SPOKEN.findall(text[:end])
        self.offset += len(text[:end].encode("utf-8"))

    def expect(self, what, *patterns, seconds=20):
        """Waits until every pattern has been said, in this order; each is an
        utterance heard whole, or a compiled regular expression."""
        deadline = time.monotonic() + seconds
        while True:
            self.poll()
            at = 0
            for p in patterns:
                found = next((i for i in range(at, len(self.heard))
                              if (p.search(self.heard[i]) if hasattr(p, "search") else self.heard[i] == p)), None)
                if found is None:
                    break
                at = found + 1
            else:
                return self.heard[:at]
            if time.monotonic() > deadline:
                failures.append(what)
                print("FAIL: %s: expected %s, heard %s; %s" % (what, [getattr(p, "pattern", p) for p in patterns],
                                                              self.heard, program_state()), flush=True)
                return None
            time.sleep(0.05)


orca = Listener()
program = None


def program_state():
    """Whether the program still runs, and which window has the keys: what
    tells a program that hung or died from a keystroke that went elsewhere."""
    if program is not None and program.poll() is not None:
        return "the program ended with %s" % program.returncode
    focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True, text=True)
    return "the keys go to the window «%s»" % focus.stdout.strip()


def keys(what, *names, expect=(), seconds=20):
    orca.start()
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
    return orca.expect(what, *expect, seconds=seconds)


def type_text(what, text, expect=()):
    orca.start()
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
    return orca.expect(what, *expect)


# Orca is ready once it says so in its log.
deadline = time.monotonic() + 40
while "Startup complete" not in read_from(0):
    if time.monotonic() > deadline:
        print("FAIL: Orca did not start", flush=True)
        sys.exit(1)
    time.sleep(0.1)

orca.start()
program = subprocess.Popen([blankir, record], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
try:
    # The caption names the record; the first page, its name, and the
    # surname whole («Иванов» would be a man); then the status line says
    # where the record came from.
    orca.expect("the window opens on «Фамилия»", re.compile(r"^%s — Бланкир dialog" % re.escape(os.path.basename(record))),
                "Персональные данные panel.", "Фамилия: text.", "Иванова selected.",
                re.compile(r"^notification Анкета загружена из «.*%s»" % re.escape(os.path.basename(record))),
                seconds=40)
    keys("Tab to «Имя»", "Tab", expect=("Имя: text.", "Анна selected."))
    keys("Tab to «Отчество»", "Tab", expect=("Отчество: text.", "Сергеевна selected."))
    # A drop-down list with its value.
    keys("Tab to «Семейное положение»", "Tab", expect=("Семейное положение: combo box.", "Замужем."))
    # An item chosen with the arrows is said as it is chosen.
    # «Разведен» for a woman: the note that appears is said once, by itself.
    keys("Down in the list", "Down", expect=("Разведен", re.compile(r"^notification .*Разведен")))
    keys("Up in the list", "Up", expect=("Замужем",))
    keys("Tab to «Пол»", "Tab", expect=("Пол: combo box.", "Женский."))
    keys("Tab to «Допуск к секретам»", "Tab", expect=("Допуск к секретам: text.", "Нет selected."))
    # A refused character: the refusal said, naming it.
    type_text("«λ» refused", "λ", expect=(re.compile(r"^notification Знак «λ» не принят"),))

    # The pages change by keys, each named as it comes.
    keys("Ctrl+Tab to «Документ»", "ctrl+Tab", expect=("Документ panel.", "Серия: text.", "46 03 selected."))
    keys("Ctrl+PgDn to «Загран-паспорт»", "ctrl+Next", expect=("Загран-паспорт panel.", "Серия: text."))
    keys("Ctrl+PgDn to «Дети»", "ctrl+Next", expect=("Дети: 2 panel.", "Добавить push button."))

    # A list page: its buttons, the list, a row, the row's dialog.
    keys("Tab to «Изменить»", "Tab", expect=("Изменить push button.",))
    keys("Tab to «Удалить»", "Tab", expect=("Удалить push button.",))
    # The first row is said as the list takes the focus, each cell with its
    # column's name.
    keys("Tab to the list", "Tab", expect=(re.compile(r"^Дети tree"), re.compile(r"Имя: Иванов Пётр")))
    keys("Down to the second child", "Down", expect=(re.compile(r"Имя: Иванова Ольга Ивановна"),))
    keys("Enter opens the child", "Return",
         expect=("Данные о ребенке dialog.", "Фио ребенка: text.", "Иванова Ольга Ивановна selected."))
    keys("Esc closes the child's dialog", "Escape", expect=(re.compile(r"^Дети tree"),))

    # «Удалить» deletes the selected row and says what went and which row is
    # current now; nothing stays selected for a second «Удалить».
    keys("back to «Удалить»", "shift+Tab", expect=("Удалить push button.",))
    keys("«Удалить» says what went", "space",
         expect=(re.compile(r"^notification Удалена строка 2: «Иванова Ольга Ивановна»\. Осталось строк: 1"),))
    keys("Tab to the list after the delete", "Tab", expect=(re.compile(r"^Дети tree"), re.compile(r"Имя: Иванов Пётр")))

    # The exit question, read whole.
    keys("Tab to «Печать»", "Tab", expect=("Печать push button.",))
    keys("Esc asks to exit", "Escape",
         expect=("alert Выход из программы.",
                 "В форме могут находиться несохраненные данные. Вы действительно хотите выйти из программы?",
                 "Нет push button."))
    keys("«Нет» keeps the window", "Escape", expect=("Печать push button.",))

    # The preview: the sheet named, the findings, the zoom with its value.
    for name in ("Сохранить", "Загрузить", "Выход", "Просмотр…"):
        keys("Tab to «%s»" % name, "Tab", expect=(name + " push button.",))
    keys("«Просмотр…» opens the preview", "space",
         expect=(re.compile(r"^Просмотр dialog"), "Страница: Сведения на отъезжающего."), seconds=40)
    keys("Tab to the findings", "Tab", expect=("Что не поместится на бумагу и замечания.",))
    keys("Tab to «Вперёд»", "Tab", expect=("Вперёд push button.",))
    keys("«Вперёд» turns the page, and says so", "space",
         expect=(re.compile(r"^notification .*\(страница 2 из \d+\)"),))
    keys("Tab to the zoom", "Tab", expect=("Масштаб: combo box.", "Вся страница."))
    # Back in the window, whose caption marks the unsaved change (a child
    # was deleted).
    keys("Esc closes the preview", "Escape", expect=("%s* — Бланкир dialog." % os.path.basename(record),))

    # The question after the file dialog, read whole: the form differs from
    # the file (a child was deleted). The dialog proposes the record loaded
    # at the start, and says so.
    keys("Ctrl+O opens the file dialog on the record", "ctrl+o",
         expect=(re.compile(r"dialog"), "Имя файла: text.", os.path.basename(record) + " selected."))
    keys("Enter chooses it", "Return",
         expect=(re.compile(r"Заменить несохранённые данные\?"), "Нет push button."))
    keys("«Нет» keeps the form", "Escape", expect=(re.compile(r"Бланкир dialog|push button"),))
    # A new applicant asks first too, saying what would replace the work.
    keys("Ctrl+N asks before a new record", "ctrl+n",
         expect=("alert Новая анкета.", re.compile(r"Заменить несохранённые данные\? .*будут заменены пустой анкетой"),
                 "Нет push button."))
    keys("«Нет» keeps the form again", "Escape", expect=(re.compile(r"Бланкир dialog|push button"),))
    keys("«Да» starts a new record", "ctrl+n", "Tab", "space",
         expect=(re.compile(r"^Бланкир dialog"), "Фамилия: text."))
    # Another record opened through the file dialog with no question after
    # it: the window is active again, and Tab is heard.
    keys("Ctrl+O again", "ctrl+o",
         expect=(re.compile(r"dialog"), "Имя файла: text.", os.path.basename(record) + " selected."))
    keys("Enter opens it", "Return", expect=(re.compile(r"^two-former-surnames\.vkt — Бланкир dialog"), "Фамилия: text."))
    # The field Tab comes to is said by its name, also right after the load:
    # the load's own changes to the fields without the focus are not told,
    # and Orca, still reading them, took the field for focused already and
    # said its value alone.
    keys("Tab after the load", "Tab", expect=("Имя: text.", "Анна selected."))
finally:
    program.kill()
    program.wait()

print("orca check: %d failures" % len(failures))
sys.exit(1 if failures else 0)
