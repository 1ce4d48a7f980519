// The paper fit check: records that lose one thing each, and full ones that lose nothing.
#include "draw/SheetFonts.h"
#include "fitcheck/FitCheck.h"
#include "forms/SheetJobs.h"
#include "tests/FitFixtures.h"
#include "tests/FixedClock.h"
#include "tests/TaggedRecord.h"
#include "tests/TestSupport.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

Q_DECLARE_METATYPE(LossCase)

namespace {

// What findings are gathered by: one per sheet and entry, or field of the applicant.
FieldRef Key(const FitFinding &f)
{
    FieldRef key = f.sources.front();
    if (key.list != FieldRef::List::Applicant)
        key.field = -1;
    return key;
}

QString Lines(const std::vector<FitFinding> &findings)
{
    QStringList lines;
    for (const FitFinding &f : findings)
        lines << f.Text();
    return lines.join(u'\n');
}

} // namespace

class TestFitCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachLossIsFoundAndNamed_data()
    {
        QTest::addColumn<LossCase>("loss");
        for (const LossCase &c : LossCases())
            QTest::newRow(c.name) << c;
    }

    void eachLossIsFoundAndNamed()
    {
        QFETCH(LossCase, loss);
        const std::vector<FitFinding> findings = CheckFit(loss.record, Noon);
        const QString lines = Lines(findings);
        const QString start = loss.sheet + QStringLiteral(": ") + loss.where;
        const auto expected = std::find_if(findings.begin(), findings.end(), [&](const FitFinding &f) {
            return f.Text().startsWith(start) && f.Text().endsWith(loss.what);
        });
        QVERIFY2(expected != findings.end(), qPrintable(lines));
        for (const FitFinding &f : findings) {
            QVERIFY2(std::find(loss.sheets.begin(), loss.sheets.end(), f.sheet) != loss.sheets.end(),
                     qPrintable(lines));
            QVERIFY2(!f.sources.empty(), qPrintable(lines));
            QVERIFY(!f.excerpt.isEmpty() && f.excerpt.size() <= 40);
            // The place shown for it lies where the sheet puts that text.
            const QSizeF sheet = SheetsOf(loss.record).at(f.page).size;
            QVERIFY(!f.area.isEmpty());
            QVERIFY(f.area.left() >= 0 && f.area.left() < sheet.width());
        }
        if (loss.what == kOffSheet)
            QVERIFY(expected->area.bottom() > SheetsOf(loss.record).at(expected->page).size.height());
        if (loss.what == kCutAtEdge)
            QVERIFY(expected->area.right() > SheetsOf(loss.record).at(expected->page).size.width());
        // One finding per field or entry and sheet, however many lines it lost.
        for (size_t i = 0; i < findings.size(); ++i)
            for (size_t k = i + 1; k < findings.size(); ++k)
                QVERIFY2(findings[i].page != findings[k].page || !(Key(findings[i]) == Key(findings[k])),
                         qPrintable(lines));
    }

    // Texts of different fields and lists that look alike: each finding names
    // the fields of the text it quotes, and only fields its sheet prints.
    void everyFindingNamesTheFieldsOfTheTextItQuotes_data()
    {
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("workPlaces");
        QTest::addColumn<int>("words");
        QTest::newRow("a thousand alike children and work places") << 1000 << 1000 << 1;
        QTest::newRow("long alike values") << 4 << 4 << 10;
        QTest::newRow("alike entries past the tables") << 30 << 30 << 3;
    }

    void everyFindingNamesTheFieldsOfTheTextItQuotes()
    {
        QFETCH(int, children);
        QFETCH(int, workPlaces);
        QFETCH(int, words);
        const TaggedRecord tagged = MakeTaggedRecord(children, workPlaces, words);
        // Which fields each sheet prints at all, read off the drawing.
        const RecordingDevice dc = DrawBothJobs(tagged.record, Noon);
        std::map<int, std::vector<FieldRef>> printed;
        for (const RecordingDevice::Text &t : dc.Texts())
            for (const SheetText::Span &s : t.spans)
                printed[t.page].push_back(s.field);

        const std::vector<FitFinding> findings = CheckFit(tagged.record, Noon);
        QVERIFY(findings.size() > 10);
        for (const FitFinding &f : findings) {
            const QString line = f.Text();
            QVERIFY2(!f.sources.empty(), qPrintable(line));
            for (const FieldRef &source : f.sources) {
                const std::vector<FieldRef> &onSheet = printed[f.page];
                QVERIFY2(std::find(onSheet.begin(), onSheet.end(), source) != onSheet.end(), qPrintable(line));
            }
            // The quoted text's own tags are all among the fields named.
            for (const QString &tag : TaggedRecord::TagsIn(f.excerpt))
                QVERIFY2(std::find(f.sources.begin(), f.sources.end(), tagged.fieldOf.value(tag)) != f.sources.end(),
                         qPrintable(line + u' ' + tag));
        }
    }

    void fullRecordsLoseNothing_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::newRow("fresh") << FreshRecord();
        QTest::newRow("full") << FullRecord();
        QTest::newRow("full, 20 work places") << FullRecord(3, 20);
        ApplicantRecord fourteen = FullRecord(0, 1);
        for (int i = 0; i < 14; ++i)
            fourteen.children.push_back({QStringLiteral("Дочь %1").arg(i + 1), QStringLiteral("2010")});
        QTest::newRow("14 children") << fourteen;
    }

    void fullRecordsLoseNothing()
    {
        QFETCH(ApplicantRecord, record);
        QCOMPARE(Lines(CheckFit(record, Noon)), QString());
    }

    // The check passes over the form's own losses by name, so the list of
    // them must be the whole truth: a form text that the form itself crosses
    // or covers and that is not listed (one added to a sheet, say) fails here,
    // as would a listed one that the form no longer loses.
    void theFormLosesOnlyWhatItIsKnownToLose_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::newRow("fresh") << FreshRecord();
        QTest::newRow("full") << FullRecord();
        ApplicantRecord formerNames = FullRecord();
        formerNames.formerSurname1 = QStringLiteral("Петрова");
        formerNames.formerSurname2 = QStringLiteral("Смирнова");
        QTest::newRow("both former surnames") << formerNames;
    }

    void theFormLosesOnlyWhatItIsKnownToLose()
    {
        QFETCH(ApplicantRecord, record);
        const std::vector<FormLoss> losses = FormTextLosses(record, Noon);
        QStringList unknown;
        std::vector<bool> seen(std::size(kOwnLosses), false);
        for (const FormLoss &loss : losses) {
            const auto known = std::find_if(std::begin(kOwnLosses), std::end(kOwnLosses), [&](const OwnLoss &own) {
                const bool crossed = own.how == OwnLoss::How::Crossed;
                return own.text == loss.text && crossed == (loss.kind == FitFinding::Kind::Crossed);
            });
            if (known == std::end(kOwnLosses))
                unknown << loss.sheet + QStringLiteral(": «") + loss.excerpt + u'»';
            else
                seen[size_t(known - std::begin(kOwnLosses))] = true;
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
    }

    void thousandsOfEntriesAreAllAccountedFor()
    {
        const int count = 2000;
        const std::vector<FitFinding> findings = CheckFit(FullRecord(count, count), Noon);
        std::vector<int> children(count), places(count);
        for (const FitFinding &f : findings) {
            QVERIFY(!f.sources.empty());
            const FieldRef &source = f.sources.front();
            if (f.page == 1 && source.list == FieldRef::List::Child)
                ++children.at(source.entry);
            if (f.page == 2 && source.list == FieldRef::List::WorkPlace)
                ++places.at(source.entry);
        }
        // The table holds fourteen children and twenty places; every child after
        // them and every place that lands below the sheet is named, once. (Some
        // places between land in blank space on the sheet and stay readable.)
        for (int e = 0; e < count; ++e) {
            QCOMPARE(children[e], e < 14 ? 0 : 1);
            if (e < 20)
                QCOMPARE(places[e], 0);
            if (e >= 49)
                QCOMPARE(places[e], 1);
        }
    }

    // What the export shows of a long list: the check's own first findings,
    // each as complete as in the whole list (later lines of an entry widen
    // its area and may make it worse), and the count of all of them.
    void firstFindingsAreTheWholeListsFirst_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::addColumn<int>("most");
        const ApplicantRecord many = FullRecord(300, 300);
        for (int most : {0, 1, 10, 1000000})
            QTest::addRow("300 entries, first %d", most) << many << most;
        for (const LossCase &c : LossCases())
            QTest::addRow("%s, first 1", c.name) << c.record << 1;
    }

    void firstFindingsAreTheWholeListsFirst()
    {
        QFETCH(ApplicantRecord, record);
        QFETCH(int, most);
        const std::vector<FitFinding> all = CheckFit(record, Noon);
        const FitFindings first = CheckFitFirst(record, Noon, size_t(most));
        QCOMPARE(first.count, all.size());
        QCOMPARE(first.first.size(), std::min(all.size(), size_t(most)));
        for (size_t i = 0; i < first.first.size(); ++i) {
            const FitFinding &a = first.first[i], &b = all[i];
            QCOMPARE(a.Text(), b.Text());
            QCOMPARE(a.kind, b.kind);
            QCOMPARE(a.page, b.page);
            QCOMPARE(a.area, b.area);
            QVERIFY(a.sources == b.sources);
        }
    }

    // The check that hands each finding over as soon as it is complete (the
    // command line's) says what the whole list says, in its order.
    void findingsHandedOverOneByOneAreTheWholeList_data()
    {
        QTest::addColumn<ApplicantRecord>("record");
        QTest::newRow("300 entries") << FullRecord(300, 300);
        // Long texts wrap over many lines, some on the sheet, some below it.
        ApplicantRecord wrapped = FullRecord(40, 40);
        for (ChildEntry &child : wrapped.children)
            child.birthDateAndPlace = QString(300, u'ж');
        for (WorkPlaceEntry &place : wrapped.workPlaces)
            place.positionAndPlace = QStringLiteral("Инженер ").repeated(40);
        wrapped.residenceLine1 = QStringLiteral("Москва ").repeated(2000);
        wrapped.surname = QString(500, u'Щ');
        QTest::newRow("long texts and many entries") << wrapped;
        for (const LossCase &c : LossCases())
            QTest::addRow("%s", c.name) << c.record;
    }

    void findingsHandedOverOneByOneAreTheWholeList()
    {
        QFETCH(ApplicantRecord, record);
        const std::vector<FitFinding> all = CheckFit(record, Noon);
        std::vector<FitFinding> each;
        const size_t count = CheckFitEach(record, Noon, [&](const FitFinding &f) { each.push_back(f); });
        QCOMPARE(count, all.size());
        QCOMPARE(each.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            QCOMPARE(each[i].Text(), all[i].Text());
            QCOMPARE(each[i].kind, all[i].kind);
            QCOMPARE(each[i].area, all[i].area);
            QVERIFY(each[i].sources == all[i].sources);
        }
    }

    // The preview checks on threads of its own, which keep their own faces
    // and sizes and end before the window does: the letters measure the same
    // there, and a thread's faces go with it.
    void threadsMeasureAsTheMainThreadDoes()
    {
        std::vector<QString> onMain;
        for (const LossCase &c : LossCases())
            onMain.push_back(Lines(CheckFit(c.record, Noon)));
        for (int round = 0; round < 2; ++round) {
            std::vector<QString> onThread;
            std::unique_ptr<QThread> thread(QThread::create([&onThread] {
                for (const LossCase &c : LossCases())
                    onThread.push_back(Lines(CheckFit(c.record, Noon)));
            }));
            thread->start();
            QVERIFY(thread->wait(60000));
            QCOMPARE(onThread, onMain);
        }
    }

    // A character the face lacks, and a combining mark left alone, are laid
    // out and measured as «?», on both of the layout's paths (the first plane
    // letter by letter, the rest through the face): the missing-glyph box is
    // never drawn, no mark stands at the pen beside its letter, and what is
    // checked for room is what is drawn. The Cyrillic titlo (U+0483) is a mark
    // the sheets' face has a glyph for.
    void aCharacterTheFaceLacksStandsAsAQuestionMark()
    {
        SheetFonts fonts;
        const FontChoice font{40, 400};
        const auto laidOut = [&](const QString &text) {
            QList<quint32> glyphs;
            QList<int> advances;
            SheetFonts::Layout(fonts.Font(font), text, &glyphs, &advances);
            return std::pair(glyphs, advances);
        };
        const auto questionMark = laidOut(QStringLiteral("?ж"));
        QVERIFY(!questionMark.first.contains(0u));
        QVERIFY(questionMark.second.front() > 0);
        for (const QString &text :
             {QString::fromUtf16(u"名ж"), QString::fromUtf16(u"\U0001F600ж"), QString::fromUtf16(u"\xD800ж"),
              QString::fromUtf16(u"\u0301ж"), QString::fromUtf16(u"\u0483ж")}) {
            QCOMPARE(laidOut(text), questionMark);
            QCOMPARE(fonts.Width(font, text), fonts.Width(font, QStringLiteral("?ж")));
        }
        QCOMPARE(laidOut(QString::fromUtf16(u"\U0001F600\u0483ж")), laidOut(QStringLiteral("??ж")));
    }

    // The advances the sheets lay out from the face's own table are the ones
    // the face gives when asked glyph by glyph, for every letter the forms
    // and the records use and every size from the smallest to a 1200 dpi
    // heading, in both weights: the paper and the check stay as they were.
    void advancesFromTheTableAreTheFacesOwn()
    {
        QVERIFY(CheckSheetFace());
        QString letters;
        for (const auto &[first, last] : {std::pair{0x20, 0x7e}, {0xa0, 0x17f}, {0x400, 0x45f}, {0x2010, 0x203a}})
            for (int c = first; c <= last; ++c)
                letters += QChar(c);
        letters += QChar(0x2116);
        SheetFonts fonts;
        for (const int weight : {400, 700}) {
            for (int cell = 1; cell <= 300; ++cell) {
                SheetFonts::SizedFont &sized = fonts.Font({cell, weight});
                QVERIFY(sized.designAdvances);
                QList<quint32> glyphs;
                QList<int> advances;
                SheetFonts::Layout(sized, letters, &glyphs, &advances);
                const QList<QPointF> asked = sized.font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
                QCOMPARE(asked.size(), advances.size());
                for (qsizetype i = 0; i < asked.size(); ++i)
                    QVERIFY2(advances[i] == int(std::lround(asked[i].x())),
                             qPrintable(QStringLiteral("U+%1, cell %2, weight %3: %4 against %5")
                                            .arg(int(letters[i].unicode()), 4, 16, QLatin1Char('0'))
                                            .arg(cell)
                                            .arg(weight)
                                            .arg(advances[i])
                                            .arg(asked[i].x())));
            }
        }
    }
};

QTEST_MAIN(TestFitCheck)
#include "tst_fitcheck.moc"
