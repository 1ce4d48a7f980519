// The window from the keyboard and to a screen reader: the buttons' keys,
// Enter and Esc inside a page, leaving the window, and every input's name.
#include "tests/WindowFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QSet>
#include <QStringList>
#include <QTest>

// These tests drive a real window with key events and accessibility queries, then judge it by its
// widgets, by f.record and by the questions that f.dialogs noted down. Each test gets its window
// from StartWindow(), and a function ending in _data supplies rows, for each of which the test of
// the same name runs once. Answers to a dialog have to be set up before the key or click that
// opens it. Fields are looked up again after a change of tab, as a page may be a new one.
class TestWindowKeys : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    // The Alt letters are Cyrillic. A Qt key code for a letter is its capital's Unicode value, so
    // the Cyrillic С goes through as U+0421, where the Latin C would be 0x43 and match no button
    // here.
    void buttonsAnswerTheirKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("question");
        QTest::newRow("Alt+С") << int(u'С') << int(Qt::AltModifier) << QStringLiteral("save");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringLiteral("save");
        QTest::newRow("Alt+З") << int(u'З') << int(Qt::AltModifier) << QStringLiteral("open");
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << QStringLiteral("open");
        QTest::newRow("Alt+П") << int(u'П') << int(Qt::AltModifier) << QStringLiteral("printer");
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << QStringLiteral("printer");
        QTest::newRow("Alt+В") << int(u'В') << int(Qt::AltModifier) << QStringLiteral("exit");
    }

    void buttonsAnswerTheirKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, question);
        Fixture &f = StartWindow();
        QLineEdit *surname = f.Edit(PersonalId::Surname);
        // The keys go to a text field on purpose: a shortcut has to work while the clerk is
        // typing, and must leave no letter behind in the field.
        surname->setFocus();
        // Sent as the key itself: QTest's key names know only Latin-1 letters.
        QTest::sendKeyEvent(QTest::Click, surname, Qt::Key(key), QString(), Qt::KeyboardModifiers(modifiers));
        // Each asked its own question (print one per job), which went
        // unanswered; nothing was typed. A mnemonic clicks a moment later.
        QTRY_VERIFY(!f.dialogs.unexpected.isEmpty());
        QCOMPARE(f.dialogs.unexpected.constFirst(), question);
        // Several questions are allowed if they are all the same one: two "printer" entries give 2
        // and 2, while an "open" among them would give 2 against 3.
        QCOMPARE(f.dialogs.unexpected.count(question), f.dialogs.unexpected.size());
        f.dialogs.unexpected.clear();
        QVERIFY(f.Edit(PersonalId::Surname)->text().isEmpty()); // the page may be a new one
        QVERIFY(f.record.surname.isEmpty());
    }

    void listPageButtonsHaveTheirOwnLetters()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Children);
        ItemDialogAnswer answer;
        answer.Enter(ChildDialogId::FullName, QStringLiteral("Пётр"));
        // The answer is set up before the key is sent, since the dialog that the key opens takes
        // its reply from it.
        AnswerNextItemDialog(answer, true);
        QTest::sendKeyEvent(QTest::Click, f.List(Tab::Children), Qt::Key(u'Д'), QString(), Qt::AltModifier);
        QTRY_VERIFY(answer.answered);
        QVERIFY(answer.opened);
        // Qt matches a mnemonic only in the active window, so the second Alt key would be lost if
        // it were sent before the window is active again.
        f.window.activateWindow(); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Deleting works on the selected row, so the row just added is selected before its key is
        // pressed.
        SelectRow(f.List(Tab::Children), 0);
        QTest::sendKeyEvent(QTest::Click, f.List(Tab::Children), Qt::Key(u'У'), QString(), Qt::AltModifier);
        QTRY_COMPARE(RowCount(f.List(Tab::Children)), 0);
        // The letters differ from one another and from the window's buttons.
        QSet<QChar> letters;
        for (QPushButton *button : f.window.findChildren<QPushButton *>()) {
            // The letter after the ampersand is the mnemonic: with the ampersand at 0 the letter
            // is at 1. A text without one gives -1, so that is checked before at(amp + 1) would
            // wrongly take the first letter.
            const qsizetype amp = button->text().indexOf(u'&');
            QVERIFY2(amp >= 0, qPrintable(button->text()));
            QVERIFY2(!letters.contains(button->text().at(amp + 1)), qPrintable(button->text()));
            letters.insert(button->text().at(amp + 1));
        }
        QCOMPARE(letters.size(), 8); // five on the window, three on the list page
    }

    void everyInputHasANameForScreenReaders()
    {
        Fixture &f = StartWindow();
        // Failures are gathered and reported together at the end, so one run names every input
        // that lacks a name.
        QStringList nameless;
        int inputs = 0;
        const auto check = [&](QWidget *root, const QString &where) {
            for (QWidget *w : root->findChildren<QWidget *>()) {
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QTreeView *>(w))
                    continue;
                // Counted before the name is checked, so that an input which was never found shows
                // up as a wrong total and not as a pass.
                ++inputs;
                // On Linux Qt reports a drop-down list's current item as its
                // name and the label as a relation; the widget's own name is
                // what every platform gets.
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                if (!a || a->text(QAccessible::Name).trimmed().isEmpty() || w->accessibleName().trimmed().isEmpty())
                    nameless.append(where + u' ' + w->objectName());
            }
        };
        // Each page is asked for only after its tab is current, because CurrentPage() follows the
        // tab.
        for (int i = 0; i < f.Tabs()->count(); ++i) {
            f.Tabs()->setCurrentIndex(i);
            check(f.window.CurrentPage(), f.Tabs()->tabText(i));
        }
        // The entries are declared before the dialogs that get pointers to them, so they are
        // destroyed after them.
        ChildEntry child;
        WorkPlaceEntry place;
        ChildDialog childDialog(&child);
        WorkPlaceDialog placeDialog(&place);
        check(&childDialog, childDialog.windowTitle());
        check(&placeDialog, placeDialog.windowTitle());
        // 28 in all: twelve fields on the personal page, four on each passport page, one list on
        // each of the two list pages, then two fields in the child's dialog and four in the work
        // place's.
        QCOMPARE(inputs, 12 + 4 + 4 + 1 + 1 + 2 + 4);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u", ")));

        // The label's words, without the colon.
        f.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Personal));
        QCOMPARE(QAccessible::queryAccessibleInterface(f.Edit(PersonalId::Surname))->text(QAccessible::Name),
                 QStringLiteral("Фамилия"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::Sex)->accessibleName(), QStringLiteral("Пол"));
        QCOMPARE(QAccessible::queryAccessibleInterface(FindControl<QLineEdit>(&placeDialog, WorkPlaceDialogId::LeftOn))
                     ->text(QAccessible::Name),
                 QStringLiteral("Уволен"));
    }

    // The two passport pages share their labels; a screen reader tells them
    // apart by the fields' full names and by the page's own name.
    void thePassportPagesAreToldApart()
    {
        Fixture &f = StartWindow();
        QStringList names;
        for (Tab tab : {Tab::Document, Tab::ForeignPassport}) {
            f.ClickTab(tab);
            QCOMPARE(QAccessible::queryAccessibleInterface(f.window.CurrentPage())->text(QAccessible::Name),
                     f.TabText(tab));
            // The same four ids are read on both pages, so names 0 to 3 belong to the first
            // passport and 4 to 7 to the second; names[4] is therefore the second page's series.
            for (PassportId id : {PassportId::Series, PassportId::Number, PassportId::IssuedOn, PassportId::IssuedBy})
                names.append(QAccessible::queryAccessibleInterface(f.Edit(id))->text(QAccessible::Name));
        }
        QCOMPARE(names[0], QStringLiteral("Серия паспорта"));
        QCOMPARE(names[4], QStringLiteral("Серия заграничного паспорта"));
        // A set drops duplicates, so the sizes agree only if all eight names differ.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    // The current tab reads as selected; as focused only while the row of
    // tabs has the keyboard, not while the clerk types in a field.
    void theTabsReadAsAScreenReaderHearsThem()
    {
        Fixture &f = StartWindow();
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(f.Tabs());
        QCOMPARE(bar->role(), QAccessible::PageTabList);
        QCOMPARE(bar->childCount(), f.Tabs()->count());
        f.ClickTab(Tab::Document);
        const int document = MainDialog::TabIndex(Tab::Document);
        QAccessibleInterface *tab = bar->child(document);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        // The caption may carry a mnemonic's ampersand, which a reader must not speak, so it is
        // taken out before comparing.
        QCOMPARE(tab->text(QAccessible::Name), QString(f.TabText(Tab::Document)).remove(u'&'));
        QCOMPARE(bar->indexOfChild(tab), document);
        QVERIFY(tab->state().selected);
        QVERIFY(!bar->child(0)->state().selected);

        // Focus goes into the page first and to the row of tabs afterwards, while the current tab
        // stays the same: only the focused state may change between the two.
        f.Edit(PassportId::Series)->setFocus();
        QTRY_VERIFY(f.Edit(PassportId::Series)->hasFocus());
        for (int i = 0; i < bar->childCount(); ++i)
            QVERIFY2(!bar->child(i)->state().focused, qPrintable(bar->child(i)->text(QAccessible::Name)));
        f.Tabs()->setFocus();
        QTRY_VERIFY(f.Tabs()->hasFocus());
        QVERIFY(tab->state().focused);
        QVERIFY(bar->focusChild() == tab);

        // A reader presses a tab by name.
        QAccessibleInterface *children = bar->child(MainDialog::TabIndex(Tab::Children));
        // The press goes through the accessibility action, with no mouse or key event, and must
        // still turn the page.
        children->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.CurrentTab(), Tab::Children);
        QVERIFY(children->state().selected && !tab->state().selected);
    }

    void escInsideAPageDoesNothing()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Сидоров"));
        Page *shown = f.window.CurrentPage();
        // A QDialog takes Esc as a rejection, so a page that let the key through would start
        // leaving the window.
        QTest::keyClick(f.Edit(PersonalId::Surname), Qt::Key_Escape);
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Сидоров"));
        f.ClickTab(Tab::Children);
        // The same holds for a button and a list on a page; Esc on one of the window's own buttons
        // does leave, as leavingAsksFirstAndSavesNothing() shows.
        QTest::keyClick(f.Control<QPushButton>(ChildrenPageId::Add), Qt::Key_Escape);
        QTest::keyClick(f.Control<QTreeView>(ChildrenPageId::List), Qt::Key_Escape);
        QCOMPARE(f.dialogs.exitQuestions, 0);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.record.surname, QStringLiteral("Сидоров"));
    }

    void enterInsideAPageMovesOnAndNeverPrints()
    {
        Fixture &f = StartWindow();
        // Enter walks the fields in the template's tab order, the former
        // surnames last, and from the last back to the first, never out to
        // the window's buttons.
        QStringList visited;
        f.Edit(PersonalId::Surname)->setFocus();
        // Twelve fields take thirteen steps: the name is noted before the key is sent, so the last
        // entry is the surname again and proves the way back to the start.
        for (int i = 0; i < 13; ++i) {
            QWidget *focus = QApplication::focusWidget();
            visited.append(focus->objectName());
            // Return and the keypad's Enter are different keys to Qt, so they take turns: even
            // steps send Return, odd ones Enter with the keypad modifier.
            QTest::keyClick(focus, i % 2 ? Qt::Key_Enter : Qt::Key_Return, i % 2 ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QStringList expected;
        for (PersonalId id : {PersonalId::Surname, PersonalId::GivenName, PersonalId::Patronymic,
                              PersonalId::MaritalStatus, PersonalId::Sex, PersonalId::Clearance, PersonalId::BirthDate,
                              PersonalId::BirthPlace, PersonalId::ResidenceLine1, PersonalId::ResidenceLine2,
                              PersonalId::FormerSurname1, PersonalId::FormerSurname2, PersonalId::Surname})
            expected.append(ControlName(id));
        QCOMPARE(visited, expected);
        QVERIFY(f.dialogs.printerQuestions.empty());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage()->isVisible());

        // On a list, Enter opens the selected row.
        QVERIFY(AddChild(f, QStringLiteral("Анна")));
        auto *list = f.Control<QTreeView>(ChildrenPageId::List);
        SelectRow(list, 0);
        ItemDialogAnswer opened;
        // Cancelled, because only the opening and the text shown matter here.
        opened.ok = false;
        AnswerNextItemDialog(opened);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(opened.answered);
        QVERIFY(opened.opened);
        QCOMPARE(opened.Shown(ChildDialogId::FullName), QStringLiteral("Анна"));
        QVERIFY(f.dialogs.printerQuestions.empty());
    }

    void leavingAsksFirstAndSavesNothing_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Выход") << 0;
        QTest::newRow("Esc on a button of the window") << 1;
        QTest::newRow("close box") << 2;
    }

    void leavingAsksFirstAndSavesNothing()
    {
        QFETCH(int, way);
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Кузнецов"));
        Page *shown = f.window.CurrentPage();
        // The same way out is taken twice, first refused and then confirmed.
        const auto leave = [&] {
            switch (way) {
            case 0: f.Click(MainId::Exit); break;
            case 1: QTest::keyClick(f.Control<QPushButton>(MainId::Print), Qt::Key_Escape); break;
            case 2: f.window.close(); break;
            }
        };

        f.dialogs.exitAnswers = {false};
        leave();
        QCOMPARE(f.dialogs.exitQuestions, 1);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.CurrentPage() == shown);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Кузнецов"));
        // The typed surname is in the record in memory although the clerk stayed; saving nothing
        // means that no save path is proposed, which is checked at the end.
        QCOMPARE(f.record.surname, QStringLiteral("Кузнецов"));

        f.dialogs.exitAnswers = {true};
        leave();
        // The count runs on from the first attempt, so 2 means that the second one asked exactly
        // once more.
        QCOMPARE(f.dialogs.exitQuestions, 2);
        QVERIFY(!f.window.isVisible());
        QCOMPARE(f.window.result(), int(QDialog::Rejected));
        QVERIFY(f.dialogs.proposedSavePaths.isEmpty());
        QVERIFY(f.dialogs.printerQuestions.empty());
    }
};

// QTEST_MAIN supplies main() with an application object and runs the private slots as tests. The
// class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys.moc"
