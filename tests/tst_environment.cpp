// The program among what it finds around it: no display, a standard output
// that cannot be written, an environment that is not Russian.
#include "record/RecordFile.h"
#include "tests/FitFixtures.h"
#include "tests/RecordFixtures.h"
#include "tests/TestSupport.h"
#include "window/StartWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <langinfo.h>

namespace {

// The program with no display, no Qt platform and no Wayland session but what
// `extra` ("NAME=value") adds; standard output into `outFile` when given.
Run Blankir(const QStringList &arguments, const QStringList &extra = {}, const QString &outFile = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    for (const QString &entry : extra)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    if (!outFile.isEmpty())
        process.setStandardOutputFile(outFile);
    process.start(QStringLiteral(BLANKIR_EXE), arguments);
    return Finished(process);
}

// An X display number nobody serves here.
const QString kNoServer = QStringLiteral(":87");

} // namespace

class TestEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X87")))
            QSKIP("an X server listens on :87 here");
    }

    // Where Qt's platform plugin would abort with five lines of English, the
    // window says in one Russian line what is missing and what works without it.
    void noDisplayIsOneLineNotAnAbort_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QStringList>("why");
        const QString vkt = QStringLiteral("a.vkt");
        const QString noX = QStringLiteral("переменная DISPLAY не задана");
        const QString deadX = QStringLiteral("X-сервер «:87» недоступен");
        QTest::newRow("nothing named") << QStringList{vkt} << QStringList{} << QStringList{noX};
        QTest::newRow("no server on DISPLAY")
            << QStringList{vkt} << QStringList{QStringLiteral("DISPLAY=") + kNoServer} << QStringList{deadX};
        QTest::newRow("no server on -display")
            << QStringList{QStringLiteral("-display"), kNoServer} << QStringList{} << QStringList{deadX};
        QTest::newRow("-platform xcb") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), vkt}
                                       << QStringList{} << QStringList{noX};
        QTest::newRow("QT_QPA_PLATFORM=xcb")
            << QStringList{} << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << QStringList{noX};
        // Qt tries Wayland first in a Wayland session, then X.
        QTest::newRow("Wayland session, compositor gone")
            << QStringList{vkt}
            << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-87"),
                           QStringLiteral("XDG_RUNTIME_DIR=/nonexistent-blankir")}
            << QStringList{QStringLiteral("Wayland «wayland-87» недоступен"), noX};
        QTest::newRow("Wayland named, nothing there")
            << QStringList{}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"),
                           QStringLiteral("XDG_RUNTIME_DIR=/nonexistent-blankir")}
            << QStringList{QStringLiteral("переменная WAYLAND_DISPLAY не задана")};
    }

    void noDisplayIsOneLineNotAnAbort()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, env);
        QFETCH(QStringList, why);
        const Run run = Blankir(arguments, env);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("blankir: нет дисплея (") + why.join(QStringLiteral("; ")) + u')'),
                 qPrintable(run.err));
        QVERIFY2(run.err.endsWith(QStringLiteral("без дисплея работают --export-pdf, --print и --check.\n")),
                 qPrintable(run.err));
    }

    // The command-line forms draw off screen whatever platform the
    // environment names, and refuse Qt's -platform, which is the window's.
    void commandFormsDrawOffScreenWhateverThePlatform()
    {
        QTemporaryDir dir;
        const QString vkt = dir.filePath(QStringLiteral("a.vkt"));
        QVERIFY(WriteRecordFile(vkt, FullRecord()).Ok());
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));

        const Run exported = Blankir({QStringLiteral("--export-pdf"), pdf, vkt},
                                     {QStringLiteral("DISPLAY=") + kNoServer, QStringLiteral("QT_QPA_PLATFORM=xcb")});
        QCOMPARE(exported.err, QString());
        QCOMPARE(exported.exitCode, 0);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");

        const Run checked = Blankir({QStringLiteral("--check"), vkt}, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
        QCOMPARE(checked.err, QString());
        QCOMPARE(checked.exitCode, 0);

        const Run refused
            = Blankir({QStringLiteral("--check"), QStringLiteral("-platform"), QStringLiteral("xcb"), vkt},
                      {QStringLiteral("DISPLAY=") + kNoServer});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.startsWith(QStringLiteral("blankir: неизвестный параметр «-platform»")),
                 qPrintable(refused.err));
    }

    // As GNU tools do: output that could not be written is a failure, said once.
    void aFailedStandardOutputIsAFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")};
        QTest::newRow("version") << QStringList{QStringLiteral("--version")};
        QTest::newRow("check that loses something") << QStringList{QStringLiteral("--check")};
    }

    void aFailedStandardOutputIsAFailure()
    {
        QFETCH(QStringList, arguments);
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        if (arguments.contains(QStringLiteral("--check"))) {
            const QString vkt = dir.filePath(QStringLiteral("a.vkt"));
            QVERIFY(WriteRecordFile(vkt, LossCases().front().record).Ok());
            arguments << vkt;
            // Written somewhere that takes it, the same check says what is lost (exit 3).
            const Run written = Blankir(arguments);
            QCOMPARE(written.exitCode, 3);
            QVERIFY(!written.out.isEmpty());
        }
        const Run run = Blankir(arguments, {}, QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QStringLiteral("blankir: не удалось записать в стандартный вывод: на диске нет места.\n"));
    }

    // Russian whatever LANG says (main sets LANG=C.UTF-8): the file dialog's
    // sizes and dates as well as its words, while the C library keeps the
    // environment's encoding.
    void russianWhateverTheEnvironmentSays()
    {
        QCOMPARE(QLocale::system().language(), QLocale::Russian);
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));

        QTranslator qtTexts;
        QVERIFY(InstallQtRussian(qtTexts));
        QTemporaryDir dir;
        QFile record(dir.filePath(QStringLiteral("a.vkt")));
        QVERIFY(record.open(QIODevice::WriteOnly));
        QVERIFY(record.write(QByteArray(123456, 'x')) == 123456);
        QVERIFY(record.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(10, 7)), QFileDevice::FileModificationTime));
        record.close();

        QFileDialog dialog(nullptr, QString(), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        const QModelIndex name = model->index(record.fileName());
        QTRY_VERIFY(model->data(name.siblingAtColumn(1)).toString().contains(u','));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер"));
        QCOMPARE(model->data(name.siblingAtColumn(1)).toString(), QLocale(QLocale::Russian).formattedDataSize(123456));
        QCOMPARE(model->data(name.siblingAtColumn(3)).toString(), QStringLiteral("05.03.2024 10:07"));
    }
};

int main(int argc, char *argv[])
{
    // What a clerk's machine without a Russian locale says.
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    qunsetenv("LC_NUMERIC");
    qputenv("LANG", "C.UTF-8");
    const std::unique_ptr<QApplication> app = NewRussianApplication(argc, argv);
    TestEnvironment test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_environment.moc"
