// The window's pages and their controls: what each shows at the start and
// after a load, which field of the record each writes and when, and what an
// edit accepts.
#include "pages/TextInput.h"
#include "record/Cp1251.h"
#include "record/RecordFields.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"
#include "tests/WindowFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestWindowFields : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    void startsOnThePersonalPageWithTheDefaults()
    {
        Fixture &f = StartWindow();
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Бланкир"));
        QVERIFY(!f.window.windowIcon().isNull());
        // Opens at the template's size, its least; it may be enlarged.
        QCOMPARE(f.window.minimumSize(), f.window.size());
        QVERIFY(f.window.maximumSize().width() > f.window.size().width());

        QStringList captions;
        for (int i = 0; i < f.Tabs()->count(); ++i)
            captions.append(f.Tabs()->tabText(i));
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("Персональные данные"), QStringLiteral("Документ"),
                              QStringLiteral("Загран-паспорт"), QStringLiteral("Дети: нет"),
                              QStringLiteral("Места работы: нет")}));
        QCOMPARE(f.CurrentTab(), Tab::Personal);
        QVERIFY(qobject_cast<PersonalPage *>(f.window.CurrentPage()));

        // Buttons left to right, "Печать" the default.
        QList<QPushButton *> buttons;
        for (MainId id : {MainId::Save, MainId::Load, MainId::Print, MainId::Exit})
            buttons.append(f.Control<QPushButton>(id));
        // The words with their mnemonic letters, each its own.
        QCOMPARE(buttons[0]->text(), QStringLiteral("&Сохранить"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("&Загрузить"));
        QCOMPARE(buttons[2]->text(), QStringLiteral("&Печать"));
        QCOMPARE(buttons[3]->text(), QStringLiteral("&Выход"));
        for (int i = 1; i < buttons.size(); ++i)
            QVERIFY(buttons[i - 1]->x() < buttons[i]->x());
        QVERIFY(buttons[2]->isDefault());

        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        auto *sex = f.Control<QComboBox>(PersonalId::Sex);
        QCOMPARE(marital->currentText(), QStringLiteral("Холост"));
        QCOMPARE(sex->currentText(), QStringLiteral("Мужской"));
        QStringList items;
        for (int i = 0; i < marital->count(); ++i)
            items.append(marital->itemText(i));
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Холост"), QStringLiteral("Не замужем"), QStringLiteral("Женат"),
                              QStringLiteral("Замужем"), QStringLiteral("Разведен"), QStringLiteral("Разведена")}));
        QCOMPARE(sex->count(), 2);
        QCOMPARE(sex->itemText(1), QStringLiteral("Женский"));
        QCOMPARE(f.Edit(PersonalId::Clearance)->text(), QStringLiteral("Нет"));

        const ApplicantRecord initial = FreshRecord();
        QCOMPARE(f.record, initial);
        for (const auto &edit : kPersonalEdits)
            QCOMPARE(f.Edit(edit.control)->text(), initial.*edit.member);
    }

    void everyFieldOfTheRecordHasOneControl()
    {
        // Each text and integer of the record is shown by exactly one control
        // of one page; each text of an entry by one edit of its dialog and
        // one column of its list.
        const auto uses = [](const auto &bindings, auto member) {
            int count = 0;
            for (const auto &binding : bindings)
                count += binding.member == member;
            return count;
        };
        for (const auto &field : kApplicantTexts)
            QVERIFY2(uses(kPersonalEdits, field.member) + uses(kDocumentEdits, field.member)
                             + uses(kForeignPassportEdits, field.member)
                         == 1,
                     qPrintable(field.name.toString()));
        for (const auto &field : kApplicantIntegers)
            QVERIFY2(uses(kPersonalCombos, field.member) == 1, qPrintable(field.name.toString()));
        for (const auto &field : kChildTexts) {
            QVERIFY2(uses(kChildEdits, field.member) == 1, qPrintable(field.name.toString()));
            QVERIFY2(uses(kChildColumns, field.member) == 1, qPrintable(field.name.toString()));
        }
        for (const auto &field : kWorkPlaceTexts) {
            QVERIFY2(uses(kWorkPlaceEdits, field.member) == 1, qPrintable(field.name.toString()));
            QVERIFY2(uses(kWorkPlaceColumns, field.member) == 1, qPrintable(field.name.toString()));
        }
    }

    void aLoadedRecordShowsInEveryControlAndComesBackWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.vkt"));
        const ApplicantRecord onFile = FullRecord(2, 3);
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QCOMPARE(f.record, onFile);

        const auto showsRecord = [&](const auto &fields) {
            for (const auto &edit : fields.edits)
                QCOMPARE(f.Edit(edit.control)->text(), onFile.*edit.member);
            for (const auto &combo : fields.combos)
                QCOMPARE(f.Control<QComboBox>(combo.control)->currentIndex(), onFile.*combo.member);
        };
        showsRecord(kPersonalFields);
        f.ClickTab(Tab::Document);
        showsRecord(kDocumentFields);
        f.ClickTab(Tab::ForeignPassport);
        showsRecord(kForeignPassportFields);
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.ClickTab(tab);
            QCOMPARE(ListRows(f.List(tab)), RecordRows(onFile, tab));
        }
        QVERIFY(!QTest::currentTestFailed());

        // The item dialog shows the selected entry, each text in its edit.
        SelectRow(f.List(Tab::WorkPlaces), 1);
        ItemDialogAnswer opened;
        opened.ok = false;
        AnswerNextItemDialog(opened);
        f.ClickChange(Tab::WorkPlaces);
        QTRY_VERIFY(opened.answered);
        QVERIFY(opened.opened);
        for (const auto &edit : kWorkPlaceEdits)
            QCOMPARE(opened.Shown(edit.control), onFile.workPlaces[1].*edit.member);

        // Every page committed what it showed, unchanged.
        f.ClickTab(Tab::Personal);
        QCOMPARE(f.record, onFile);
    }

    void everyEditShowsTheBeginningOfItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        const QString longText = QStringLiteral("Скопинский-Задунайский ").repeated(8).trimmed();
        ApplicantRecord onFile = FullRecord(1, 1);
        for (const auto &field : kApplicantTexts)
            onFile.*field.member = longText;
        onFile.children[0] = {longText, longText};
        onFile.workPlaces[0] = {longText, longText, longText, longText};
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        const auto showsStart = [](QWidget *root, const QString &where) {
            const QList<QLineEdit *> edits = root->findChildren<QLineEdit *>();
            QVERIFY(!edits.isEmpty());
            for (QLineEdit *edit : edits) {
                QVERIFY2(edit->width() < edit->fontMetrics().horizontalAdvance(edit->text()),
                         qPrintable(where + QStringLiteral(": the text fits, proving nothing")));
                QVERIFY2(edit->cursorPosition() == 0, qPrintable(where + u' ' + edit->objectName()));
            }
        };
        for (Tab tab : {Tab::Personal, Tab::Document, Tab::ForeignPassport}) {
            f.ClickTab(tab);
            showsStart(f.window.CurrentPage(), f.TabText(tab));
        }
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.ClickTab(tab);
            SelectRow(f.List(tab), 0);
            QString failure;
            // Looked at once the dialog is up and active, as the clerk sees it
            // (on a real X server the activation comes after the showing).
            QTimer poll;
            QElapsedTimer waited;
            waited.start();
            connect(&poll, &QTimer::timeout, qApp, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                if (!dialog || (!dialog->isActiveWindow() && waited.elapsed() < 5000))
                    return;
                poll.stop();
                QCoreApplication::processEvents();
                int longer = 0; // texts longer than their edit, or the check proves nothing
                for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
                    if (edit->cursorPosition() != 0)
                        failure += edit->objectName() + u' ';
                    longer += edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width();
                }
                if (longer == 0)
                    failure += QStringLiteral("(no text longer than its edit)");
                dialog->close();
            });
            poll.start(10);
            f.ClickChange(tab);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // Back on the first page (focused on its first edit): still the beginning.
        f.ClickTab(Tab::Personal);
        showsStart(f.window.CurrentPage(), QStringLiteral("again"));
        QCOMPARE(f.record, onFile);
    }

    // What a screen reader reads of a field and a drop-down list: the text
    // whole, as one run (an empty run at each offset lost Orca the last
    // letter), and the list's current item as its text.
    void fieldsAndListsAreReadWhole()
    {
        Fixture &f = StartWindow();
        QLineEdit *surname = f.Edit(PersonalId::Surname);
        surname->setText(QStringLiteral("Сидорова"));
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(surname)->textInterface();
        QVERIFY(text);
        int start = -1, end = -1;
        text->attributes(3, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 8));
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Сидорова"));
        auto *sex = f.Control<QComboBox>(PersonalId::Sex);
        sex->setCurrentIndex(1);
        QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(sex);
        QVERIFY(combo->textInterface());
        QCOMPARE(combo->textInterface()->text(0, combo->textInterface()->characterCount()), sex->currentText());
        QCOMPARE(combo->text(QAccessible::Value), sex->currentText());
    }

    void aRefusedCharacterIsNamedBesideTheField()
    {
        Fixture &f = StartWindow();
        QLineEdit *name = f.Edit(PersonalId::GivenName);
        const auto note = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("fieldNote") && w->isVisible())
                    return qobject_cast<QLabel *>(w);
            return static_cast<QLabel *>(nullptr);
        };
        Type(name, QStringLiteral("Мар"));
        Paste(name, QStringLiteral("Мария😀"));
        QCOMPARE(name->text(), QStringLiteral("Мар"));
        QTRY_VERIFY(note());
        QCOMPARE(note()->text(), RefusalNote(QStringLiteral("😀")));
        // Read as it appears, and over no field the clerk goes on to.
        QCOMPARE(QAccessible::queryAccessibleInterface(note())->role(), QAccessible::Notification);
        const QRect below(f.Edit(PersonalId::Patronymic)->mapToGlobal(QPoint(0, 0)),
                          f.Edit(PersonalId::Patronymic)->size());
        QVERIFY(!note()->frameGeometry().intersects(below));
        Type(name, QStringLiteral("ü"));
        QCOMPARE(name->text(), QStringLiteral("Мар"));
        QTRY_COMPARE(note() ? note()->text() : QString(), RefusalNote(QStringLiteral("ü")));
        // Gone once the text changes.
        Type(name, QStringLiteral("и"));
        QTRY_VERIFY(!note());
    }

    // A refused character never reaches the edit, which would tell a screen
    // reader it was inserted before its validator took it back; the refusal,
    // and a paste cut to the field's length, are told as the focused field's
    // new description, which a screen reader reads out, until the text changes.
    void refusalsAndCutsAreToldToAScreenReader()
    {
        Fixture &f = StartWindow();
        QLineEdit *name = f.Edit(PersonalId::GivenName);
        QSignalSpy reachedTheEdit(name, &QLineEdit::inputRejected);
        const struct {
            bool paste;
            QString offered;
            QString note;
        } refusals[] = {
            {false, QStringLiteral("λ"), RefusalNote(QStringLiteral("λ"))},
            {true, QStringLiteral("Мария😀"), RefusalNote(QStringLiteral("😀"))},
            {true, QStringLiteral("Jürgen"), RefusalNote(QStringLiteral("ü"))},
        };
        for (const auto &refusal : refusals) {
            if (refusal.paste)
                Paste(name, refusal.offered);
            else
                Type(name, refusal.offered);
            QVERIFY(name->text().isEmpty());
            QCOMPARE(reachedTheEdit.size(), 0);
            QCOMPARE(AnnouncedAtField(name), refusal.note);
            QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Description), refusal.note);
        }
        // Typing on: the announcement is over, the field's description is its own again.
        Type(name, QStringLiteral("Мария"));
        QCOMPARE(name->text(), QStringLiteral("Мария"));
        QVERIFY(AnnouncedAtField(name).isEmpty());
        QVERIFY(name->accessibleDescription().isEmpty());

        QLineEdit *patronymic = f.Edit(PersonalId::Patronymic);
        Type(patronymic, QStringLiteral("Ивановна "));
        Paste(patronymic, QString(250, u'ж'));
        QCOMPARE(patronymic->text().size(), 254);
        QCOMPARE(AnnouncedAtField(patronymic), CutNote(254 - 9, 250));
        QCOMPARE(patronymic->accessibleDescription(), CutNote(245, 250));
    }

    // A letter and its mark typed or pasted apart go in as the one letter
    // the file holds (Е and U+0308 as Ё); a mark that composes with nothing
    // the file holds is refused and named as any other character, by each
    // way in: keys, the paste key, and an insertion the guard does not see.
    void aLetterAndItsMarkGoInComposed()
    {
        Fixture &f = StartWindow();
        QLineEdit *name = f.Edit(PersonalId::Surname);
        enum Way { Typed, Pasted, Inserted };
        const struct {
            QString held;
            int selected; // characters selected at the end of `held`
            QString offered;
            Way way;
            QString result;
            QString refused; // the character named in the note; empty: no note
        } cases[] = {
            {u""_s, 0, u"Е\u0308лкин"_s, Typed, u"Ёлкин"_s, {}},
            {u"Арк"_s, 0, u"адии\u0306"_s, Typed, u"Аркадий"_s, {}},
            {u""_s, 0, u"Андреи\u0306"_s, Pasted, u"Андрей"_s, {}},
            {u""_s, 0, u"Е\u0308"_s, Inserted, u"Ё"_s, {}},
            // The letter before a selection is the one the mark joins.
            {u"ИЖ"_s, 1, u"\u0306"_s, Typed, u"Й"_s, {}},
            {u""_s, 0, u"\u0308"_s, Typed, u""_s, u"\u0308"_s},
            {u"Д"_s, 0, u"\u0308"_s, Typed, u"Д"_s, u"\u0308"_s},
            {u"Е"_s, 0, u"\u0308лкин"_s, Pasted, u"Ёлкин"_s, {}},
            {u"Д"_s, 0, u"\u0308"_s, Pasted, u"Д"_s, u"\u0308"_s},
            {u"Д"_s, 0, u"\u0308"_s, Inserted, u"Д"_s, u"\u0308"_s},
            {u"Е"_s, 0, u"\u0327"_s, Typed, u"Е"_s, u"\u0327"_s},
        };
        for (const auto &c : cases) {
            // A change of the text ends the last case's note.
            name->setText(c.held + u'.');
            name->setText(c.held);
            name->setFocus();
            name->setSelection(int(c.held.size()), -c.selected);
            switch (c.way) {
            case Typed: Type(name, c.offered); break;
            case Pasted: Paste(name, c.offered); break;
            case Inserted: name->insert(c.offered); break;
            }
            QCOMPARE(name->text(), c.result);
            QCOMPARE(AnnouncedAtField(name), c.refused.isEmpty() ? QString() : RefusalNote(c.refused));
        }
        // Composed, a paste is cut to the field's length and told of, counted in letters.
        name->setText(u"Ивановна "_s);
        name->end(false);
        QString apart;
        for (int i = 0; i < 250; ++i)
            apart += u"е\u0308"_s;
        Paste(name, apart);
        QCOMPARE(name->text(), u"Ивановна "_s + QString(245, u'ё'));
        QCOMPARE(AnnouncedAtField(name), CutNote(245, 250));
        // The note shows a mark alone on a dotted circle, not over the quote.
        QVERIFY(RefusalNote(u"\u0308"_s).contains(u"«\u25CC\u0308»"_s));
    }

    // A field read from a UTF-8 file holding a character the code page lacks
    // stays editable, without a note at each key; a new one is refused once;
    // the save writes one '?' for it, as the load notice said.
    void aLoadedUnstorableCharacterStaysAndSavesAsOneQuestionMark()
    {
        QTemporaryDir dir;
        const QString utf8 = dir.filePath(QStringLiteral("utf8.vkt"));
        ApplicantRecord record = FullRecord(0, 0);
        record.givenName = QStringLiteral("@1@");
        QString text = FromCp1251(EncodeRecord(record));
        text.replace(QStringLiteral("@1@"), QStringLiteral("Аркадий😀"));
        QFile file(utf8);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {utf8};
        f.Click(MainId::Load);
        QCOMPARE(f.dialogs.notices.size(), 1);
        QLineEdit *name = f.Edit(PersonalId::GivenName);
        QCOMPARE(name->text(), QStringLiteral("Аркадий😀"));
        name->setFocus();
        name->end(false);
        Type(name, QStringLiteral(" ю"));
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QStringLiteral("Аркадий😀 "));
        QVERIFY(AnnouncedAtField(name).isEmpty());
        // A keyboard hands the character over whole, in one key event.
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("😀"), Qt::NoModifier);
        QCOMPARE(name->text(), QStringLiteral("Аркадий😀 "));
        QCOMPARE(AnnouncedAtField(name), RefusalNote(QStringLiteral("😀")));

        const QString saved = dir.filePath(QStringLiteral("saved.vkt"));
        f.dialogs.savePaths = {saved};
        f.Click(MainId::Save);
        QFile back(saved);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll().contains(ToCp1251(u"\r\nАркадий? \r\n")));
    }

    // Tab and Enter into a field holding a long text show its start, as the
    // first field of a page does.
    void tabAndEnterIntoAFieldShowItsStart()
    {
        const QString longText = QStringLiteral("Скопинский-Задунайский ").repeated(8).trimmed();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
            Fixture &f = StartWindow();
            QLineEdit *surname = f.Edit(PersonalId::Surname);
            for (QLineEdit *edit : f.window.CurrentPage()->findChildren<QLineEdit *>()) {
                edit->setText(longText);
                edit->setCursorPosition(int(longText.size()));
            }
            surname->setFocus();
            QTest::keyClick(surname, key);
            QWidget *focused = QApplication::focusWidget();
            auto *edit = qobject_cast<QLineEdit *>(focused);
            QVERIFY2(edit && edit != surname, qPrintable(focused ? focused->objectName() : QStringLiteral("none")));
            QCOMPARE(edit->text(), longText);
            QCOMPARE(edit->cursorPosition(), 0);
            QCOMPARE(edit->selectedText(), edit->text());
        }
    }

    void typedTextReachesTheRecordAsItIsTyped()
    {
        Fixture &f = StartWindow();
        Type(f.Edit(PersonalId::Surname), QStringLiteral("Иванова"));
        QCOMPARE(f.record.surname, QStringLiteral("Иванова"));
        Type(f.Edit(PersonalId::FormerSurname2), QStringLiteral("Сидорова"));
        Type(f.Edit(PersonalId::ResidenceLine2), QStringLiteral("д. 5, кв. 17"));
        f.Control<QComboBox>(PersonalId::MaritalStatus)->setCurrentIndex(3);
        f.Control<QComboBox>(PersonalId::Sex)->setCurrentIndex(1);
        QCOMPARE(f.record.maritalStatus, 3);

        // Clicking the tab already shown changes nothing.
        Page *shown = f.window.CurrentPage();
        f.ClickTab(Tab::Personal);
        QVERIFY(f.window.CurrentPage() == shown);

        f.ClickTab(Tab::Document);
        QVERIFY(qobject_cast<DocumentPage *>(f.window.CurrentPage()));
        QCOMPARE(f.record.surname, QStringLiteral("Иванова"));
        QCOMPARE(f.record.formerSurname2, QStringLiteral("Сидорова"));
        QCOMPARE(f.record.residenceLine2, QStringLiteral("д. 5, кв. 17"));
        QCOMPARE(f.record.maritalStatus, 3);
        QCOMPARE(f.record.sex, 1);
        QCOMPARE(f.record.clearance, QStringLiteral("Нет"));

        f.ClickTab(Tab::Personal);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), QStringLiteral("Иванова"));
        QCOMPARE(f.Edit(PersonalId::FormerSurname2)->text(), QStringLiteral("Сидорова"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentText(), QStringLiteral("Замужем"));
        QCOMPARE(f.Control<QComboBox>(PersonalId::Sex)->currentText(), QStringLiteral("Женский"));
    }

    void theTwoPassportPagesWriteTheirOwnFields()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Document);
        Type(f.Edit(PassportId::Series), QStringLiteral("46 03"));
        Type(f.Edit(PassportId::IssuedBy), QStringLiteral("ОВД г. Королёва"));
        f.ClickTab(Tab::ForeignPassport);
        QVERIFY(qobject_cast<ForeignPassportPage *>(f.window.CurrentPage()));
        QVERIFY(f.Edit(PassportId::Series)->text().isEmpty());
        QVERIFY(f.Edit(PassportId::IssuedBy)->text().isEmpty());
        Type(f.Edit(PassportId::Series), QStringLiteral("51"));
        Type(f.Edit(PassportId::Number), QStringLiteral("7654321"));
        f.ClickTab(Tab::Document);
        QCOMPARE(f.Edit(PassportId::Series)->text(), QStringLiteral("46 03"));
        QVERIFY(f.Edit(PassportId::Number)->text().isEmpty());
        f.ClickTab(Tab::ForeignPassport);
        QCOMPARE(f.Edit(PassportId::Series)->text(), QStringLiteral("51"));
        QCOMPARE(f.Edit(PassportId::Number)->text(), QStringLiteral("7654321"));
        // Back on a page, the focus is where the clerk left it.
        QCOMPARE(QApplication::focusWidget(), f.Edit(PassportId::Number));

        // The keyboard changes tabs too, through the same commit.
        Type(f.Edit(PassportId::IssuedOn), QStringLiteral("01.02.2010"));
        QTest::keyClick(f.Edit(PassportId::IssuedOn), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.CurrentTab(), Tab::Children);
        QCOMPARE(f.record.fpIssuedOn, QStringLiteral("01.02.2010"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.CurrentTab(), Tab::ForeignPassport);

        QCOMPARE(f.record.idSeries, QStringLiteral("46 03"));
        QCOMPARE(f.record.idIssuedBy, QStringLiteral("ОВД г. Королёва"));
        QVERIFY(f.record.idNumber.isEmpty());
        QCOMPARE(f.record.fpSeries, QStringLiteral("51"));
        QCOMPARE(f.record.fpNumber, QStringLiteral("7654321"));
        QVERIFY(f.record.fpIssuedBy.isEmpty());
        QVERIFY(f.record.residenceLine2.isEmpty()); // the same id as the series, on the personal page
    }

    void aMaritalStatusOutsideTheListShowsNothingAndStaysUntilChosen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("six.vkt"));
        ApplicantRecord six = FreshRecord();
        six.maritalStatus = 6;
        QVERIFY(WriteRecordFile(path, six).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QCOMPARE(f.record.maritalStatus, 6);
        QCOMPARE(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentIndex(), -1);
        QVERIFY(f.Control<QComboBox>(PersonalId::MaritalStatus)->currentText().isEmpty());
        // Showing it writes nothing back: the file's value stays until the
        // clerk chooses one.
        f.ClickTab(Tab::Document);
        QCOMPARE(f.record.maritalStatus, 6);
        QCOMPARE(f.record.sex, 0);
        f.ClickTab(Tab::Personal);
        f.Control<QComboBox>(PersonalId::MaritalStatus)->setCurrentIndex(2);
        f.ClickTab(Tab::Document);
        QCOMPARE(f.record.maritalStatus, 2);
    }

    void editsHoldAtMost254CharactersOfTheCodePage()
    {
        Fixture &f = StartWindow();
        QString pasted;
        for (int i = 0; i < 300; ++i)
            pasted.append(QChar(u'а' + i % 32));
        Paste(f.Edit(PersonalId::Surname), pasted);
        QCOMPARE(f.Edit(PersonalId::Surname)->text(), pasted.left(254));

        // A character the file cannot hold is refused, typed or pasted.
        Type(f.Edit(PersonalId::GivenName), QStringLiteral("Jürgen €"));
        QCOMPARE(f.Edit(PersonalId::GivenName)->text(), QStringLiteral("Jrgen €"));
        Paste(f.Edit(PersonalId::Patronymic), QStringLiteral("Müller"));
        QVERIFY(f.Edit(PersonalId::Patronymic)->text().isEmpty());
        Paste(f.Edit(PersonalId::ResidenceLine1), QStringLiteral("г. Королёв,\nул. Ленина"));
        QCOMPARE(f.Edit(PersonalId::ResidenceLine1)->text(), QStringLiteral("г. Королёв, ул. Ленина"));

        f.ClickTab(Tab::Document);
        QCOMPARE(f.record.surname, pasted.left(254));
        QCOMPARE(f.record.givenName, QStringLiteral("Jrgen €"));
        QVERIFY(f.record.patronymic.isEmpty());
        QCOMPARE(f.record.residenceLine1, QStringLiteral("г. Королёв, ул. Ленина"));
    }
};

QTEST_MAIN(TestWindowFields)
#include "tst_window_fields.moc"
