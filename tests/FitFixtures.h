#pragma once

// Records built to lose one thing each on paper, and what the check says of it.
#include "tests/RecordFixtures.h"

#include <QString>
#include <vector>

struct LossCase {
    const char *name;
    ApplicantRecord record;
    // The finding expected among the check's lines: it starts with the sheet
    // and where the text comes from, and ends with what happens to it.
    QString sheet;
    QString where;
    QString what;
    // The sheets where findings may appear at all.
    std::vector<QString> sheets;
};

inline const QString kOffSheet = QStringLiteral("не помещается на лист");
inline const QString kCutAtEdge = QStringLiteral("обрезается краем листа");
inline const QString kCovered = QStringLiteral("закрыт другим текстом");
inline const QString kCrossed = QStringLiteral("перечёркнут линией бланка");

inline std::vector<LossCase> LossCases()
{
    std::vector<LossCase> cases;
    const QString departure = QStringLiteral("Сведения на отъезжающего");
    const QString sheet1 = QStringLiteral("Заявление, лист 1");
    const QString sheet2 = QStringLiteral("Заявление, лист 2");
    const QString request = QStringLiteral("Требование");

    // Fifteen one-line children: the table has room for fourteen lines.
    ApplicantRecord children = FullRecord(0, 1);
    for (int i = 0; i < 15; ++i)
        children.children.push_back({QStringLiteral("Сын %1").arg(i + 1), {}});
    cases.push_back({"child 15 below sheet 1",
                     children,
                     sheet1,
                     QStringLiteral("ребёнок 15, фамилия, имя, отчество"),
                     kOffSheet,
                     {sheet1}});

    // Twenty rows fit above the certification, the 21st lies under it.
    ApplicantRecord places = FullRecord(1, 0);
    for (int i = 0; i < 21; ++i)
        places.workPlaces.push_back({QStringLiteral("01.%1").arg(1990 + i), QStringLiteral("12.%1").arg(1990 + i),
                                     QStringLiteral("Инженер"), QStringLiteral("Москва")});
    cases.push_back({"work place 21 under the certification",
                     places,
                     sheet2,
                     QStringLiteral("место работы 21"),
                     kCovered,
                     {sheet2}});

    // Far more than the page holds: the last ones lie below it.
    ApplicantRecord manyPlaces = places;
    for (int i = 21; i < 50; ++i)
        manyPlaces.workPlaces.push_back({QStringLiteral("01.%1").arg(1990 + i), QStringLiteral("12.%1").arg(1990 + i),
                                         QStringLiteral("Инженер %1").arg(i + 1), QStringLiteral("Тула")});
    cases.push_back(
        {"work place 50 below sheet 2", manyPlaces, sheet2, QStringLiteral("место работы 50"), kOffSheet, {sheet2}});

    // Eight children with long birth texts: the family text runs into the work line.
    ApplicantRecord family = FullRecord(0, 1);
    for (int i = 0; i < 8; ++i)
        family.children.push_back({QStringLiteral("Иванов Пётр Иванович"),
                                   QStringLiteral("0%1.03.2001 г. Москва, роддом № %2").arg(i + 1).arg(i + 10)});
    cases.push_back(
        {"family text under the work text", family, departure, QStringLiteral("ребёнок"), kCovered, {departure}});

    ApplicantRecord longName = FullRecord(1, 1);
    longName.children[0].fullName = QStringLiteral("Константинопольская-Воскресенская Александра Христофоровна");
    cases.push_back({"long child name under the birth text",
                     longName,
                     sheet1,
                     QStringLiteral("ребёнок 1, фамилия, имя, отчество"),
                     kCovered,
                     {sheet1}});

    ApplicantRecord issued = FullRecord(1, 1);
    issued.fpIssuedOn = QStringLiteral("01.02.2010 отделом УФМС России по Московской области в г. Королёв");
    cases.push_back({"long issue date under the issuer",
                     issued,
                     sheet2,
                     QStringLiteral("дата выдачи заграничного паспорта"),
                     kCovered,
                     {sheet2}});

    ApplicantRecord work = FullRecord(1, 1);
    work.formerSurname1.clear();
    work.formerSurname2.clear();
    work.workPlaces[0].positionAndPlace
        = QStringLiteral("Ведущий инженер-конструктор первой категории отдела проектирования систем управления "
                         "ОАО «Ракетно-космическая корпорация Энергия» им. С. П. Королёва");
    cases.push_back({"third work line crossed on the request",
                     work,
                     request,
                     QStringLiteral("место работы 1, должность и место работы"),
                     kCrossed,
                     {request}});

    ApplicantRecord address = FullRecord(1, 1);
    address.formerSurname1.clear();
    address.formerSurname2.clear();
    address.residenceLine1 = QStringLiteral("141070, Московская область, г. Королёв, проспект Космонавтов, "
                                            "строение 1");
    cases.push_back({"address cut at the request's edge",
                     address,
                     request,
                     QStringLiteral("место прописки (индекс, город, улица)"),
                     kCutAtEdge,
                     {request, sheet1}});
    return cases;
}
