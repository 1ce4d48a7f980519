// The children's and work places' pages: their lists, the item dialogs that
// add and change rows, and when the rows reach the record.
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "tests/WindowFixture.h"
#include "window/StartWindow.h"

#include <QHeaderView>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class TestWindowLists : public WindowTestCase {
    Q_OBJECT
private Q_SLOTS:
    // Every column, the last («Адрес») too, lies within the list.
    void theListsColumnsFitTheirList()
    {
        Fixture &f = StartWindow();
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.ClickTab(tab);
            QTreeView *list = f.List(tab);
            const int last = list->model()->columnCount() - 1;
            QVERIFY(last >= 1);
            const int right = list->header()->sectionPosition(last) + list->columnWidth(last);
            QVERIFY2(right <= list->viewport()->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(right).arg(list->viewport()->width())));
            QVERIFY(list->columnWidth(last) >= list->viewport()->width() / 5);
        }
    }

    // The window opens at its template's size and no smaller; enlarged, the
    // list takes the room, its columns widen alike, the buttons keep to its
    // right, and the window's buttons stay below the page.
    void anEnlargedWindowGivesTheListsTheRoom()
    {
        Fixture &f = StartWindow();
        const QSize opened = f.window.size();
        QCOMPARE(f.window.minimumSize(), opened);
        QVERIFY(f.window.maximumSize().width() > opened.width());
        for (Tab tab : {Tab::Children, Tab::WorkPlaces}) {
            f.window.resize(opened);
            f.ClickTab(tab);
            QTreeView *list = f.List(tab);
            const QRect before = list->geometry();
            const int firstColumn = list->columnWidth(0);
            auto *save = f.Control<QPushButton>(MainId::Save);
            const int saveY = save->y();
            f.window.resize(opened + QSize(300, 200));
            QCoreApplication::processEvents();
            QCOMPARE(list->width(), before.width() + 300);
            QCOMPARE(list->height(), before.height() + 200);
            QVERIFY(list->columnWidth(0) > firstColumn);
            const int last = list->model()->columnCount() - 1;
            QVERIFY(list->header()->sectionPosition(last) + list->columnWidth(last) <= list->viewport()->width());
            const auto *remove
                = f.OnListPage(tab, [&f](auto id) { return f.Control<QPushButton>(decltype(id)::Delete); });
            QVERIFY(remove->x() >= list->geometry().right());
            QCOMPARE(save->y(), saveY + 200);
            QVERIFY(f.window.CurrentPage()->geometry().bottom() < save->y());
            // Turned to again, the page is laid out for the window as it is.
            f.ClickTab(Tab::Personal);
            f.ClickTab(tab);
            QCOMPARE(f.List(tab)->width(), before.width() + 300);
        }
    }

    void itemDialogsKeepTheirOwnCaptions()
    {
        ChildEntry child;
        WorkPlaceEntry place;
        QCOMPARE(ChildDialog(&child).windowTitle(), QStringLiteral("Данные о ребенке"));
        QCOMPARE(WorkPlaceDialog(&place).windowTitle(), QStringLiteral("Место работы"));
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Бланкир"));
        UsePlainCaptions();
        QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
    }

    void listPagesEditRowsAndCommitThemWhole_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QStringList>("edits"); // the item dialog's edits, in column order
        QTest::addColumn<QString>("dialogCaption");
        QTest::addColumn<QString>("tabWord");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("children") << Tab::Children << EditsByColumn<ChildEntry>(kChildColumns, kChildFields)
                                  << QStringLiteral("Данные о ребенке") << QStringLiteral("Дети")
                                  << QStringList{QStringLiteral("Имя"), QStringLiteral("Дата и место рождения")}
                                  << QList<int>{200, 300};
        QTest::newRow("work places") << Tab::WorkPlaces
                                     << EditsByColumn<WorkPlaceEntry>(kWorkPlaceColumns, kWorkPlaceFields)
                                     << QStringLiteral("Место работы") << QStringLiteral("Места работы")
                                     << QStringList{QStringLiteral("Поступил"), QStringLiteral("Уволен"),
                                                    QStringLiteral("Наименование места"), QStringLiteral("Адрес")}
                                     << QList<int>{100, 100, 200, 200};
    }

    void listPagesEditRowsAndCommitThemWhole()
    {
        QFETCH(Tab, tab);
        QFETCH(QStringList, edits);
        QFETCH(QString, dialogCaption);
        QFETCH(QString, tabWord);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, widths);

        Fixture &f = StartWindow();
        f.ClickTab(tab);
        auto *list = f.List(tab);
        QCOMPARE(edits.size(), list->model()->columnCount()); // every column has its edit
        QStringList shownHeadings;
        QList<int> shownWidths;
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            shownHeadings.append(list->model()->headerData(c, Qt::Horizontal).toString());
            shownWidths.append(list->columnWidth(c));
        }
        QCOMPARE(shownHeadings, headings);
        // The template's widths, narrowed alike where the list is narrower.
        int total = 0;
        for (int width : widths)
            total += width;
        const int room = list->viewport()->width();
        for (int c = 0; c < widths.size(); ++c) {
            const int expected = total > room ? widths[c] * room / total : widths[c];
            QVERIFY2(std::abs(shownWidths[c] - expected) <= 2 + widths[c] / 20,
                     qPrintable(QStringLiteral("column %1: %2, not %3").arg(c).arg(shownWidths[c]).arg(expected)));
        }

        const auto rowOf = [&](const QString &name) {
            QStringList texts;
            for (int c = 0; c < edits.size(); ++c)
                texts.append(QStringLiteral("%1 %2").arg(name).arg(c));
            return texts;
        };
        const auto add = [&](const QStringList &texts, bool ok) {
            ItemDialogAnswer answer;
            for (int c = 0; c < edits.size(); ++c)
                answer.typed[edits[c]] = texts[c];
            answer.ok = ok;
            AnswerNextItemDialog(answer);
            f.ClickAdd(tab);
            QTRY_VERIFY(answer.answered);
            QVERIFY(answer.opened);
            QCOMPARE(answer.caption, dialogCaption);
            QCOMPARE(answer.shown.size(), size_t(edits.size()));
            for (const QString &edit : edits)
                QVERIFY2(answer.shown[edit].isEmpty(), "a new entry starts empty");
        };

        // Added rows go after the last one, unselected.
        add(rowOf(QStringLiteral("А")), true);
        add(rowOf(QStringLiteral("Б")), true);
        add(rowOf(QStringLiteral("В")), true);
        add(rowOf(QStringLiteral("Отменённая")), false);
        const QStringList empty(edits.size());
        add(empty, true); // OK with nothing typed still appends a row
        QList<QStringList> expected
            = {rowOf(QStringLiteral("А")), rowOf(QStringLiteral("Б")), rowOf(QStringLiteral("В")), empty};
        QCOMPARE(ListRows(list), expected);
        QVERIFY(!list->selectionModel()->hasSelection());

        // Edit and Delete with no row selected do nothing.
        ItemDialogAnswer none;
        AnswerNextItemDialog(none);
        f.ClickChange(tab);
        QTRY_VERIFY(none.answered);
        QVERIFY(!none.opened);
        f.ClickDelete(tab);
        QCOMPARE(ListRows(list), expected);

        // Edit shows the selected row; Cancel keeps it.
        SelectRow(list, 1);
        ItemDialogAnswer cancelled;
        cancelled.typed[edits.last()] = QStringLiteral("не то");
        cancelled.ok = false;
        AnswerNextItemDialog(cancelled);
        f.ClickChange(tab);
        QTRY_VERIFY(cancelled.answered);
        QVERIFY(cancelled.opened);
        for (int c = 0; c < edits.size(); ++c)
            QCOMPARE(cancelled.shown[edits[c]], expected[1][c]);
        QCOMPARE(ListRows(list), expected);

        // OK rewrites the row from the dialog: only the changed column differs.
        ItemDialogAnswer changed;
        changed.typed[edits[1]] = QStringLiteral("изменено");
        AnswerNextItemDialog(changed);
        f.ClickChange(tab);
        QTRY_VERIFY(changed.answered);
        expected[1][1] = QStringLiteral("изменено");
        QCOMPARE(ListRows(list), expected);

        // Each row reached the record as it was made; the tab counts them.
        QCOMPARE(RecordRows(f.record, tab), expected);
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 4"));

        // Delete takes the selected row at once, without a question, and
        // leaves no row selected: a second click deletes nothing more.
        SelectRow(list, 1);
        const QStringList deleted = expected[1];
        f.ClickDelete(tab);
        expected.removeAt(1);
        QCOMPARE(ListRows(list), expected);
        QVERIFY(!list->selectionModel()->hasSelection());
        // What went is said, and which row the list takes next.
        QCOMPARE(AnnouncedNote(),
                 QStringLiteral("Удалена строка 2: «%1». Осталось строк: 3; текущая — 2: «%2».")
                     .arg(deleted.value(0), expected[1].value(0)));
        f.ClickDelete(tab);
        f.OnListPage(
            tab, [&f](auto id) { QTest::mouseDClick(f.Control<QPushButton>(decltype(id)::Delete), Qt::LeftButton); });
        QCOMPARE(ListRows(list), expected);
        QCOMPARE(RecordRows(f.record, tab), expected);
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 3"));
        // Tabbed into, the list takes that row, selected, in hand.
        QPushButton *remove = f.OnListPage(tab, [&f](auto id) { return f.Control<QPushButton>(decltype(id)::Delete); });
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QTRY_COMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);

        f.ClickTab(Tab::Personal);
        QCOMPARE(RecordRows(f.record, tab), expected);
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": 3"));

        // Back on the page, the rows are as committed; deleting them all
        // empties the list and the caption says so after the next change.
        f.ClickTab(tab);
        list = f.List(tab);
        QCOMPARE(ListRows(list), expected);
        while (RowCount(list) > 0) {
            SelectRow(list, 0);
            f.ClickDelete(tab);
        }
        f.ClickTab(Tab::Document);
        QVERIFY(RecordRows(f.record, tab).isEmpty());
        QCOMPARE(f.TabText(tab), tabWord + QStringLiteral(": нет"));
    }

    void aLongTextFromAFileIsCutOnlyWhenItPassesThroughAnItemDialog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.vkt"));
        ApplicantRecord onFile = FullRecord(0, 2);
        onFile.workPlaces[0].positionAndPlace = QString(400, u'ж');
        QVERIFY(WriteRecordFile(path, onFile).Ok());

        Fixture &f = StartWindow();
        f.dialogs.openPaths = {path};
        f.Click(MainId::Load);
        f.ClickTab(Tab::WorkPlaces);
        auto *list = f.Control<QTreeView>(WorkPlacesPageId::List);
        QCOMPARE(Cell(list, 0, 2).toString().size(), 400);
        f.ClickTab(Tab::Personal);
        QCOMPARE(f.record.workPlaces[0].positionAndPlace.size(), 400);

        f.ClickTab(Tab::WorkPlaces);
        list = f.Control<QTreeView>(WorkPlacesPageId::List);
        SelectRow(list, 0);
        ItemDialogAnswer unchanged;
        AnswerNextItemDialog(unchanged);
        f.Click(WorkPlacesPageId::Change);
        QTRY_VERIFY(unchanged.answered);
        QCOMPARE(Cell(list, 0, 2).toString(), QString(254, u'ж'));
        QCOMPARE(Cell(list, 0, 3).toString(), onFile.workPlaces[0].address);
    }
};

QTEST_MAIN(TestWindowLists)
#include "tst_window_lists.moc"
