/*
 * Builds the filled-in applicant record that tests start from: fixed texts for the person and
 * papers, then as many numbered children and work places as the caller asks for, so equal
 * arguments give equal records.
 */
#pragma once

#include "record/ApplicantRecord.h"

#include <QString>

// A record with every text filled in, as a clerk would leave it.
inline ApplicantRecord FullRecord(int children = 3, int workPlaces = 3)
{
    ApplicantRecord r;
    // Comes before the assignments so that they land on the state FreshRecord gives; a field not
    // set below keeps what the reset left.
    ResetRecord(r);
    r.surname = QStringLiteral("Иванова");
    r.formerSurname1 = QStringLiteral("Петрова");
    r.formerSurname2 = QStringLiteral("Сидорова Мария");
    r.givenName = QStringLiteral("Анна");
    r.patronymic = QStringLiteral("Сергеевна");
    r.maritalStatus = 3;
    r.sex = 1;
    r.clearance = QStringLiteral("Нет");
    r.birthDate = QStringLiteral("12.04.1975");
    r.birthPlace = QStringLiteral("г. Москва");
    r.residenceLine1 = QStringLiteral("141070, г. Королёв, ул. Ленина");
    r.residenceLine2 = QStringLiteral("д. 5, корп. 2, кв. 17, тел. 511-22-33");
    r.idSeries = QStringLiteral("46 03");
    r.idNumber = QStringLiteral("123456");
    r.idIssuedOn = QStringLiteral("15.05.2003");
    r.idIssuedBy = QStringLiteral("ОВД г. Королёва Московской обл.");
    r.fpSeries = QStringLiteral("51");
    r.fpNumber = QStringLiteral("7654321");
    r.fpIssuedOn = QStringLiteral("01.02.2010");
    r.fpIssuedBy = QStringLiteral("УФМС 50001");
    // The remainder keeps the day to one digit after the literal 0: i = 8 gives 09.03.2001, i = 9
    // starts again at 01.03.2001. Names stay distinct through i + 1.
    for (int i = 0; i < children; ++i)
        r.children.push_back({QStringLiteral("Иванов Пётр Иванович %1").arg(i + 1),
                              QStringLiteral("0%1.03.2001 г. Москва").arg(i % 9 + 1)});
    // Periods join without a gap: i = 0 ends on 31.08.1998 and i = 1 begins on 01.09.1998. A count
    // of zero adds no entry.
    for (int i = 0; i < workPlaces; ++i)
        r.workPlaces.push_back({QStringLiteral("01.09.%1").arg(1995 + 3 * i),
                                QStringLiteral("31.08.%1").arg(1998 + 3 * i),
                                QStringLiteral("Инженер-конструктор %1 категории, ОАО «РКК Энергия»").arg(i + 1),
                                QStringLiteral("г. Королёв, ул. Ленина, д. %1").arg(4 + i)});
    return r;
}
