/*
 * Checks the record's starting state, the Windows-1251 conversion in both directions, and the walk
 * through a text by whole characters. The conversion and the walk share one rule: a surrogate pair
 * counts as one character and a lone half as one of its own, so both are tried with broken pairs.
 * Nothing is read from disk.
 */
#include "record/ApplicantRecord.h"
#include "record/CodePoints.h"
#include "record/Cp1251.h"

#include <QTest>

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resetGivesTheStartingState()
    {
        ApplicantRecord r;
        r.surname = QStringLiteral("Иванов");
        // These values differ from the starting ones, so a field that the reset skipped would show
        // in the comparison.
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
        // Windows-1251 assigns no character to byte 0x98. It is read as U+0098 so that it can be
        // written back, which the round trip of 256 bytes depends on.
        QCOMPARE(text[0x98].unicode(), char16_t(0x0098));
        QCOMPARE(FromCp1251("\xC0\xFF\xA8\xB8\xB9\x88"), QStringLiteral("АяЁё№€"));
    }

    void charactersOutsideCp1251AreRecognised()
    {
        QVERIFY(!CanEncodeCp1251(QStringLiteral("Müller")));
        QVERIFY(!CanEncodeCp1251(QStringLiteral("日本")));
        // Byte 0x99 is the trade mark sign, so U+0099 has no byte, unlike U+0098.
        QVERIFY(!CanEncodeCp1251(QChar(0x0099)));
        QVERIFY(CanEncodeCp1251(QStringLiteral("Ёлкин «Ъ» — №5")));
        QCOMPARE(ToCp1251(QStringLiteral("aä")), QByteArray("a?"));
        // One '?' per character, also for those written as two QChars; a
        // surrogate standing alone is one too.
        QCOMPARE(ToCp1251(QStringLiteral("Аркадий😀😀!")),
                 QByteArray("\xC0\xF0\xEA\xE0\xE4\xE8\xE9?"
                            "?!"));
        // The letter between the halves keeps them from forming a pair, so each becomes its own
        // '?'.
        QCOMPARE(ToCp1251(QString(QChar(0xD83D)) + u'a' + QChar(0xDE00)), QByteArray("?a?"));
    }

    // A pair of surrogates is one character; a half without its other half,
    // at either end or before another half of its kind, is one of its own.
    void textIsWalkedByCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<uint>>("values");
        QTest::addColumn<QList<qsizetype>>("starts");
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("empty") << QString() << QList<uint>{} << QList<qsizetype>{};
        const QString lettersAndPair = QString(QChar(0x42F)) + high + low + u'!';
        // The pair fills positions 1 and 2, so '!' starts at 3. Its value is 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        QTest::newRow("letters and a pair")
            << lettersAndPair << QList<uint>{0x42F, 0x1F600, u'!'} << QList<qsizetype>{0, 1, 3};
        QTest::newRow("high at the end") << (QStringLiteral("a") + high) << QList<uint>{u'a', 0xD83D}
                                         << QList<qsizetype>{0, 1};
        QTest::newRow("low first") << (QString(low) + u'a') << QList<uint>{0xDE00, u'a'} << QList<qsizetype>{0, 1};
        // The first half is followed by another of its kind and stands alone; the second pairs
        // with the low one.
        QTest::newRow("two highs, then low")
            << (QString(high) + high + low) << QList<uint>{0xD83D, 0x1F600} << QList<qsizetype>{0, 1};
    }

    void textIsWalkedByCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QList<uint>, values);
        QFETCH(QList<qsizetype>, starts);
        QList<uint> walked;
        QList<qsizetype> at;
        qsizetype units = 0;
        for (const CodePoint c : CodePoints(text)) {
            walked.append(c.value);
            at.append(c.at);
            units += c.units;
            // The raw value of a lone half is kept in `value`, while Ucs4() gives the replacement
            // character for it.
            QCOMPARE(c.Ucs4(), c.IsLoneSurrogate() ? char32_t(0xFFFD) : c.value);
        }
        QCOMPARE(walked, values);
        QCOMPARE(at, starts);
        // The lengths must add up to the text: no QChar is skipped or counted twice.
        QCOMPARE(units, text.size());
    }
};

QTEST_APPLESS_MAIN(TestRecord)
#include "tst_record.moc"
