#include "ApplicantRecord.h"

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
        QCOMPARE(r.childCount(), 0);
        QCOMPARE(r.workPlaceCount(), 0);
        // Reset differs from a fresh record only in the clearance.
        QVERIFY(!(ApplicantRecord{} == r));
    }

    void listsKeepOrderAndOutOfRangeIntegers()
    {
        ApplicantRecord r;
        r.maritalStatus = 7;
        r.sex = -1;
        r.children = {{QStringLiteral("первый"), QStringLiteral("1")}, {QStringLiteral("второй"), QStringLiteral("2")}};
        ApplicantRecord copy = r;
        QCOMPARE(copy, r);
        QCOMPARE(copy.maritalStatus, 7);
        QCOMPARE(copy.sex, -1);
        QCOMPARE(copy.childCount(), 2);
        QCOMPARE(copy.children[1].fullName, QStringLiteral("второй"));
        // Replacing a list whole drops every old entry.
        copy.children = {{QStringLiteral("новый"), {}}};
        QCOMPARE(copy.childCount(), 1);
        QVERIFY(!(copy == r));
    }
};

QTEST_APPLESS_MAIN(TestRecord)
#include "tst_record.moc"
