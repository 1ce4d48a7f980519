#pragma once

#include <QDialog>

struct ChildEntry;
struct DialogTemplate;
struct WorkPlaceEntry;
class QLineEdit;
class QPushButton;

// The small modal dialogs of the list pages. Each edits an entry owned by the
// caller (`entry_`), never one of the record: the entry is filled in only
// when the clerk confirms with OK, and left exactly as it was on Cancel.
class ItemDialog : public QDialog {
    Q_OBJECT
protected:
    ItemDialog(const DialogTemplate &dialogTemplate, QWidget *parent);
    void ConnectButtons(QPushButton *ok, QPushButton *cancel);
    static void FocusFirstEdit(QLineEdit *edit);
};

// Template 135, "Данные о ребенке".
class ChildDialog : public ItemDialog {
    Q_OBJECT
public:
    explicit ChildDialog(ChildEntry *entry, QWidget *parent = nullptr);
    // OK: the edits go into the entry, each cut to the text limit.
    void accept() override;

private:
    ChildEntry *entry_;
};

// Template 136, "Место работы".
class WorkPlaceDialog : public ItemDialog {
    Q_OBJECT
public:
    explicit WorkPlaceDialog(WorkPlaceEntry *entry, QWidget *parent = nullptr);
    void accept() override;

private:
    WorkPlaceEntry *entry_;
};
