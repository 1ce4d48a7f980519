// Every text the sheets draw names the fields of the record it shows.
#include "tests/FixedClock.h"
#include "tests/TaggedRecord.h"

#include <QTest>

namespace {

} // namespace

class TestSheetText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joiningAndSlicingKeepEachCharactersField()
    {
        const FieldRef surname = FieldRef::ForApplicant(&ApplicantRecord::surname);
        const FieldRef child = FieldRef::ForChild(2, &ChildEntry::fullName);
        const SheetText text = u"Фамилия: " + SheetText::Of(QStringLiteral("Иванов"), surname) + u", "
            + SheetText::Of(QStringLiteral("Пётр"), child) + SheetText::Of(QString(), surname);
        QCOMPARE(text.Text(), QStringLiteral("Фамилия: Иванов, Пётр"));
        // An empty value shows nothing and leaves no span.
        QCOMPARE(text.Spans(), (std::vector<SheetText::Span>{{9, 15, surname}, {17, 21, child}}));
        QCOMPARE(text.Fields(), (std::vector<FieldRef>{surname, child}));
        // A slice cuts its spans to itself; the form's words alone show no field.
        const SheetText middle = text.Slice(12, 19);
        QCOMPARE(middle.Text(), QStringLiteral("нов, Пё"));
        QCOMPARE(middle.Spans(), (std::vector<SheetText::Span>{{0, 3, surname}, {5, 7, child}}));
        QVERIFY(text.Slice(0, 9).Fields().empty());
        QCOMPARE(text.FieldsIn(15, 17), std::vector<FieldRef>());
        QCOMPARE(text.FieldsIn(14, 18), (std::vector<FieldRef>{surname, child}));
    }

    // A letter-spaced word reads as the word while it is drawn whole; a piece
    // of it, or a longer text, reads as drawn.
    void aSpacedWordReadsAsTheWord()
    {
        const SheetText word = SheetText::Spaced(QStringLiteral("ТРЕБОВАНИЕ"));
        QCOMPARE(word.Text(), QStringLiteral("Т Р Е Б О В А Н И Е"));
        QCOMPARE(word.ReadAs(), QStringLiteral("ТРЕБОВАНИЕ"));
        QCOMPARE(word.Slice(0, word.Text().size()).ReadAs(), QStringLiteral("ТРЕБОВАНИЕ"));
        QCOMPARE(word.Slice(0, 5).ReadAs(), QString());
        QCOMPARE((word + u"!").ReadAs(), QString());
    }

    void everyDrawnTextNamesExactlyTheFieldsItShows_data()
    {
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("workPlaces");
        QTest::addColumn<int>("words");
        QTest::newRow("one of each") << 1 << 1 << 1;
        // Long values wrap over many lines and run off the sheets, and the
        // family text joins every child into one wrapped text.
        QTest::newRow("long values") << 3 << 3 << 12;
        QTest::newRow("many alike entries") << 60 << 60 << 2;
    }

    void everyDrawnTextNamesExactlyTheFieldsItShows()
    {
        QFETCH(int, children);
        QFETCH(int, workPlaces);
        QFETCH(int, words);
        const TaggedRecord tagged = MakeTaggedRecord(children, workPlaces, words);
        QSet<QString> shown;
        for (const RecordingDevice::Text &t : DrawBothJobs(tagged.record, Noon).Texts()) {
            const QString where = QStringLiteral("page %1: «%2»").arg(t.page).arg(t.text);
            // Each span shows only its own field's tags.
            for (const SheetText::Span &span : t.spans) {
                QVERIFY2(span.begin < span.end && span.end <= t.text.size(), qPrintable(where));
                for (const QString &tag : TaggedRecord::TagsIn(t.text.sliced(span.begin, span.end - span.begin)))
                    QVERIFY2(tagged.fieldOf.value(tag) == span.field, qPrintable(where + u' ' + tag));
            }
            // Each tag lies within a span of its field: nothing of the record is drawn unnamed.
            qsizetype from = 0;
            for (const QString &tag : TaggedRecord::TagsIn(t.text)) {
                const qsizetype at = t.text.indexOf(tag, from);
                from = at + tag.size();
                const bool named = std::any_of(t.spans.begin(), t.spans.end(), [&](const SheetText::Span &s) {
                    return s.begin <= at && at + tag.size() <= s.end && s.field == tagged.fieldOf.value(tag);
                });
                QVERIFY2(named, qPrintable(where + u' ' + tag));
                shown.insert(tag);
            }
        }
        // Every field of the record is printed somewhere, so every one was checked.
        QCOMPARE(shown.size(), tagged.fieldOf.size());
    }

    void choicesNameTheirField()
    {
        ApplicantRecord record = MakeTaggedRecord(0, 0).record;
        const RecordingDevice dc = DrawBothJobs(record, Noon);
        const auto fieldsOf = [&](const QString &start) {
            for (const RecordingDevice::Text &t : dc.Texts())
                if (t.text.startsWith(start)) {
                    std::vector<FieldRef> fields;
                    for (const SheetText::Span &s : t.spans)
                        fields.push_back(s.field);
                    return fields;
                }
            return std::vector<FieldRef>{};
        };
        QCOMPARE(fieldsOf(QStringLiteral("Семейное положение:")),
                 std::vector<FieldRef>{FieldRef::ForApplicant(&ApplicantRecord::maritalStatus)});
        QCOMPARE(fieldsOf(QStringLiteral("2. Число, месяц, год рождения:")),
                 (std::vector<FieldRef>{FieldRef::ForApplicant(&ApplicantRecord::birthDate),
                                        FieldRef::ForApplicant(&ApplicantRecord::sex)}));
    }
};

QTEST_MAIN(TestSheetText)
#include "tst_sheettext.moc"
