// The export with the faces a user's machine may hold behind "Arial": each
// case runs in a child process of this program with a fontconfig set-up of
// its own, since a process finds its fonts once.
#include "draw/ArialWidths.h"
#include "draw/RecordingDevice.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "pdf/PdfExport.h"
#include "record/Cp1251.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The record of a clerk who typed a soft hyphen into the surname and a
// no-break space into the address, before the hyphens of the phone number.
ApplicantRecord TypedRecord()
{
    ApplicantRecord r = FullRecord();
    r.surname = QStringLiteral("Ива\u00ADнова");
    r.residenceLine2 = QStringLiteral("д.\u00A05, корп. 2, кв. 17, тел. 511-22-33");
    return r;
}

// Child: exports the record named by TST_EXPORT_RECORD to TST_EXPORT_TO, with
// its address space limited to TST_EXPORT_ROOM bytes beyond what it has once
// the fonts are found; prints the failure and exits 1, or exits 0.
int ExportAsChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const ApplicantRecord record
        = qEnvironmentVariable("TST_EXPORT_RECORD") == u"typed" ? TypedRecord() : FullRecord(40, 40);
    bool limited = false;
    const qint64 room = qEnvironmentVariable("TST_EXPORT_ROOM").toLongLong(&limited);
    if (limited) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 2;
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        const rlimit limit{rlim_t(pages * ::sysconf(_SC_PAGESIZE) + room),
                           rlim_t(pages * ::sysconf(_SC_PAGESIZE) + room)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
    }
    // A face file cut short once the faces have been found, as an update of
    // the fonts package would while a job is drawn.
    if (const QString cut = qEnvironmentVariable("TST_EXPORT_CUT_FACE"); !cut.isEmpty()) {
        const Result<> face = CheckSheetFace();
        if (!face) {
            const QByteArray text = face.Error().Text().toUtf8();
            (void)!::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
            return 1;
        }
        if (!QFile::resize(cut, 4096))
            return 2;
    }
    const Result<> exported
        = ExportPdf(record, qEnvironmentVariable("TST_EXPORT_TO"), [] { return SheetTime(1709629200); });
    if (exported)
        return 0;
    const QByteArray text = exported.Error().Text().toUtf8();
    (void)!::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
    return 1;
}

struct ChildRun {
    int exitCode = -1; // -1: killed by a signal (an uncaught bad_alloc aborts) or never ended
    QString message;
};

ChildRun ExportInChild(const QString &fontConfig, const QString &pdf, const QString &record = {},
                       const QStringList &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_EXPORTFACES_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TST_EXPORT_TO"), pdf);
    env.insert(QStringLiteral("TST_EXPORT_RECORD"), record);
    if (!fontConfig.isEmpty())
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
    // "NAME=value" sets a variable, "-NAME" takes it away.
    for (const QString &entry : extra) {
        if (entry.startsWith(u'-'))
            env.remove(entry.mid(1));
        else
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = child.exitCode();
    run.message = QString::fromUtf8(child.readAllStandardOutput());
    return run;
}

// A fontconfig set-up reading only the folder `fonts`. `renamed` lists file
// names whose faces are given the family "Arial"; `alias` makes "Arial" find
// another family.
QString WriteFontConfig(const QTemporaryDir &dir, const QString &fonts, const QStringList &renamed,
                        const QString &alias = {})
{
    QString conf = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                                  "<dir>%1</dir>\n<cachedir>%2</cachedir>\n")
                       .arg(fonts, dir.filePath(QStringLiteral("cache")));
    for (const QString &file : renamed)
        conf += QStringLiteral("<match target=\"scan\"><test name=\"file\"><string>%1/%2</string></test>"
                               "<edit name=\"family\" mode=\"assign\"><string>Arial</string></edit></match>\n")
                    .arg(fonts, file);
    if (!alias.isEmpty())
        conf += QStringLiteral("<alias binding=\"same\"><family>Arial</family><accept><family>%1</family></accept>"
                               "</alias>\n")
                    .arg(alias);
    conf += QStringLiteral("</fontconfig>\n");
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0)
        return {};
    return path;
}

// The face's own revision, the head table's fontRevision (16.16 fixed); 0
// when the file is not a face.
double FaceRevision(const QString &path)
{
    const QByteArray head = QRawFont(path, 12).fontTable("head");
    return head.size() < 8 ? 0 : qFromBigEndian<qint32>(head.constData() + 4) / 65536.0;
}

// Where this release keeps Liberation Sans 2: Debian 12 in liberation2/,
// beside 1.x in liberation/; Debian 13 in liberation/, with liberation2/ gone.
QString Liberation2Folder()
{
    for (const QString &folder : {QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                                  QStringLiteral("/usr/share/fonts/truetype/liberation")})
        if (FaceRevision(folder + QStringLiteral("/LiberationSans-Regular.ttf")) >= 2)
            return folder;
    return {};
}

// Links the named faces of the system's Liberation Sans 2 into `folder`.
bool LinkLiberation(const QString &folder, const QStringList &files)
{
    const QString from = Liberation2Folder();
    if (from.isEmpty()) {
        qWarning("no Liberation Sans 2 in /usr/share/fonts/truetype/liberation2 or …/liberation");
        return false;
    }
    QDir().mkpath(folder);
    for (const QString &file : files)
        if (!QFile::link(from + u'/' + file, folder + u'/' + file))
            return false;
    return true;
}

// Unpacks the .deb into `root`.
bool Unpack(const QString &deb, const QString &root)
{
    QProcess unpack;
    unpack.start(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root});
    return unpack.waitForFinished(60000) && unpack.exitStatus() == QProcess::NormalExit && unpack.exitCode() == 0;
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void Put16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xff));
    out.append(char(value & 0xff));
}

void Put32(QByteArray &out, quint32 value)
{
    Put16(out, int(value >> 16));
    Put16(out, int(value & 0xffff));
}

// A TrueType face named "Arial" built to blow a subsetter up: glyph 0 is a
// composite of `parts` glyphs that all point at the same stretch of glyph
// data, a simple glyph of `points` points. Every other glyph's index runs
// backwards (an empty glyph). Each character the sheets print is one of the
// glyphs of the stretch, with Arial's width, so the face passes the face check.
QByteArray CraftedFace(int parts, int points)
{
    QByteArray composite;
    Put16(composite, -1);
    for (int v : {0, 0, 500, 700})
        Put16(composite, v);
    for (int i = 0; i < parts; ++i) {
        Put16(composite, i + 1 < parts ? 0x0020 : 0); // more components follow; byte offsets of 0
        Put16(composite, 2 * i + 1);
        composite.append(2, '\0');
    }
    QByteArray stretch;
    Put16(stretch, 1);
    for (int v : {0, 0, 500, 700})
        Put16(stretch, v);
    Put16(stretch, points - 1);
    Put16(stretch, 0); // no instructions
    stretch.append(points, '\x01');
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < points; ++i)
            Put16(stretch, i % 2 ? -1 : 1);
    while (composite.size() % 4)
        composite.append('\0');
    const int glyphCount = 2 * parts + 1;
    QByteArray loca;
    Put32(loca, 0);
    for (int g = 1; g <= glyphCount; ++g)
        Put32(loca, quint32(g % 2 ? composite.size() : composite.size() + stretch.size()));
    const QByteArray glyf = composite + stretch;

    QByteArray head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0);
    Put16(head, 1000);
    head.append(16, '\0');
    for (int v : {0, 0, 500, 700, 0, 8, 2, 1, 0})
        Put16(head, v);
    QByteArray hhea;
    Put32(hhea, 0x00010000);
    for (int v : {800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0})
        Put16(hhea, v);
    Put16(hhea, glyphCount); // an advance for every glyph
    QByteArray maxp;
    Put32(maxp, 0x00010000);
    for (int v : {glyphCount, points, 1, points, 1, 2, 0, 0, 0, 0, 0, 0, parts, 1})
        Put16(maxp, v);
    // The character k of kArialAdvances is glyph 2k + 1, a copy of the stretch.
    constexpr int characters = int(std::size(kArialAdvances));
    QByteArray hmtx;
    for (int g = 0; g < glyphCount; ++g) {
        const int k = g % 2 ? g / 2 : characters;
        Put16(hmtx, k < characters ? int(std::lround(kArialAdvances[k].regular * 1000.0 / kArialUnitsPerEm)) : 600);
        Put16(hmtx, 0);
    }
    // A segment of format 4 for each character, and the closing one. The
    // others of U+0020 to U+04FF follow the sheets' ones, so that fontconfig
    // finds the face fit for the languages it asks for.
    QList<int> mapped;
    for (const ArialAdvance &advance : kArialAdvances)
        mapped << advance.character;
    for (int c = 0x20; c < 0x500; ++c)
        if (!mapped.contains(c))
            mapped << c;
    std::sort(mapped.begin() + characters, mapped.end());
    QByteArray ends, starts, deltas, offsets;
    QList<std::pair<int, int>> segments; // character, glyph
    for (qsizetype k = 0; k < mapped.size(); ++k)
        segments.emplace_back(mapped[k], int(2 * k + 1));
    std::sort(segments.begin(), segments.end());
    segments.emplace_back(0xFFFF, 0);
    for (const auto &[c, glyph] : segments) {
        Put16(ends, c);
        Put16(starts, c);
        Put16(deltas, (glyph - c) & 0xFFFF);
        Put16(offsets, 0);
    }
    const int count = int(segments.size());
    QByteArray cmap;
    for (int v : {0, 1, 3, 1})
        Put16(cmap, v);
    Put32(cmap, 12);
    int power = 1;
    while (power * 2 <= count)
        power *= 2;
    for (int v : {4, 16 + 8 * count, 0, 2 * count, 2 * power, int(std::log2(power)), 2 * (count - power)})
        Put16(cmap, v);
    cmap += ends;
    Put16(cmap, 0);
    cmap += starts + deltas + offsets;
    QByteArray name;
    const QList<std::pair<int, QString>> names{{1, QStringLiteral("Arial")},
                                               {2, QStringLiteral("Regular")},
                                               {4, QStringLiteral("Arial")},
                                               {6, QStringLiteral("Arial-Crafted")}};
    Put16(name, 0);
    Put16(name, int(names.size()));
    Put16(name, 6 + 12 * int(names.size()));
    QByteArray strings;
    for (const auto &[id, text] : names) {
        for (int v : {3, 1, 0x409, id, int(text.size() * 2), int(strings.size())})
            Put16(name, v);
        for (QChar c : text)
            Put16(strings, c.unicode());
    }
    name += strings;
    QByteArray post;
    Put32(post, 0x00030000);
    Put32(post, 0);
    Put16(post, -100);
    Put16(post, 50);
    post.append(20, '\0');

    const QList<std::pair<const char *, QByteArray>> tables{
        {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post},
    };
    QByteArray file;
    Put32(file, 0x00010000);
    for (int v : {int(tables.size()), 128, 3, int(tables.size()) * 16 - 128})
        Put16(file, v);
    quint32 offset = quint32(12 + 16 * tables.size());
    QByteArray data;
    for (const auto &[tag, table] : tables) {
        file.append(tag, 4);
        Put32(file, 0); // checksums are not checked by the readers
        Put32(file, offset + quint32(data.size()));
        Put32(file, quint32(table.size()));
        data += table;
        while (data.size() % 4)
            data.append('\0');
    }
    return file + data;
}

// Where the table `tag` lies in the face file: its offset and length; {0, 0}
// when the face has none.
std::pair<qsizetype, qsizetype> TableIn(const QByteArray &face, const char *tag)
{
    const auto *bytes = reinterpret_cast<const uchar *>(face.constData());
    const int tables = face.size() < 12 ? 0 : qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= face.size(); ++i) {
        const uchar *entry = bytes + 12 + 16 * i;
        if (QByteArrayView(entry, 4) == QByteArrayView(tag, 4))
            return {qFromBigEndian<quint32>(entry + 8), qFromBigEndian<quint32>(entry + 12)};
    }
    return {0, 0};
}

// Where the glyph's data starts in the glyf table; -1 past the loca table.
qsizetype GlyphDataAt(const QByteArray &face, quint32 glyph)
{
    const auto [loca, size] = TableIn(face, "loca");
    // The head table says whether loca holds halved offsets of 16 bits or offsets of 32.
    const bool halved = qFromBigEndian<qint16>(face.constData() + TableIn(face, "head").first + 50) == 0;
    if (qsizetype(glyph + 1) * (halved ? 2 : 4) > size)
        return -1;
    return halved ? 2 * qsizetype(qFromBigEndian<quint16>(face.constData() + loca + 2 * glyph))
                  : qsizetype(qFromBigEndian<quint32>(face.constData() + loca + 4 * glyph));
}

// The face with the advances of `letters` set to `widths` (in its own units).
QByteArray WithAdvances(QByteArray face, const QString &letters, const QList<int> &widths)
{
    const QRawFont raw(face, 12);
    const auto [hhea, hheaSize] = TableIn(face, "hhea");
    const auto [hmtx, hmtxSize] = TableIn(face, "hmtx");
    const int metrics = qFromBigEndian<quint16>(face.constData() + hhea + 34);
    const QList<quint32> glyphs = raw.glyphIndexesForString(letters);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (int(glyphs[i]) >= metrics || hmtxSize < 4 * metrics)
            return {};
        qToBigEndian<quint16>(quint16(widths[i]), face.data() + hmtx + 4 * glyphs[i]);
    }
    return face;
}

// A font collection (.ttc) of the faces, in their order.
QByteArray Collection(const QList<QByteArray> &faces)
{
    QByteArray out("ttcf");
    Put32(out, 0x00010000);
    Put32(out, quint32(faces.size()));
    quint32 at = quint32(12 + 4 * faces.size());
    for (const QByteArray &face : faces) {
        Put32(out, at);
        at += quint32((face.size() + 3) / 4 * 4);
    }
    for (QByteArray face : faces) {
        // The table offsets of a collection count from its start.
        const quint32 base = quint32(out.size());
        const int tables = qFromBigEndian<quint16>(face.constData() + 4);
        for (int i = 0; i < tables; ++i) {
            char *offset = face.data() + 12 + 16 * i + 8;
            qToBigEndian<quint32>(qFromBigEndian<quint32>(offset) + base, offset);
        }
        out += face;
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

} // namespace

class TestExportFaces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A face the writer cannot embed fails the export after every page has
    // been drawn and partly written: the file it was to replace stays byte for
    // byte, a new name gets no file, and the export's memory stays that of a
    // face, whatever its glyphs point at.
    void anUnembeddableFaceLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(LinkLiberation(fonts, {QStringLiteral("LiberationSans-Bold.ttf")}));
        const QByteArray face = CraftedFace(8000, 10000);
        QVERIFY(WriteBytes(fonts + QStringLiteral("/crafted.ttf"), face));
        const QString conf = WriteFontConfig(dir, fonts, {QStringLiteral("LiberationSans-Bold.ttf")});
        QVERIFY(!conf.isEmpty());

        const QString old = dir.filePath(QStringLiteral("old.pdf"));
        const QByteArray oldBytes = "%PDF-1.4 the clerk's earlier export\n";
        QVERIFY(WriteBytes(old, oldBytes));
        const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
        // Each copy of the stretch is 50 KB: the thousands a subsetter would
        // make do not fit in the room the export is given.
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory needs an address space without limit.
        const QStringList room;
#else
        const QStringList room{QStringLiteral("TST_EXPORT_ROOM=%1").arg(256 << 20)};
#endif
        for (const QString &pdf : {old, fresh}) {
            const ChildRun run = ExportInChild(conf, pdf, {}, room);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.message.contains(QStringLiteral("шрифт «Arial» нельзя встроить в PDF")),
                     qPrintable(run.message));
            QVERIFY2(run.message.contains(QStringLiteral("больше самого шрифта")), qPrintable(run.message));
        }
        QCOMPARE(ReadBytes(old), oldBytes);
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("fonts.conf")} << QStringLiteral("old.pdf"));
    }

    // The texts are laid out for Arial's widths and the bold ones (the
    // titles, the agency names) for Arial Bold's: each face is checked by its
    // letters' widths, whatever it is called, and the message says what is
    // wrong with each. No face at all is a message too, not a crash.
    void eachFaceMustHaveArialsWidths_data()
    {
        QTest::addColumn<QStringList>("liberation"); // the system's faces linked in
        QTest::addColumn<QStringList>("dejavu");     // DejaVu faces linked in; with any, every face is "Arial"
        QTest::addColumn<QStringList>("said");       // parts of the message; empty: accepted
        QTest::addColumn<QStringList>("unsaid");
        const QString regular = QStringLiteral("LiberationSans-Regular.ttf");
        const QString bold = QStringLiteral("LiberationSans-Bold.ttf");
        const QString dejaVu = QStringLiteral("DejaVuSans.ttf");
        const QString dejaVuBold = QStringLiteral("DejaVuSans-Bold.ttf");
        const QString otherWidths = QStringLiteral("назван как Arial, но ширина букв у него другая");
        QTest::newRow("regular and bold")
            << QStringList{regular, bold} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("regular only") << QStringList{regular} << QStringList{}
                                      << QStringList{QStringLiteral("нет полужирного шрифта Arial"),
                                                     QStringLiteral("нашёлся только обычный «Liberation Sans")}
                                      << QStringList{QStringLiteral("нет шрифта Arial")};
        // Every text would print bold.
        QTest::newRow("bold only") << QStringList{bold} << QStringList{}
                                   << QStringList{QStringLiteral("нет шрифта Arial"),
                                                  QStringLiteral("нашёлся только полужирный «Liberation Sans Bold»")}
                                   << QStringList{QStringLiteral("нет полужирного")};
        QTest::newRow("a bold of other widths")
            << QStringList{regular} << QStringList{dejaVuBold}
            << QStringList{QStringLiteral("полужирный шрифт «Arial Bold» из файла"), otherWidths}
            << QStringList{QStringLiteral("обычный шрифт")};
        // 913 of 998 words would move, and «4. Место рождения:» be cut off.
        QTest::newRow("a regular of other widths, named Arial")
            << QStringList{bold} << QStringList{dejaVu}
            << QStringList{QStringLiteral("обычный шрифт «Arial Book» из файла"), otherWidths,
                           QStringLiteral("пробел в нём шириной 318 тысячных кегля, а в Arial 278")}
            << QStringList{QStringLiteral("полужирный")};
        QTest::newRow("both of other widths, named Arial")
            << QStringList{} << QStringList{dejaVu, dejaVuBold}
            << QStringList{QStringLiteral("обычный шрифт «Arial Book»"),
                           QStringLiteral("полужирный шрифт «Arial Bold»")}
            << QStringList{QStringLiteral("вместо него нашёлся")};
        QTest::newRow("no font at all") << QStringList{} << QStringList{}
                                        << QStringList{QStringLiteral("не найден ни один шрифт")} << QStringList{};
    }

    void eachFaceMustHaveArialsWidths()
    {
        QFETCH(QStringList, liberation);
        QFETCH(QStringList, dejavu);
        QFETCH(QStringList, said);
        QFETCH(QStringList, unsaid);
        QTemporaryDir dir;
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(LinkLiberation(fonts, liberation));
        for (const QString &file : dejavu)
            QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + file, fonts + u'/' + file));
        const QString conf = WriteFontConfig(dir, fonts, dejavu.isEmpty() ? dejavu : dejavu + liberation,
                                             QStringLiteral("Liberation Sans"));
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        const ChildRun run = ExportInChild(conf, pdf);
        if (said.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.message));
            QVERIFY(!ReadPdf(pdf).isEmpty());
            return;
        }
        QCOMPARE(run.exitCode, 1);
        for (const QString &part : said)
            QVERIFY2(run.message.contains(part), qPrintable(run.message));
        // The package that holds Liberation Sans 2 on this release, last.
        QVERIFY2(run.message.endsWith(u' ' + InstalledLiberation().package), qPrintable(run.message));
        for (const QString &part : unsaid)
            QVERIFY2(!run.message.contains(part), qPrintable(run.message));
        QVERIFY(!QFile::exists(pdf));
    }

    // The face must draw what the sheets measure: every character they can
    // put on paper at Arial's width, with an outline, upright. A face that
    // fails is refused by its file and its first failing character; a
    // collection is read at the face fontconfig picks in it.
    void theFaceDrawsWhatItMeasures_data()
    {
        QTest::addColumn<QString>("faces");    // how the folder of fonts is made
        QTest::addColumn<QStringList>("said"); // parts of the message; empty: accepted
        const QString regularFile = QStringLiteral("LiberationSans-Regular.ttf");
        QTest::newRow("glyph data zeroed")
            << QStringLiteral("zeroed")
            << QStringList{QStringLiteral("обычный шрифт «Liberation Sans Regular» из файла"), regularFile,
                           QStringLiteral("повреждён или обрезан: знак «!» в нём без очертаний")};
        QTest::newRow("italic faces only")
            << QStringLiteral("italic")
            << QStringList{QStringLiteral("обычный шрифт «Liberation Sans Italic» из файла"),
                           QStringLiteral("LiberationSans-Italic.ttf»"),
                           QStringLiteral("наклонный (курсив, наклон -12°)"),
                           QStringLiteral("полужирный шрифт «Liberation Sans Bold Italic» из файла")};
        // b, i, m, r and t were all the check once measured.
        QTest::newRow("DejaVu with five of Arial's widths, named Arial")
            << QStringLiteral("dejavu")
            << QStringList{QStringLiteral("обычный шрифт «Arial Book» из файла"), QStringLiteral("DejaVuSans.ttf»"),
                           QStringLiteral("ширина букв у него другая: пробел в нём шириной 318 тысячных кегля, а в "
                                          "Arial 278")};
        QTest::newRow("a collection of the regular and the bold face") << QStringLiteral("collection") << QStringList{};
        // The glyph data from the Cyrillic capitals' on, gone; fontconfig
        // still knows the face from its cache. The message names a character
        // that would print blank.
        QTest::newRow("cut short in its glyphs after fontconfig cached it")
            << QStringLiteral("cut")
            << QStringList{QStringLiteral("обычный шрифт «Liberation Sans Regular» из файла"), regularFile,
                           QStringLiteral("повреждён или обрезан: ")};
        // Every glyph whole, the names and the tables after them gone: the
        // PDF writer would embed what is left.
        QTest::newRow("cut short in its names after fontconfig cached it")
            << QStringLiteral("cut names")
            << QStringList{QStringLiteral("файл обычного шрифта «"), regularFile,
                           QStringLiteral("не годится: он обрезан: его таблицы доходят до байта")};
    }

    void theFaceDrawsWhatItMeasures()
    {
        QFETCH(QString, faces);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        const QString from = InstalledLiberation().folder + u'/';
        const QString regular = QStringLiteral("LiberationSans-Regular.ttf"),
                      bold = QStringLiteral("LiberationSans-Bold.ttf");
        QStringList renamed;
        if (faces == u"zeroed") {
            QByteArray face = ReadBytes(from + regular);
            const auto [glyf, size] = TableIn(face, "glyf");
            QVERIFY(size > 0);
            face.replace(glyf, size, QByteArray(size, '\0'));
            QVERIFY(WriteBytes(fonts + u'/' + regular, face));
            QVERIFY(LinkLiberation(fonts, {bold}));
        } else if (faces == u"italic") {
            QVERIFY(LinkLiberation(
                fonts, {QStringLiteral("LiberationSans-Italic.ttf"), QStringLiteral("LiberationSans-BoldItalic.ttf")}));
        } else if (faces == u"dejavu") {
            // Arial's b, i, m, r and t, in DejaVu's 2048 units to the em.
            const QByteArray face
                = WithAdvances(ReadBytes(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
                               QStringLiteral("bimrt"), {1139, 455, 1706, 682, 569});
            QVERIFY(!face.isEmpty());
            QVERIFY(WriteBytes(fonts + QStringLiteral("/DejaVuSans.ttf"), face));
            QVERIFY(LinkLiberation(fonts, {bold}));
            renamed = QStringList{QStringLiteral("DejaVuSans.ttf"), bold};
        } else if (faces == u"collection") {
            QVERIFY(WriteBytes(fonts + QStringLiteral("/LiberationSans.ttc"),
                               Collection({ReadBytes(from + regular), ReadBytes(from + bold)})));
        } else {
            QVERIFY(QFile::copy(from + regular, fonts + u'/' + regular));
            QVERIFY(LinkLiberation(fonts, {bold}));
        }
        const QString conf = WriteFontConfig(dir, fonts, renamed, QStringLiteral("Liberation Sans"));
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        // Under SOURCE_DATE_EPOCH (a package build sets it) fontconfig dates
        // its cache by that time, finds the folder newer and scans it anew:
        // the cut face would never be taken from the cache.
        const QStringList cached{QStringLiteral("-SOURCE_DATE_EPOCH")};
        QByteArray whole;
        if (faces.startsWith(u"cut")) {
            // A first export has fontconfig cache the folder; the face is then
            // cut short in place, which leaves the folder's time as it was.
            const ChildRun first = ExportInChild(conf, pdf, {}, cached);
            QVERIFY2(first.exitCode == 0, qPrintable(first.message));
            QVERIFY(QFile::remove(pdf));
            const QByteArray face = ReadBytes(fonts + u'/' + regular);
            const QRawFont raw(face, 12);
            if (faces == u"cut") {
                const quint32 capital = raw.glyphIndexesForString(QStringLiteral("Ђ")).value(0);
                const qsizetype start = GlyphDataAt(face, capital);
                QVERIFY(capital > 0 && start > 0);
                QVERIFY(QFile::resize(fonts + u'/' + regular, TableIn(face, "glyf").first + start));
                whole = face;
            } else {
                const auto [glyf, glyfSize] = TableIn(face, "glyf");
                const qsizetype names = TableIn(face, "name").first;
                QVERIFY(names > glyf + glyfSize);
                QVERIFY(QFile::resize(fonts + u'/' + regular, names + 10));
            }
        }
        const ChildRun run = ExportInChild(conf, pdf, {}, cached);
        if (said.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.message));
            QVERIFY(!ReadPdf(pdf).isEmpty());
            // Both faces embedded: the bold one was not the collection's first.
            QCOMPARE(ReadBytes(pdf).count("/FontFile2"), 2);
            return;
        }
        QCOMPARE(run.exitCode, 1);
        for (const QString &part : said)
            QVERIFY2(run.message.contains(part), qPrintable(run.message));
        QVERIFY(!QFile::exists(pdf));
        if (!whole.isEmpty()) {
            const QRegularExpressionMatch named
                = QRegularExpression(QStringLiteral("обрезан: \\S+ «(.)» в нём без очертаний")).match(run.message);
            QVERIFY2(named.hasMatch(), qPrintable(run.message));
            // As Qt draws it, the character is whole in the whole face and blank in the cut one.
            const QRawFont before(whole, 12), after(ReadBytes(fonts + u'/' + regular), 12);
            const quint32 glyph = before.glyphIndexesForString(named.captured(1)).value(0);
            QVERIFY(glyph > 0 && after.isValid());
            QVERIFY(!before.pathForGlyph(glyph).isEmpty());
            QVERIFY(after.pathForGlyph(glyph).isEmpty());
        }
    }

    // The face check covers every character the sheets draw: the forms' own
    // texts, a record's, and every printable character of Windows-1251.
    void theCheckCoversEveryCharacterOnPaper()
    {
        QSet<char16_t> checked;
        for (const ArialAdvance &advance : kArialAdvances)
            checked.insert(advance.character);
        QVERIFY(checked.contains(SheetFonts::kStandIn));
        for (int byte = 0x20; byte < 0x100; ++byte) {
            const char one = char(byte);
            const QChar c = FromCp1251(QByteArrayView(&one, 1)).front();
            if (c.category() != QChar::Other_Control)
                QVERIFY2(checked.contains(c.unicode()), qPrintable(QString::number(byte, 16)));
        }
        for (const ApplicantRecord &record : {ApplicantRecord{}, FullRecord(), TypedRecord()})
            for (const PrintJobKind job : kJobs) {
                RecordingDevice dc(4960, 7016);
                QVERIFY(DrawJob(dc, job, record, [] { return SheetTime(1709629200); }));
                QVERIFY(!dc.Texts().empty());
                for (const RecordingDevice::Text &text : dc.Texts())
                    for (const QChar c : text.text)
                        QVERIFY2(checked.contains(c.unicode()), qPrintable(text.text));
            }
    }

    // The faces are read once into memory: a face file cut short while the
    // sheets are drawn (a fonts package updated meanwhile) changes nothing.
    void aFaceFileCutShortMidwayChangesNothing()
    {
        QTemporaryDir dir;
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        for (const char *name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
            QVERIFY(QFile::copy(InstalledLiberation().folder + u'/' + QLatin1String(name),
                                fonts + u'/' + QLatin1String(name)));
        const QString conf = WriteFontConfig(dir, fonts, {}, QStringLiteral("Liberation Sans"));
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        const ChildRun run = ExportInChild(
            conf, pdf, {},
            {QStringLiteral("TST_EXPORT_CUT_FACE=") + fonts + QStringLiteral("/LiberationSans-Regular.ttf")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.message));
        QCOMPARE(QFileInfo(fonts + QStringLiteral("/LiberationSans-Regular.ttf")).size(), 4096);
        QVERIFY(!ReadPdf(pdf).isEmpty());
    }

    // The package that holds Liberation Sans 2 is named by the release.
    void theFontMessageNamesTheRightPackage_data()
    {
        QTest::addColumn<QString>("osRelease");
        QTest::addColumn<QString>("package");
        const QString bookworm = QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                                                "GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
        const QString trixie = QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\nVERSION_ID=\"13\"\n"
                                              "VERSION_CODENAME=trixie\nID=debian\n");
        const QString sid = QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux trixie/sid\"\nID=debian\n");
        const QString two = QStringLiteral("fonts-liberation2"), one = QStringLiteral("fonts-liberation");
        QTest::newRow("Debian 12") << bookworm << two;
        QTest::newRow("Debian 13") << trixie << one;
        QTest::newRow("Debian testing") << sid << one;
        QTest::newRow("another system") << QStringLiteral("ID=fedora\nVERSION_ID=40\n") << two;
        QTest::newRow("no release file") << QString() << two;
    }

    void theFontMessageNamesTheRightPackage()
    {
        QFETCH(QString, osRelease);
        QFETCH(QString, package);
        QCOMPARE(LiberationPackageFor(osRelease), package);
    }

    void thisSystemsPackageIsTheOneWithTheFonts()
    {
        const QString named = LiberationPackage();
        QCOMPARE(named, InstalledLiberation().package);
    }

    // Two runs of the program with one record, one date and the same fonts
    // write the same bytes; the font order, the subset names and the
    // document's identity come from what is drawn, the date from
    // SOURCE_DATE_EPOCH.
    void theSameRecordGivesTheSameBytes()
    {
        QTemporaryDir dir;
        const QStringList epoch{QStringLiteral("SOURCE_DATE_EPOCH=1709629200")};
        QList<QByteArray> files;
        for (const QString &record : {QString(), QString(), QStringLiteral("typed")}) {
            const QString pdf = dir.filePath(QStringLiteral("forms-%1.pdf").arg(files.size()));
            const ChildRun run = ExportInChild({}, pdf, record, epoch);
            QVERIFY2(run.exitCode == 0, qPrintable(run.message));
            QVERIFY(!ReadPdf(pdf).isEmpty()); // checked by qpdf as well
            files << ReadBytes(pdf);
        }
        QCOMPARE(files[0], files[1]);
        QVERIFY(files[0].contains("/CreationDate (D:20240305090000Z)"));
        QVERIFY(QRegularExpression(QStringLiteral("/ID \\[<[0-9A-F]{32}> <[0-9A-F]{32}>\\]"))
                    .match(QString::fromLatin1(files[0]))
                    .hasMatch());

        // A subset's name tells its glyphs: another record, another glyph set, other names.
        const auto subsetNames = [](const QByteArray &pdf) {
            QStringList names;
            const QRegularExpression name(QStringLiteral("/FontName /([A-Z]{6})\\+"));
            for (auto it = name.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
                names << it.next().captured(1);
            return names;
        };
        const QStringList full = subsetNames(files[0]), typed = subsetNames(files[2]);
        QCOMPARE(full.size(), 2);
        QCOMPARE(typed.size(), 2);
        QVERIFY(full[0] != full[1]);
        QVERIFY(full[0] != typed[0]);

        // The capitals' height from the face (Liberation Sans: 1409 of 2048 units), not its ascender.
        const QRegularExpression capHeight(
            QStringLiteral("/Ascent ([0-9.]+)\\n/Descent -?[0-9.]+\\n/CapHeight ([0-9.]+)"));
        const QRegularExpressionMatch metrics = capHeight.match(QString::fromLatin1(files[0]));
        QVERIFY(metrics.hasMatch());
        QCOMPARE(qRound(metrics.captured(2).toDouble()), 688);
        QVERIFY(metrics.captured(1).toDouble() > 880);
    }

    // Faces that draw the soft hyphen with the hyphen's glyph and the
    // no-break space with the space's: the text copied out is still what was
    // typed. Each is unpacked for the test from its package, not installed.
    // Liberation Sans 1.x is Debian 12's fonts-liberation; Debian 13 has only
    // 2.x under that name, so there the .deb comes from BLANKIR_LIBERATION1_DEB
    // (scripts/package-clean-root hands Debian 12's over) or the row is skipped.
    void textCopiesOutAsTyped_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("folder");  // inside the package
        QTest::addColumn<QString>("regular"); // the regular face's file
        QTest::addColumn<QString>("family");
        QTest::addColumn<QByteArray>("embedded"); // the embedded face's name, after its subset tag
        QTest::addColumn<double>("below");        // the face's revision must be below this; 0: any
        QTest::newRow("Arimo") << QStringLiteral("fonts-croscore")
                               << QStringLiteral("usr/share/fonts/truetype/croscore")
                               << QStringLiteral("Arimo-Regular.ttf") << QStringLiteral("Arimo") << QByteArray("+Arimo")
                               << 0.0;
        QTest::newRow("Liberation Sans 1.x")
            << QStringLiteral("fonts-liberation") << QStringLiteral("usr/share/fonts/truetype/liberation")
            << QStringLiteral("LiberationSans-Regular.ttf") << QStringLiteral("Liberation Sans")
            << QByteArray("+LiberationSans") << 2.0;
    }

    void textCopiesOutAsTyped()
    {
        QFETCH(QString, package);
        QFETCH(QString, folder);
        QFETCH(QString, regular);
        QFETCH(QString, family);
        QFETCH(QByteArray, embedded);
        QFETCH(double, below);
        QTemporaryDir dir;
        const auto fits = [&](const QString &fonts) {
            const double revision = FaceRevision(fonts + u'/' + regular);
            return revision > 0 && (below == 0 || revision < below);
        };
        QString fonts = u'/' + folder;
        const QString given = below > 0 ? qEnvironmentVariable("BLANKIR_LIBERATION1_DEB") : QString();
        if (!given.isEmpty()) {
            fonts = dir.filePath(QStringLiteral("given/") + folder);
            QVERIFY2(Unpack(given, dir.filePath(QStringLiteral("given"))), qPrintable(given));
            QVERIFY2(fits(fonts),
                     qPrintable(given + QStringLiteral(" holds no ") + QString::fromLatin1(QTest::currentDataTag())));
        } else if (!fits(fonts)) {
            QProcess apt;
            apt.setWorkingDirectory(dir.path());
            apt.start(QStringLiteral("apt-get"), {QStringLiteral("download"), package});
            if (!apt.waitForFinished(120000) || apt.exitCode() != 0)
                QSKIP(
                    qPrintable(package + QStringLiteral(" could not be downloaded (no network or no package lists)")));
            const QStringList debs = QDir(dir.path()).entryList({package + QStringLiteral("_*.deb")});
            QCOMPARE(debs.size(), 1);
            QVERIFY(Unpack(dir.filePath(debs.front()), dir.filePath(QStringLiteral("root"))));
            fonts = dir.filePath(QStringLiteral("root/") + folder);
            if (!fits(fonts))
                QSKIP(qPrintable(debs.front() + QStringLiteral(" is not ")
                                 + QString::fromLatin1(QTest::currentDataTag())
                                 + QStringLiteral(" (this release packages no other; set BLANKIR_LIBERATION1_DEB to "
                                                  "Debian 12's fonts-liberation .deb)")));
        }
        const QString conf = WriteFontConfig(dir, fonts, {}, family);
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        const ChildRun run = ExportInChild(conf, pdf, QStringLiteral("typed"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.message));
        QVERIFY(ReadBytes(pdf).contains(embedded));
        QVERIFY(!ReadPdf(pdf).isEmpty());
        const QString text = QString::fromUtf8(
            RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("тел. 511-22-33")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Ива\u00ADнова")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Иванова")));
        // pdftotext gives a no-break space as a space; the PDF's own text maps
        // (uncompressed by qpdf) show that the space's glyph is shown under
        // two codes, one for each character.
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
                   {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, QStringLiteral("-")});
        QVERIFY(qpdf.waitForFinished(30000) && qpdf.exitCode() == 0);
        const QByteArray plain = qpdf.readAllStandardOutput();
        const QRegularExpression code(QStringLiteral("<([0-9A-F]{4})> <(0020|00A0|002D|00AD)>\\n"));
        QSet<QString> shown;
        for (auto it = code.globalMatch(QString::fromLatin1(plain)); it.hasNext();)
            shown << it.next().captured(2);
        QCOMPARE(shown,
                 (QSet<QString>{QStringLiteral("0020"), QStringLiteral("00A0"), QStringLiteral("002D"),
                                QStringLiteral("00AD")}));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_EXPORTFACES_CHILD"))
        return ExportAsChild(argc, argv);
    QGuiApplication app(argc, argv);
    TestExportFaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportfaces.moc"
