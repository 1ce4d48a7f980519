#pragma once

#include <QDialog>

struct ChildEntry;
struct DialogTemplate;
struct WorkPlaceEntry;
class QLineEdit;

// The small modal dialogs of the list pages. Each edits an entry owned by the
// caller (`boundEntry`), never one of the record: the entry is filled in only
// when the clerk confirms with OK, and left exactly as it was on Cancel.
class ItemDialog : public QDialog {
    Q_OBJECT
protected:
    ItemDialog(const DialogTemplate &dialogTemplate, QWidget *parent);
    QLineEdit *Edit(int id) const;
    static void FocusFirstEdit(QLineEdit *edit);
};

// Template 135, "Данные о ребенке".
class ChildDialog : public ItemDialog {
    Q_OBJECT
public:
    explicit ChildDialog(ChildEntry *boundEntry, QWidget *parent = nullptr);
    // OK: the edits go into the entry, each cut to the text limit.
    void accept() override;

private:
    ChildEntry *boundEntry;
};

// Template 136, "Место работы".
class WorkPlaceDialog : public ItemDialog {
    Q_OBJECT
public:
    explicit WorkPlaceDialog(WorkPlaceEntry *boundEntry, QWidget *parent = nullptr);
    void accept() override;

private:
    WorkPlaceEntry *boundEntry;
};
