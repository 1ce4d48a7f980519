// The notes beside fields and rows: their marks, when they come and go, and
// that they never change what is saved.
#include "pages/NoteMarks.h"
#include "record/Notes.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"
#include "window/PreviewWindow.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

class TestWindowNotes : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    // A mark is the style's warning sign, inside an edit and beside a list
    // alike, however late the sign is looked up.
    void theMarksShowTheStylesWarningSign()
    {
        Fixture &f = StartWindow(); // an empty record: no surname
        const QIcon warning = f.window.style()->standardIcon(QStyle::SP_MessageBoxWarning);
        QVERIFY(!warning.isNull());

        QLineEdit *surname = f.Edit(PersonalId::Surname);
        f.Edit(PersonalId::GivenName)->setFocus(); // the surname left empty
        QVERIFY(!NoteBeside(surname).isEmpty());
        QCOMPARE(surname->actions().size(), 1);
        const QIcon inside = surname->actions().constFirst()->icon();
        QVERIFY(!inside.isNull());
        for (const int side : {12, 16, 32})
            QCOMPARE(inside.pixmap(side, side).toImage(), warning.pixmap(side, side).toImage());

        // A female status for a man.
        f.Control<QComboBox>(PersonalId::Sex)->setCurrentIndex(0);
        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        marital->setCurrentIndex(3);
        QVERIFY(!NoteBeside(marital).isEmpty());
        QLabel *beside = nullptr;
        for (QLabel *label : f.window.findChildren<QLabel *>())
            if (label->accessibleName() == u"Замечание" && label->accessibleDescription() == NoteBeside(marital))
                beside = label;
        QVERIFY(beside);
        QVERIFY(!beside->pixmap().isNull());
        QCOMPARE(beside->pixmap().size(), beside->size());
        beside->grab(); // drawn, as on the screen
        QCOMPARE(beside->pixmap().toImage(), warning.pixmap(beside->size()).toImage());
    }

    // A fresh form shows no mark. A field left empty is noted once the clerk
    // has left it; the preview (as printing) shows every note from then on,
    // on every page.
    void notesOnEmptyFieldsWaitUntilTheFieldIsLeftOrPreviewed()
    {
        Fixture &f = StartWindow();
        const auto marks = [&f] {
            QStringList shown;
            for (QLineEdit *edit : f.window.CurrentPage()->findChildren<QLineEdit *>())
                if (!NoteBeside(edit).isEmpty())
                    shown.append(edit->objectName());
            for (QLabel *label : f.window.CurrentPage()->findChildren<QLabel *>())
                if (label->objectName().startsWith(QStringLiteral("listNote")) && !label->isHidden())
                    shown.append(label->objectName());
            return shown;
        };
        for (int i = 0; i < f.Tabs()->count(); ++i) {
            f.Tabs()->setCurrentIndex(i);
            QVERIFY2(marks().isEmpty(), qPrintable(f.Tabs()->tabText(i) + u' ' + marks().join(u' ')));
        }
        f.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Personal));
        QLineEdit *surname = f.Edit(PersonalId::Surname);
        QTest::keyClick(surname, Qt::Key_Tab);
        QCOMPARE(marks(), QStringList{surname->objectName()});
        QVERIFY(NoteBeside(surname).contains(QStringLiteral("фамилия")));
        // Left once, noted on coming back to the page.
        f.ClickTab(Tab::Document);
        QVERIFY(marks().isEmpty());
        f.ClickTab(Tab::Personal);
        QCOMPARE(marks(), QStringList{f.Edit(PersonalId::Surname)->objectName()});

        f.Click(MainId::Preview);
        QVERIFY(f.window.Preview());
        f.window.Preview()->close();
        QVERIFY(marks().size() > 3);
        f.ClickTab(Tab::Document);
        QVERIFY(!marks().isEmpty());
        f.ClickTab(Tab::WorkPlaces);
        QCOMPARE(marks(), QStringList{QStringLiteral("listNote")});
    }

    void aNoteAppearsBesideItsFieldAndGoesWhenCorrected()
    {
        Fixture &f = StartWindow();
        f.ClickTab(Tab::Document);
        QLineEdit *series = f.Edit(PassportId::Series);
        Type(series, QStringLiteral("45 01"));
        QVERIFY2(NoteBeside(series).isEmpty(), qPrintable(NoteBeside(series)));
        Type(series, QStringLiteral("7"));
        const QString note = NoteBeside(series);
        QVERIFY2(note.contains(QStringLiteral("четыре цифры")), qPrintable(note));
        QCOMPARE(series->accessibleDescription(), note);
        // Beside the field, nothing else: no dialog, and the text as typed.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &f.window);
        QCOMPARE(series->text(), QStringLiteral("45 017"));
        QTest::keyClick(series, Qt::Key_Backspace);
        QVERIFY(NoteBeside(series).isEmpty());
        QVERIFY(series->accessibleDescription().isEmpty());

        // Drop-down lists have theirs too: a female status for a man.
        f.ClickTab(Tab::Personal);
        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        auto *sex = f.Control<QComboBox>(PersonalId::Sex);
        sex->setCurrentIndex(0);
        marital->setCurrentIndex(3); // "Замужем"
        QVERIFY2(NoteBeside(marital).contains(QStringLiteral("Замужем")), qPrintable(NoteBeside(marital)));
        sex->setCurrentIndex(1);
        QVERIFY(NoteBeside(marital).isEmpty());

        // On a list page, per row.
        QVERIFY(AddChild(f, QStringLiteral("Пётр"), QStringLiteral("31.02.2015 г. Москва")));
        const QString tip = Cell(f.List(Tab::Children), 0, 0, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("31.02.2015")), qPrintable(tip));
        QCOMPARE(Cell(f.List(Tab::Children), 0, 0, Qt::AccessibleDescriptionRole).toString(), tip);
        QVERIFY(!Cell(f.List(Tab::Children), 0, 0, Qt::DecorationRole).value<QIcon>().isNull());
        SelectRow(f.List(Tab::Children), 0);
        ItemDialogAnswer fixed;
        fixed.Enter(ChildDialogId::BirthDateAndPlace, QStringLiteral("28.02.2015 г. Москва"));
        AnswerNextItemDialog(fixed);
        f.ClickChange(Tab::Children);
        QTRY_VERIFY(fixed.answered);
        QCOMPARE(Cell(f.List(Tab::Children), 0, 0, Qt::ToolTipRole).toString(), QString());
        QVERIFY(Cell(f.List(Tab::Children), 0, 0, Qt::DecorationRole).isNull());
    }

    // A note that appears from the clerk's own doing is said once, when the
    // typing pauses, without taking the focus; a load's notes are not news.
    void aNewNoteIsSaidOnceWhenItAppears()
    {
        Fixture &f = StartWindow();
        auto *marital = f.Control<QComboBox>(PersonalId::MaritalStatus);
        marital->setFocus();
        marital->setCurrentIndex(3); // "Замужем" for a man
        const QString note = NoteBeside(marital);
        QVERIFY(!note.isEmpty());
        QTRY_COMPARE(AnnouncedNote(), note);
        QCOMPARE(QApplication::focusWidget(), marital);

        // Said once: more typing elsewhere that leaves it does not say it again.
        QLineEdit *surname = f.Edit(PersonalId::Surname);
        Type(surname, QStringLiteral("Иванов"));
        QTest::qWait(1000);
        QVERIFY2(AnnouncedNote().isEmpty(), qPrintable(AnnouncedNote()));

        // On a list page: a row whose note comes with the dialog's OK.
        QVERIFY(AddChild(f, QStringLiteral("Пётр"), QStringLiteral("31.02.2015 г. Москва")));
        QTRY_VERIFY2(AnnouncedNote().startsWith(QStringLiteral("Строка 1: ")), qPrintable(AnnouncedNote()));
        QVERIFY2(AnnouncedNote().contains(QStringLiteral("31.02.2015")), qPrintable(AnnouncedNote()));
    }

    // A long list keeps each row's note on its own row as rows go: 3,000
    // children, every hundredth born before the applicant.
    void aLongListsNotesStayWithTheirRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        ApplicantRecord onFile = FullRecord(3000, 1);
        const QString young = QDate::currentDate().addYears(-5).toString(QStringLiteral("dd.MM.yyyy г. Москва"));
        for (int i = 0; i < 3000; ++i)
            onFile.children[size_t(i)].birthDateAndPlace = i % 100 == 0 ? QStringLiteral("1950 г. Тула") : young;
        QVERIFY(WriteRecordFile(path, onFile).Ok());
        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        f.ClickTab(Tab::Children);
        QTreeView *list = f.List(Tab::Children);
        const auto noted = [list] {
            QList<int> rows;
            for (int i = 0; i < RowCount(list); ++i)
                if (!Cell(list, i, 0, Qt::ToolTipRole).toString().isEmpty())
                    rows.append(i);
            return rows;
        };
        QList<int> expected;
        for (int i = 0; i < 3000; i += 100)
            expected.append(i);
        QCOMPARE(noted(), expected);
        // Row 50 deleted: every later note moves up with its row.
        SelectRow(list, 50);
        f.ClickDelete(Tab::Children);
        for (int &row : expected)
            row -= row > 50 ? 1 : 0;
        QCOMPARE(noted(), expected);
        QCOMPARE(Cell(list, 99, 0, Qt::AccessibleDescriptionRole), Cell(list, 99, 0, Qt::ToolTipRole));
    }

    void notesNeverChangeTheSavedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.vkt"));
        // Notes on nearly every page: dates out of the calendar, a wrong
        // series, a female status for a man, a child born before the applicant.
        ApplicantRecord withNotes = FullRecord(1, 2);
        withNotes.birthDate = QStringLiteral("31.02.1975");
        withNotes.idSeries = QStringLiteral("4501 7");
        withNotes.sex = 0;
        withNotes.maritalStatus = 3;
        withNotes.children[0].birthDateAndPlace = QStringLiteral("1950 г. Тула");
        withNotes.workPlaces[1].leftOn = QStringLiteral("13.2001");
        QVERIFY(!CheckRecord(withNotes, QDate::currentDate()).empty());
        QVERIFY(WriteRecordFile(path, withNotes).Ok());
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        QVERIFY(!NoteBeside(f.Edit(PersonalId::BirthDate)).isEmpty());
        // Through every page, each checked as it is shown.
        for (int i = 0; i < f.Tabs()->count(); ++i)
            f.Tabs()->setCurrentIndex(i);
        const QString resaved = dir.filePath(QStringLiteral("resaved.vkt"));
        f.dialogs.savePaths = {resaved};
        f.Click(MainId::Save);
        QFile saved(resaved);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);

        // Typed to a note and back: the same file as typed without one.
        f.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Personal));
        QLineEdit *birth = f.Edit(PersonalId::BirthDate);
        birth->clear();
        Type(birth, QStringLiteral("12.04.1975"));
        QVERIFY(NoteBeside(birth).isEmpty());
        const QString corrected = dir.filePath(QStringLiteral("corrected.vkt"));
        f.dialogs.savePaths = {corrected};
        f.Click(MainId::Save);
        ApplicantRecord expected = withNotes;
        expected.birthDate = QStringLiteral("12.04.1975");
        QFile correctedFile(corrected);
        QVERIFY(correctedFile.open(QIODevice::ReadOnly));
        QCOMPARE(correctedFile.readAll(), EncodeRecord(expected));
    }
};

QTEST_MAIN(TestWindowNotes)
#include "tst_window_notes.moc"
