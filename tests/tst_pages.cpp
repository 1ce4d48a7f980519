/*
 * Checks dialog templates and the text validator without showing a window. The geometry tests turn
 * each template into real child widgets of a temporary dialog, using units derived from that
 * dialog's font, and then measure the result. Two of them share one table of fonts, so the same
 * layouts are tried at several text sizes. The other tests work on plain values: unit conversion,
 * control ids and edited strings. No state passes between tests, so they can run in any order.
 */
#include "pages/DialogTemplate.h"
#include "pages/Templates.h"
#include "pages/TextInput.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTest>

class TestPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogUnitsRoundAsWindowsDoes()
    {
        // MS Sans Serif 8 pt at 96 dpi: base units 6 × 13. The main window's
        // tab control lands where Windows puts it.
        const DialogUnits units(6, 13);
        // Horizontal units are quarters of the base width and vertical ones eighths of the base
        // height. So x = 7 × 6 / 4 = 10.5 must round up to 11, while y = 7 × 13 / 8 = 11.375 goes
        // down to 11. Truncation would give 10 for x.
        QCOMPARE(units.ToPixels({7, 7, 346, 213}), QRect(11, 11, 519, 346));
        QCOMPARE(units.SizeOf({0, 0, 360, 250}), QSize(540, 406));
    }

    void eachNamedControlIsOneControlOfItsWindow()
    {
        // Ids repeat between windows but never within one: FindControl would
        // otherwise find whichever control came first.
        for (const DialogTemplate *t :
             {&kMainTemplate, &kPersonalTemplate, &kDocumentTemplate, &kForeignPassportTemplate, &kChildrenTemplate,
              &kWorkPlacesTemplate, &kChildTemplate, &kWorkPlaceTemplate}) {
            QSet<int> seen;
            for (const ControlTemplate &control : t->controls) {
                // Labels may share an id, so they stay out of the uniqueness check.
                if (control.kind == ControlKind::Label)
                    continue;
                QVERIFY2(!seen.contains(control.id.value),
                         qPrintable(QStringLiteral("template %1, id %2").arg(t->number).arg(control.id.value)));
                seen.insert(control.id.value);
            }
        }
        QVERIFY(FindControlTemplate(kPersonalTemplate, PersonalId::ResidenceLine2)->kind == ControlKind::Edit);
        QVERIFY(FindControlTemplate(kChildrenTemplate, ChildrenPageId::List)->kind == ControlKind::ListView);
        // An id that belongs to another window must give a null result, not a control that happens
        // to have a similar role.
        QVERIFY(!FindControlTemplate(kChildrenTemplate, WorkPlacesPageId::List));
        QVERIFY(FindControlTemplate(kMainTemplate, MainId::Print)->kind == ControlKind::DefaultPushButton);
    }

    void everyTemplateFitsItsTextsWithoutOverlap_data()
    {
        // Each row changes the font metrics and with them the dialog units, so a layout has to
        // hold at every scale and not just at the desktop's own.
        QTest::addColumn<QFont>("font");
        QTest::newRow("desktop default") << QApplication::font();
        QFont narrow(QStringLiteral("Liberation Sans"));
        narrow.setPointSize(8);
        QTest::newRow("Liberation Sans 8 pt") << narrow;
        QFont large = QApplication::font();
        large.setPointSize(14);
        QTest::newRow("large default") << large;
        QFont wide(QStringLiteral("DejaVu Sans"));
        wide.setPointSize(11);
        wide.setBold(true);
        QTest::newRow("DejaVu Sans 11 pt bold") << wide;
    }

    void everyTemplateFitsItsTextsWithoutOverlap()
    {
        QFETCH(QFont, font);
        for (const DialogTemplate *t :
             {&kMainTemplate, &kPersonalTemplate, &kDocumentTemplate, &kForeignPassportTemplate, &kChildrenTemplate,
              &kWorkPlacesTemplate, &kChildTemplate, &kWorkPlaceTemplate}) {
            QWidget dialog;
            // The font must be set before the units are computed and the controls built: both
            // depend on it, and the children inherit it.
            dialog.setFont(font);
            const DialogUnits units = TemplateUnits(dialog.font());
            BuildControls(&dialog, *t, units);
            // Only direct children count, because a list view has inner widgets of its own. They
            // come in creation order, which is what lets index i below name both a widget and its
            // template entry; the size check keeps that index in range.
            const QList<QWidget *> controls = dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            QCOMPARE(controls.size(), qsizetype(t->controls.size()));
            // Children are placed relative to the dialog, so only the size of the frame matters
            // here, not its position.
            const QRect inside = QRect(QPoint(0, 0), units.SizeOf(t->frame));
            for (int i = 0; i < controls.size(); ++i) {
                const QRect a = controls[i]->geometry();
                const QString where = QStringLiteral("template %1, control %2 (%3)")
                                          .arg(t->number)
                                          .arg(i)
                                          .arg(t->controls[size_t(i)].text.toString());
                QVERIFY2(inside.contains(a), qPrintable(where + QStringLiteral(" leaves the window")));
                if (auto *label = qobject_cast<QLabel *>(controls[i])) {
                    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= a.width(),
                             qPrintable(where + QStringLiteral(" is cut off")));
                    QVERIFY2(label->fontMetrics().height() <= a.height(),
                             qPrintable(where + QStringLiteral(" is cut off")));
                }
                // Starting at i + 1 tests each pair once. Controls that merely touch pass: a
                // rectangle 10 px wide at x = 0 does not intersect one that starts at x = 10.
                for (int j = i + 1; j < controls.size(); ++j)
                    QVERIFY2(!a.intersects(controls[j]->geometry()),
                             qPrintable(where + QStringLiteral(" overlaps control %1").arg(j)));
            }
        }
    }

    // Qt Test finds a test's rows by the _data suffix, so this forwards to the shared font table.
    void labelsStandClearOfTheirFields_data() { everyTemplateFitsItsTextsWithoutOverlap_data(); }

    void labelsStandClearOfTheirFields()
    {
        // At least a dialog unit between a label's last letter and the field
        // beside it, and every field named after its label.
        QFETCH(QFont, font);
        int beside = 0;
        for (const DialogTemplate *t : {&kPersonalTemplate, &kDocumentTemplate, &kForeignPassportTemplate,
                                        &kChildTemplate, &kWorkPlaceTemplate}) {
            QWidget dialog;
            dialog.setFont(font);
            const DialogUnits units = TemplateUnits(dialog.font());
            BuildControls(&dialog, *t, units);
            for (QLabel *label : dialog.findChildren<QLabel *>()) {
                QWidget *field = label->buddy();
                // Every label needs a buddy, including one above its field. A failed check returns
                // from the test, so the lines below can use the pointer.
                QVERIFY2(field, qPrintable(label->text()));
                QVERIFY2(label->text().startsWith(field->accessibleName()), qPrintable(label->text()));
                // A label counts as beside its field only when both have the same top edge.
                if (field->y() != label->y())
                    continue; // above its field
                ++beside;
                const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(field->x() - textEnd >= units.BaseX() / 4,
                         qPrintable(QStringLiteral("template %1: «%2» ends %3 px before its field")
                                        .arg(t->number)
                                        .arg(label->text())
                                        .arg(field->x() - textEnd)));
            }
        }
        // The total of 21 proves that the gap check really ran. Without it, labels shifted by a
        // pixel would be skipped as lying above their fields and the test would still pass. Update
        // it when a template gains or loses such a label.
        QCOMPARE(beside, 12 + 4 + 4 + 1);
    }

    void editsTakeOnlyWhatTheFileCanHold_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        // Rejected rows leave the stored text empty, since the test compares it only for accepted
        // input.
        const auto keep = [](const char16_t *text) { return QString::fromUtf16(text); };
        QTest::newRow("Cyrillic with ё and Ё") << keep(u"Королёв Ёлкин") << true << keep(u"Королёв Ёлкин");
        QTest::newRow("signs of the code page") << keep(u"№ 5 — €10 «к»") << true << keep(u"№ 5 — €10 «к»");
        QTest::newRow("inner tab kept") << keep(u"a\tb") << true << keep(u"a\tb");
        QTest::newRow("Latin-1 letter outside it") << keep(u"Jürgen") << false << QString();
        QTest::newRow("Greek letter") << keep(u"αβ") << false << QString();
        QTest::newRow("emoji") << keep(u"ok 😀") << false << QString();
        QTest::newRow("line feed becomes a space") << keep(u"ул. Ленина\nд. 5") << true << keep(u"ул. Ленина д. 5");
        QTest::newRow("CR LF is one space") << keep(u"a\r\nb") << true << keep(u"a b");
        QTest::newRow("lone CR is a space") << keep(u"a\rb") << true << keep(u"a b");
    }

    void editsTakeOnlyWhatTheFileCanHold()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        RecordTextValidator validator;
        QString text = input;
        // The position counts UTF-16 units, as QString does, and starts behind the last one.
        int pos = int(text.size());
        // Both arguments are passed by reference, and the validator may rewrite them. For "a\r\nb"
        // the text shrinks from 4 units to 3, so the position has to move from 4 to 3 as well.
        const QValidator::State state = validator.validate(text, pos);
        QCOMPARE(state == QValidator::Acceptable, accepted);
        // Together the two comparisons rule out Intermediate, which a line edit would let the user
        // type.
        QCOMPARE(state == QValidator::Invalid, !accepted);
        if (accepted) {
            QCOMPARE(text, stored);
            QCOMPARE(pos, int(stored.size())); // the cursor stays at the end
        }
    }
};

// Creates the QApplication that the widgets and fonts above need before any test runs.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
