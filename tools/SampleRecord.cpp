/*
 * Builds one fixed record from literals and returns it by value. The screenshot tool writes it to
 * a temporary file, loads that into the window, and fills its item dialogs and preview from the
 * same record.
 */
#include "tools/SampleRecord.h"

ApplicantRecord SampleRecord()
{
    ApplicantRecord r;
    // Reset first, so that nothing assigned below is undone by it.
    ResetRecord(r);
    r.surname = QStringLiteral("Иванова");
    r.formerSurname1 = QStringLiteral("Петрова");
    r.formerSurname2 = QStringLiteral("Сидорова");
    r.givenName = QStringLiteral("Анна");
    r.patronymic = QStringLiteral("Сергеевна");
    r.maritalStatus = 3; // "Замужем"
    r.sex = 1;           // "Женский"
    // Dates are plain text, day first, as 15.05.2003 further down shows.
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
    // Must not be empty: the screenshot tool calls front() on this list and lengthens that child's
    // name for the preview.
    r.children = {
        {QStringLiteral("Иванов Пётр Андреевич"), QStringLiteral("03.03.2001 г. Москва")},
        {QStringLiteral("Иванова Мария Андреевна"), QStringLiteral("17.09.2004 г. Королёв")},
    };
    // Also read with front(), so at least one entry is needed. The last entry has an empty second
    // date.
    r.workPlaces = {
        {QStringLiteral("01.09.1995"), QStringLiteral("31.08.1998"),
         QStringLiteral("Инженер-конструктор 2 категории, ОАО «РКК Энергия»"),
         QStringLiteral("г. Королёв, ул. Ленина, д. 4")},
        {QStringLiteral("01.09.1998"), QStringLiteral("31.08.2001"),
         QStringLiteral("Инженер-конструктор 1 категории, ОАО «РКК Энергия»"),
         QStringLiteral("г. Королёв, ул. Ленина, д. 4")},
        {QStringLiteral("03.09.2001"), QString(), QStringLiteral("Ведущий инженер, ЦНИИмаш"),
         QStringLiteral("г. Королёв, ул. Пионерская, д. 4")},
    };
    return r;
}
