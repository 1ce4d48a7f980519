#pragma once

#include "record/ApplicantRecord.h"

#include <QObject>
#include <QString>

#include <functional>

// Where the record as typed comes from, and where a draft restored goes: the
// main window, seen only as far as drafts need it.
class TypedRecordSource {
public:
    virtual ~TypedRecordSource() = default;

    // The record as typed: the one the pages edit, as it stands.
    virtual const ApplicantRecord &TypedRecord() const = 0;
    // Whether `typed` is what was last loaded or saved.
    virtual bool IsStored(const ApplicantRecord &typed) const = 0;
    bool HasUnsavedChanges() const { return !IsStored(TypedRecord()); }
    // The file last loaded or saved, if any.
    virtual const QString &RecordFile() const = 0;
    // Puts a draft's record in the form, as edited under `file`, unsaved.
    virtual void RestoreRecord(const ApplicantRecord &record, const QString &file) = 0;
    // `stored` is called each time the record is loaded or saved.
    virtual void WhenStored(QObject *receiver, std::function<void()> stored) = 0;
    // `changed` is called each time the record as typed changes.
    virtual void WhenChanged(QObject *receiver, std::function<void()> changed) = 0;
};
