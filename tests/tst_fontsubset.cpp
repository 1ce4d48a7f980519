// The face embedded in the exported PDF: cut down to the glyphs drawn, it
// must still draw each of them exactly as the whole face does.
#include "pdf/FontSubset.h"

#include <QFont>
#include <QPainterPath>
#include <QTest>

class TestFontSubset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subsetGlyphsDrawAsTheFaceDoes_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        // Liberation Sans builds several Cyrillic letters (С, Ё, й) of others.
        QTest::newRow("regular") << 400 << QStringLiteral("Сидорова Ёлка йод №5 (дела) C");
        QTest::newRow("bold") << 700 << QStringLiteral("ВКТ ЗАЯВЛЕНИЕ ё");
    }

    void subsetGlyphsDrawAsTheFaceDoes()
    {
        QFETCH(int, weight);
        QFETCH(QString, text);
        QFont arial(QStringLiteral("Arial"));
        arial.setWeight(QFont::Weight(weight));
        arial.setPixelSize(200);
        arial.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont face = QRawFont::fromFont(arial);
        QVERIFY(face.isValid());

        std::vector<quint32> glyphs{0};
        for (quint32 g : face.glyphIndexesForString(text))
            if (std::find(glyphs.begin(), glyphs.end(), g) == glyphs.end())
                glyphs.push_back(g);
        const size_t asked = glyphs.size();
        const Result<FontSubset> subset = SubsetTrueType(face, glyphs);
        QVERIFY2(subset, subset ? "" : qPrintable(subset.Error().Text()));
        QVERIFY2(glyphs.size() > asked, "composite glyphs bring their parts along");
        QCOMPARE(subset.Value().advances.size(), glyphs.size());
        QVERIFY(subset.Value().program.size() < face.fontTable("glyf").size() / 10);
        QVERIFY(!subset.Value().postScriptName.isEmpty());

        const QRawFont cut = QRawFont(subset.Value().program, 200, QFont::PreferNoHinting);
        QVERIFY(cut.isValid());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const QPainterPath whole = face.pathForGlyph(glyphs[i]);
            const QPainterPath part = cut.pathForGlyph(quint32(i));
            QVERIFY2(part == whole, qPrintable(QStringLiteral("glyph %1 (%2 in the face)").arg(i).arg(glyphs[i])));
            const quint32 index = quint32(i);
            QCOMPARE(cut.advancesForGlyphIndexes({index}), face.advancesForGlyphIndexes({glyphs[i]}));
        }
    }

    void aFaceWithoutTrueTypeGlyphsIsRefused()
    {
        std::vector<quint32> glyphs{0};
        QVERIFY(!SubsetTrueType(QRawFont(), glyphs));
    }
};

QTEST_MAIN(TestFontSubset)
#include "tst_fontsubset.moc"
