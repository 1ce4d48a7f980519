#pragma once

#include "record/ApplicantRecord.h"

#include <QStringView>

#include <iterator>
#include <vector>

// The record's fields, each listed once: the file's layout, the window's
// bindings, the checks and the tests all take them from here. A field's name
// is what the clerk calls it, in lower case, for messages that point at it.

template<class Owner> struct TextField {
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
template<class Visit> void ForEachText(const ApplicantRecord &record, Visit visit)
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

// Points at one field of the record or of one list entry, for messages that
// say where something looks wrong (the advisory notes, the paper fit check).
// A field is named by its place in the tables above, so two refs are equal
// when they point at the same field; its name, for messages, is taken from
// there and reads as the clerk calls the field. No field means the whole
// entry (or, with no entry, the list, or the applicant).
struct FieldRef {
    enum class List { Applicant, Child, WorkPlace };

    List list = List::Applicant;
    int entry = -1; // 0-based; -1 for the applicant, or for a list as a whole
    // In the list's table: for the applicant, kApplicantTexts, then
    // kApplicantIntegers counted on from its end; -1 for none.
    int field = -1;

    static FieldRef ForApplicant(QString ApplicantRecord::*member)
    {
        for (int i = 0; i < int(std::size(kApplicantTexts)); ++i)
            if (kApplicantTexts[i].member == member)
                return {List::Applicant, -1, i};
        return {};
    }
    static FieldRef ForApplicant(int ApplicantRecord::*member)
    {
        for (int i = 0; i < int(std::size(kApplicantIntegers)); ++i)
            if (kApplicantIntegers[i].member == member)
                return {List::Applicant, -1, int(std::size(kApplicantTexts)) + i};
        return {};
    }
    static FieldRef ForChild(int entry, QString ChildEntry::*member = nullptr)
    {
        for (int i = 0; i < int(std::size(kChildTexts)); ++i)
            if (kChildTexts[i].member == member)
                return {List::Child, entry, i};
        return {List::Child, entry};
    }
    static FieldRef ForWorkPlace(int entry, QString WorkPlaceEntry::*member = nullptr)
    {
        for (int i = 0; i < int(std::size(kWorkPlaceTexts)); ++i)
            if (kWorkPlaceTexts[i].member == member)
                return {List::WorkPlace, entry, i};
        return {List::WorkPlace, entry};
    }

    // The field's name as the clerk calls it («фамилия»); empty for none.
    QStringView Name() const
    {
        if (field < 0)
            return {};
        switch (list) {
        case List::Applicant: {
            const int texts = int(std::size(kApplicantTexts));
            if (field < texts)
                return kApplicantTexts[field].name;
            return field - texts < int(std::size(kApplicantIntegers)) ? kApplicantIntegers[field - texts].name
                                                                      : QStringView();
        }
        case List::Child: return field < int(std::size(kChildTexts)) ? kChildTexts[field].name : QStringView();
        case List::WorkPlace:
            return field < int(std::size(kWorkPlaceTexts)) ? kWorkPlaceTexts[field].name : QStringView();
        }
        return {};
    }

    // «фамилия», «ребёнок 3, фамилия, имя, отчество», «место работы 21»;
    // entries are counted from 1, as the clerk sees them in the lists.
    QString Describe() const
    {
        QString where;
        const QStringView name = Name();
        switch (list) {
        case List::Applicant: where = entry < 0 && name.isEmpty() ? QStringLiteral("заявитель") : QString(); break;
        case List::Child:
            where = entry < 0 ? QStringLiteral("дети") : QStringLiteral("ребёнок %1").arg(entry + 1);
            break;
        case List::WorkPlace:
            where = entry < 0 ? QStringLiteral("места работы") : QStringLiteral("место работы %1").arg(entry + 1);
            break;
        }
        if (name.isEmpty())
            return where;
        return where.isEmpty() ? name.toString() : where + QStringLiteral(", ") + name.toString();
    }

    bool operator==(const FieldRef &) const = default;
};

// The longest text a field of the window holds, as the original program's
// edits did; the file and the paper take longer ones.
inline constexpr qsizetype kWindowTextLength = 254;

// Cuts each of the applicant's own texts to `most` characters, as the
// window's fields show them.
inline void CutApplicantTexts(ApplicantRecord &record, qsizetype most)
{
    for (const auto &field : kApplicantTexts)
        if ((record.*field.member).size() > most)
            (record.*field.member).truncate(most);
}

// The fields of `record` whose text is longer than `most` characters, in the
// file's order: what the window would cut before it could save them.
inline std::vector<FieldRef> TextsLongerThan(const ApplicantRecord &record, qsizetype most)
{
    std::vector<FieldRef> found;
    for (const auto &field : kApplicantTexts)
        if ((record.*field.member).size() > most)
            found.push_back(FieldRef::ForApplicant(field.member));
    for (size_t i = 0; i < record.children.size(); ++i)
        for (const auto &field : kChildTexts)
            if ((record.children[i].*field.member).size() > most)
                found.push_back(FieldRef::ForChild(int(i), field.member));
    for (size_t i = 0; i < record.workPlaces.size(); ++i)
        for (const auto &field : kWorkPlaceTexts)
            if ((record.workPlaces[i].*field.member).size() > most)
                found.push_back(FieldRef::ForWorkPlace(int(i), field.member));
    return found;
}
