#pragma once

// What the window's test programs share: a window over a fresh record with
// scripted dialogs, typing and pasting as the clerk does, answering the item
// dialogs, and a test case base that keeps the user's settings out of reach
// and fails a test on any question it left unanswered.
#include "pages/Bindings.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "pages/FieldPages.h"
#include "pages/ListPages.h"
#include "record/ApplicantRecord.h"
#include "tests/ScriptedDialogs.h"
#include "window/MainDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <map>
#include <optional>
#include <span>
#include <vector>

// A fresh window over a fresh record, shown and active.
struct Fixture {
    ApplicantRecord record;
    ScriptedDialogs dialogs;
    MainDialog window{record, dialogs};

    Fixture()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
    }

    // The control on the page shown, or else on the window: the pages that
    // were shown before stay, and their controls' ids repeat.
    template<class T, class Id> T *Control(Id id) const
    {
        T *control = window.CurrentPage() ? FindControl<T>(window.CurrentPage(), id) : nullptr;
        if (!control)
            control = FindControl<T>(&window, id);
        if (!control)
            qFatal("no control %d on the window", int(id));
        return control;
    }
    template<class Id> QLineEdit *Edit(Id id) const { return Control<QLineEdit>(id); }
    template<class Id> void Click(Id id) const { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }

    QTabBar *Tabs() const { return window.Tabs(); }
    Tab CurrentTab() const { return Tab(Tabs()->currentIndex()); }
    QString TabText(Tab tab) const { return Tabs()->tabText(MainDialog::TabIndex(tab)); }
    void ClickTab(Tab tab) const
    {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(MainDialog::TabIndex(tab)).center());
    }

    // Calls `visit` with the ids of the list page of `tab` (a value of
    // ChildrenPageId or WorkPlacesPageId, whose type names the controls).
    template<class Visit> auto OnListPage(Tab tab, Visit visit) const
    {
        return tab == Tab::Children ? visit(ChildrenPageId{}) : visit(WorkPlacesPageId{});
    }
    QTreeView *List(Tab tab) const
    {
        return OnListPage(tab, [this](auto id) { return Control<QTreeView>(decltype(id)::List); });
    }
    void ClickAdd(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Add); });
    }
    void ClickChange(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Change); });
    }
    void ClickDelete(Tab tab) const
    {
        OnListPage(tab, [this](auto id) { Click(decltype(id)::Delete); });
    }
};

// Typed key by key, as a keyboard would; QTest::keyClicks only knows Latin-1.
inline void Type(QWidget *widget, const QString &text)
{
    widget->setFocus();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void Paste(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// How the next item dialog is to be answered, and what it showed. Edits are
// keyed by their control names, so that one test can drive either dialog.
struct ItemDialogAnswer {
    std::map<QString, QString> typed; // edit -> the text that replaces its contents
    bool ok = true;

    bool answered = false;
    bool opened = false;
    QString caption;
    std::map<QString, QString> shown; // every edit's text when the dialog opened

    template<class Id> ItemDialogAnswer &Enter(Id edit, const QString &text)
    {
        typed[ControlName(edit)] = text;
        return *this;
    }
    template<class Id> QString Shown(Id edit) const
    {
        const auto found = shown.find(ControlName(edit));
        return found == shown.end() ? QString() : found->second;
    }
};

// Arms the answer for the next action. The item dialogs are modal: the timer
// fires inside their event loop, or finds none when no dialog opened.
// With `waitForDialog`, keeps looking until one opens (after a key that
// clicks its button a moment later).
inline void AnswerNextItemDialog(ItemDialogAnswer &answer, bool waitForDialog = false)
{
    QTimer::singleShot(waitForDialog ? 10 : 0, qApp, [&answer, waitForDialog] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && waitForDialog) {
            AnswerNextItemDialog(answer, true);
            return;
        }
        answer.answered = true;
        if (!dialog)
            return;
        answer.opened = true;
        answer.caption = dialog->windowTitle();
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            answer.shown[edit->objectName()] = edit->text();
        for (const auto &[name, text] : answer.typed) {
            auto *edit = dialog->findChild<QLineEdit *>(name);
            QVERIFY2(edit, qPrintable(name));
            edit->clear();
            Type(edit, text);
        }
        // OK and Cancel are the same controls in both item dialogs.
        static_assert(int(ChildDialogId::Ok) == int(WorkPlaceDialogId::Ok)
                      && int(ChildDialogId::Cancel) == int(WorkPlaceDialogId::Cancel));
        QTest::mouseClick(FindControl<QPushButton>(dialog, answer.ok ? ChildDialogId::Ok : ChildDialogId::Cancel),
                          Qt::LeftButton);
    });
}

// Adds a child as the clerk does: turns to the children's page, presses
// «Добавить» and fills in the dialog. Whether the dialog was answered.
[[nodiscard]] inline bool AddChild(const Fixture &f, const QString &fullName, const QString &birth = {})
{
    f.ClickTab(Tab::Children);
    ItemDialogAnswer answer;
    answer.Enter(ChildDialogId::FullName, fullName);
    if (!birth.isEmpty())
        answer.Enter(ChildDialogId::BirthDateAndPlace, birth);
    AnswerNextItemDialog(answer);
    f.ClickAdd(Tab::Children);
    return QTest::qWaitFor([&answer] { return answer.answered; });
}

// The note shown and spoken as a notification now (a refusal, a new note,
// a delete, a page turned), or an empty text when none is.
inline QString AnnouncedNote()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("fieldNote") && w->isVisible())
            if (auto *label = qobject_cast<QLabel *>(w))
                return label->text();
    return {};
}

// What the list shows in `column` of `row`, in the role `role`.
inline QVariant Cell(const QTreeView *list, int row, int column, int role = Qt::DisplayRole)
{
    return list->model()->index(row, column).data(role);
}

inline int RowCount(const QTreeView *list)
{
    return list->model()->rowCount();
}

inline QList<QStringList> ListRows(const QTreeView *list)
{
    QList<QStringList> rows;
    for (int i = 0; i < RowCount(list); ++i) {
        QStringList texts;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            texts.append(Cell(list, i, c).toString());
        rows.append(texts);
    }
    return rows;
}

template<class Entry>
QList<QStringList> RowsOf(const std::vector<Entry> &entries, std::span<const ListColumn<Entry>> columns)
{
    QList<QStringList> rows;
    for (const Entry &entry : entries)
        rows.append(RowOf(entry, columns));
    return rows;
}

// The rows the list page of `tab` shows for the record.
inline QList<QStringList> RecordRows(const ApplicantRecord &r, Tab tab)
{
    return tab == Tab::Children ? RowsOf<ChildEntry>(r.children, kChildColumns)
                                : RowsOf<WorkPlaceEntry>(r.workPlaces, kWorkPlaceColumns);
}

// The item dialog's edits, by name, in the order of the list's columns.
template<class Entry, class Id>
QStringList EditsByColumn(std::span<const ListColumn<Entry>> columns, FieldBindings<Entry, Id> fields)
{
    QStringList names;
    for (const ListColumn<Entry> &column : columns)
        for (const auto &edit : fields.edits)
            if (edit.member == column.member)
                names.append(ControlName(edit.control));
    return names;
}

inline void SelectRow(QTreeView *list, int row)
{
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

// Each window test program derives its test class from this one.
class WindowTestCase : public QObject {
    Q_OBJECT
protected:
    Fixture &StartWindow() { return fixture_.emplace(); }

private:
    // The window of the test function that is running; cleanup() checks it
    // and closes it.
    std::optional<Fixture> fixture_;
    QTemporaryDir settingsHome_;

private Q_SLOTS:
    // Nothing the window remembers reaches the real user's settings.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settingsHome_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome_.path());
        // Nor do the drafts of a window started as the program starts it.
        qputenv("XDG_STATE_HOME", QFile::encodeName(settingsHome_.path()));
    }

    // Every question the window asked had an answer waiting: a test that
    // expects none would otherwise pass on "cancel".
    void cleanup()
    {
        if (!fixture_)
            return;
        const QStringList unexpected = fixture_->dialogs.unexpected;
        fixture_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("unexpected questions: ") + unexpected.join(u", ")));
    }
};
