// The face embedded in the exported PDF: cut down to the glyphs drawn, it
// must still draw each of them exactly as the whole face does.
#include "pdf/FontSubset.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainterPath>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::vector<quint32> GlyphsOf(const QRawFont &face, const QString &text)
{
    std::vector<quint32> glyphs{0};
    for (quint32 g : face.glyphIndexesForString(text))
        if (std::find(glyphs.begin(), glyphs.end(), g) == glyphs.end())
            glyphs.push_back(g);
    return glyphs;
}

// Child: subsets the face with not a byte more address space than the
// process has; prints the failure and exits 1, or exits 0.
int SubsetWithoutRoom(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(200);
    const QRawFont face = QRawFont::fromFont(arial);
    const std::vector<quint32> glyphs = GlyphsOf(face, QStringLiteral("Сидорова Ёлка йод №5"));
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 2;
    const rlim_t size = rlim_t(statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE));
    const rlimit limit{size, size};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    const Result<FontSubset> subset = SubsetTrueType(face, glyphs);
    if (subset)
        return 0;
    const QByteArray text = subset.Error().Text().toUtf8();
    (void)!::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
    return 1;
}

quint32 Be32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The face's tables by tag, from its table directory.
QMap<QByteArray, QByteArray> TablesOf(const QByteArray &face)
{
    QMap<QByteArray, QByteArray> tables;
    const int count = qFromBigEndian<quint16>(face.constData() + 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 12 + 16 * i;
        tables.insert(face.mid(entry, 4), face.mid(Be32(face, entry + 8), Be32(face, entry + 12)));
    }
    return tables;
}

// A face file made of `tables` (checksums left 0: no reader here checks them).
QByteArray FaceOf(const QMap<QByteArray, QByteArray> &tables)
{
    QByteArray head(12 + 16 * tables.size(), '\0');
    qToBigEndian<quint32>(0x00010000, head.data());
    qToBigEndian<quint16>(quint16(tables.size()), head.data() + 4);
    QByteArray data;
    int i = 0;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it, ++i) {
        char *entry = head.data() + 12 + 16 * i;
        std::memcpy(entry, it.key().constData(), 4);
        qToBigEndian<quint32>(quint32(head.size() + data.size()), entry + 8);
        qToBigEndian<quint32>(quint32(it.value().size()), entry + 12);
        data += it.value();
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    return head + data;
}

} // namespace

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

        const std::vector<quint32> glyphs = GlyphsOf(face, text);
        const Result<FontSubset> subset = SubsetTrueType(face, glyphs);
        QVERIFY2(subset, subset ? "" : qPrintable(subset.Error().Text()));
        QVERIFY2(subset.Value().glyphCount > int(glyphs.size()), "composite glyphs bring their parts along");
        QCOMPARE(subset.Value().advances.size(), glyphs.size());
        QCOMPARE(subset.Value().subsetGlyphs.size(), glyphs.size());
        QVERIFY(subset.Value().program.size() < face.fontTable("glyf").size() / 10);
        QVERIFY(!subset.Value().postScriptName.isEmpty());
        // The capitals' height, not the ascender.
        QVERIFY(subset.Value().capHeight > 0 && subset.Value().capHeight < subset.Value().ascender);

        const QRawFont cut = QRawFont(subset.Value().program, 200, QFont::PreferNoHinting);
        QVERIFY(cut.isValid());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const quint32 inCut = subset.Value().subsetGlyphs[i];
            const QPainterPath whole = face.pathForGlyph(glyphs[i]);
            const QPainterPath part = cut.pathForGlyph(inCut);
            QVERIFY2(part == whole, qPrintable(QStringLiteral("glyph %1 (%2 in the face)").arg(inCut).arg(glyphs[i])));
            QCOMPARE(cut.advancesForGlyphIndexes({inCut}), face.advancesForGlyphIndexes({glyphs[i]}));
            QCOMPARE(qRound(face.advancesForGlyphIndexes({glyphs[i]}, QRawFont::UseDesignMetrics).value(0).x()
                            * subset.Value().unitsPerEm / 200),
                     subset.Value().advances[i]);
        }
    }

    // Renderers that run the face's hinting code (FreeType here, Ghostscript
    // and MuPDF alike) must draw the subset as they draw the whole face: the
    // programs the glyphs call come along with them.
    void hintedSubsetDrawsAsTheFace()
    {
        QFont arial(QStringLiteral("Arial"));
        arial.setPixelSize(13);
        arial.setHintingPreference(QFont::PreferFullHinting);
        const QRawFont face = QRawFont::fromFont(arial);
        QVERIFY(face.isValid());
        const QString text = QStringLiteral("месяц масяц ВКТ Сидорова 0123456789");
        const std::vector<quint32> glyphs = GlyphsOf(face, text);
        const Result<FontSubset> subset = SubsetTrueType(face, glyphs);
        QVERIFY2(subset, subset ? "" : qPrintable(subset.Error().Text()));

        for (int pixels : {9, 13, 17}) {
            arial.setPixelSize(pixels);
            const QRawFont hinted = QRawFont::fromFont(arial);
            QFont unhinted = arial;
            unhinted.setHintingPreference(QFont::PreferNoHinting);
            const QRawFont plain = QRawFont::fromFont(unhinted);
            const QRawFont cut(subset.Value().program, pixels, QFont::PreferFullHinting);
            QVERIFY(hinted.isValid() && cut.isValid());
            int changedByHinting = 0;
            for (size_t i = 1; i < glyphs.size(); ++i) {
                const QImage whole = hinted.alphaMapForGlyph(glyphs[i], QRawFont::PixelAntialiasing);
                const QImage part = cut.alphaMapForGlyph(subset.Value().subsetGlyphs[i], QRawFont::PixelAntialiasing);
                QVERIFY2(part == whole, qPrintable(QStringLiteral("glyph %1 at %2 px").arg(glyphs[i]).arg(pixels)));
                changedByHinting += whole != plain.alphaMapForGlyph(glyphs[i], QRawFont::PixelAntialiasing);
            }
            // Else the comparison above would not have run the hinting code at all.
            QVERIFY(changedByHinting > 0);
        }
    }

    // The face is outside input: whatever memory it asks for, running out is
    // a failure with its message, never an abort that takes the clerk's
    // unsaved typing with it.
    void runningOutOfMemoryIsAFailure()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("under AddressSanitizer an allocation beyond the limit is a report, not bad_alloc");
#endif
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TST_FONTSUBSET_NO_ROOM"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(said.startsWith(QStringLiteral("не хватило памяти, чтобы встроить шрифт"))
                     || said.startsWith(QStringLiteral("шрифт «")),
                 qPrintable(said));
    }

    // Hinting programs of a real face's size come along (above); a face
    // whose programs take megabytes has them left out, and its subset is the
    // size of its glyphs.
    void hintingBeyondAnyRealFaceIsLeftOut_data()
    {
        QTest::addColumn<int>("programBytes"); // each of fpgm, prep and cvt; 0: the face's own
        QTest::addColumn<bool>("hinted");
        QTest::newRow("the face's own") << 0 << true;
        QTest::newRow("just within the bound") << (20 << 10) << true;
        QTest::newRow("8 MB each") << (8 << 20) << false;
    }

    void hintingBeyondAnyRealFaceIsLeftOut()
    {
        QFETCH(int, programBytes);
        QFETCH(bool, hinted);
        QFile file(InstalledLiberation().folder + QStringLiteral("/LiberationSans-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QMap<QByteArray, QByteArray> tables = TablesOf(file.readAll());
        QVERIFY(tables.contains("fpgm") && tables.contains("prep") && tables.contains("cvt "));
        if (programBytes > 0) {
            // Instructions that do nothing but set a vector (SVTCA[y]), values of 0.
            for (const char *tag : {"fpgm", "prep", "cvt "})
                tables[tag] = QByteArray(programBytes, '\0');
        }
        const QByteArray faceFile = FaceOf(tables);
        const QRawFont face(faceFile, 200);
        QVERIFY(face.isValid());
        const std::vector<quint32> glyphs = GlyphsOf(face, QStringLiteral("Сидорова Ёлка"));
        const Result<FontSubset> subset = SubsetTrueType(face, glyphs);
        QVERIFY2(subset, subset ? "" : qPrintable(subset.Error().Text()));
        // Read in place from the face's file, the tables make the same subset.
        const Result<FontSubset> fromFile = SubsetTrueType(face, glyphs, faceFile);
        QVERIFY2(fromFile, fromFile ? "" : qPrintable(fromFile.Error().Text()));
        QCOMPARE(fromFile.Value().program, subset.Value().program);
        QCOMPARE(fromFile.Value().subsetGlyphs, subset.Value().subsetGlyphs);
        const QMap<QByteArray, QByteArray> cut = TablesOf(subset.Value().program);
        QCOMPARE(cut.contains("fpgm"), hinted);
        if (hinted)
            QCOMPARE(cut.value("fpgm"), tables.value("fpgm"));
        else
            QVERIFY2(subset.Value().program.size() < (64 << 10),
                     QByteArray::number(subset.Value().program.size()).constData());
    }

    void aFaceWithoutTrueTypeGlyphsIsRefused()
    {
        std::vector<quint32> glyphs{0};
        QVERIFY(!SubsetTrueType(QRawFont(), glyphs));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_FONTSUBSET_NO_ROOM"))
        return SubsetWithoutRoom(argc, argv);
    QGuiApplication app(argc, argv);
    TestFontSubset test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fontsubset.moc"
