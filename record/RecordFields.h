#pragma once

#include "ApplicantRecord.h"

#include <QStringView>

// The record's fields, each listed once: the file's layout, the window's
// bindings, the checks and the tests all take them from here. A field's name
// is what the clerk calls it, in lower case, for messages that point at it.

template <class Owner>
struct TextField {
    QString Owner::*member;
    QStringView name;
};

struct IntegerField {
    int ApplicantRecord::*member;
    QStringView name;
};

// The applicant's texts in the order of the file, where the two integers
// stand between the first kTextsBeforeIntegers texts and the rest.
inline constexpr TextField<ApplicantRecord> kApplicantTexts[] = {
    {&ApplicantRecord::surname, u"фамилия"},
    {&ApplicantRecord::formerSurname1, u"прежняя фамилия 1"},
    {&ApplicantRecord::formerSurname2, u"прежняя фамилия 2"},
    {&ApplicantRecord::givenName, u"имя"},
    {&ApplicantRecord::patronymic, u"отчество"},
    {&ApplicantRecord::clearance, u"допуск к секретам"},
    {&ApplicantRecord::birthDate, u"дата рождения"},
    {&ApplicantRecord::birthPlace, u"место рождения"},
    {&ApplicantRecord::residenceLine1, u"место прописки (индекс, город, улица)"},
    {&ApplicantRecord::residenceLine2, u"место прописки (дом, корпус, квартира, телефон)"},
    {&ApplicantRecord::idSeries, u"серия паспорта"},
    {&ApplicantRecord::idNumber, u"номер паспорта"},
    {&ApplicantRecord::idIssuedOn, u"дата выдачи паспорта"},
    {&ApplicantRecord::idIssuedBy, u"кем выдан паспорт"},
    {&ApplicantRecord::fpSeries, u"серия заграничного паспорта"},
    {&ApplicantRecord::fpNumber, u"номер заграничного паспорта"},
    {&ApplicantRecord::fpIssuedOn, u"дата выдачи заграничного паспорта"},
    {&ApplicantRecord::fpIssuedBy, u"кем выдан заграничный паспорт"},
};
inline constexpr int kTextsBeforeIntegers = 5;

// In the file's order: marital status, then sex.
inline constexpr IntegerField kApplicantIntegers[] = {
    {&ApplicantRecord::maritalStatus, u"семейное положение"},
    {&ApplicantRecord::sex, u"пол"},
};

// An entry's lines in the file's order: a child's birth line comes before its name.
inline constexpr TextField<ChildEntry> kChildTexts[] = {
    {&ChildEntry::birthDateAndPlace, u"дата и место рождения"},
    {&ChildEntry::fullName, u"фамилия, имя, отчество"},
};
inline constexpr TextField<WorkPlaceEntry> kWorkPlaceTexts[] = {
    {&WorkPlaceEntry::startedOn, u"поступил"},
    {&WorkPlaceEntry::leftOn, u"уволен"},
    {&WorkPlaceEntry::positionAndPlace, u"должность и место работы"},
    {&WorkPlaceEntry::address, u"адрес"},
};

// Calls `visit` with every text of the record in the file's order.
template <class Visit>
void ForEachText(const ApplicantRecord &record, Visit visit)
{
    for (const auto &field : kApplicantTexts)
        visit(record.*field.member);
    for (const ChildEntry &child : record.children)
        for (const auto &field : kChildTexts)
            visit(child.*field.member);
    for (const WorkPlaceEntry &place : record.workPlaces)
        for (const auto &field : kWorkPlaceTexts)
            visit(place.*field.member);
}
