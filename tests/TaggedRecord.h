#pragma once

// A record whose texts all look alike but for a tag in each that names its
// field, so a test can tell from a drawn text which fields it really shows.
#include "draw/RecordingDevice.h"
#include "forms/SheetJobs.h"
#include "record/RecordFields.h"
#include "tests/RecordFixtures.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

struct TaggedRecord {
    ApplicantRecord record;
    QHash<QString, FieldRef> fieldOf; // by tag

    // The tags a drawn text holds, in order.
    static QStringList TagsIn(const QString &text)
    {
        static const QRegularExpression tag(QStringLiteral("Q[A-Z][0-9.]+Z"));
        QStringList tags;
        for (const QRegularExpressionMatch &m : tag.globalMatch(text))
            tags << m.captured();
        return tags;
    }
};

// Every text field holds the same words around its tag (at both ends, so a
// value cut at its first word or wrapped over lines still shows it), repeated
// `words` times; the entries' texts are alike across the two lists.
inline TaggedRecord MakeTaggedRecord(int children, int workPlaces, int words = 1)
{
    TaggedRecord t;
    ResetRecord(t.record);
    t.record.maritalStatus = 2;
    t.record.sex = 0;
    const auto value = [&](const QString &tag, int n, const FieldRef &field) {
        t.fieldOf.insert(tag, field);
        QString text = tag;
        for (int i = 0; i < words; ++i)
            text += QStringLiteral(" %1 Тестович 14.10.2009, г. Город %1, Ре").arg(n);
        return text + u' ' + tag;
    };
    int k = 0;
    for (const auto &f : kApplicantTexts) {
        t.record.*f.member = value(QStringLiteral("QA%1Z").arg(k), k, FieldRef::ForApplicant(f.member));
        ++k;
    }
    for (int e = 0; e < children; ++e) {
        ChildEntry child;
        for (int f = 0; f < int(std::size(kChildTexts)); ++f)
            child.*kChildTexts[f].member
                = value(QStringLiteral("QC%1.%2Z").arg(e).arg(f), e, FieldRef::ForChild(e, kChildTexts[f].member));
        t.record.children.push_back(child);
    }
    for (int e = 0; e < workPlaces; ++e) {
        WorkPlaceEntry place;
        for (int f = 0; f < int(std::size(kWorkPlaceTexts)); ++f)
            place.*kWorkPlaceTexts[f].member = value(QStringLiteral("QW%1.%2Z").arg(e).arg(f), e,
                                                     FieldRef::ForWorkPlace(e, kWorkPlaceTexts[f].member));
        t.record.workPlaces.push_back(place);
    }
    return t;
}

// Both jobs, page after page as the printer gets them, on a device that keeps
// every text with its fields.
inline RecordingDevice DrawBothJobs(const ApplicantRecord &record, const Clock &clock)
{
    RecordingDevice dc(2400, 3393);
    (void)DrawJob(dc, PrintJobKind::Portrait, record, clock);
    (void)DrawJob(dc, PrintJobKind::Landscape, record, clock);
    return dc;
}
