#include "record/ApplicantRecord.h"
#include "record/Cp1251.h"

#include <QTest>

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resetGivesTheStartingState()
    {
        ApplicantRecord r;
        r.surname = QStringLiteral("Иванов");
        r.maritalStatus = -1;
        r.sex = 7;
        r.children.push_back({QStringLiteral("a"), QStringLiteral("b")});
        r.workPlaces.push_back({});
        ResetRecord(r);

        ApplicantRecord expected;
        expected.clearance = QStringLiteral("Нет");
        QCOMPARE(r, expected);
        QCOMPARE(r.ChildCount(), 0);
        QCOMPARE(r.WorkPlaceCount(), 0);
        // Reset differs from a fresh record only in the clearance.
        QVERIFY(!(ApplicantRecord{} == r));
    }

    void everyCp1251ByteReadsAndWritesBack()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = FromCp1251(all);
        QCOMPARE(text.size(), 256);
        QVERIFY(CanEncodeCp1251(text));
        QCOMPARE(ToCp1251(text), all);
        QCOMPARE(text[0x98].unicode(), char16_t(0x0098));
        QCOMPARE(FromCp1251("\xC0\xFF\xA8\xB8\xB9\x88"), QStringLiteral("АяЁё№€"));
    }

    void charactersOutsideCp1251AreRecognised()
    {
        QVERIFY(!CanEncodeCp1251(QStringLiteral("Müller")));
        QVERIFY(!CanEncodeCp1251(QStringLiteral("日本")));
        QVERIFY(!CanEncodeCp1251(QChar(0x0099)));
        QVERIFY(CanEncodeCp1251(QStringLiteral("Ёлкин «Ъ» — №5")));
        QCOMPARE(ToCp1251(QStringLiteral("aä")), QByteArray("a?"));
        // One '?' per character, also for those written as two QChars; a
        // surrogate standing alone is one too.
        QCOMPARE(ToCp1251(QStringLiteral("Аркадий😀😀!")),
                 QByteArray("\xC0\xF0\xEA\xE0\xE4\xE8\xE9?"
                            "?!"));
        QCOMPARE(ToCp1251(QString(QChar(0xD83D)) + u'a' + QChar(0xDE00)), QByteArray("?a?"));
    }
};

QTEST_APPLESS_MAIN(TestRecord)
#include "tst_record.moc"
