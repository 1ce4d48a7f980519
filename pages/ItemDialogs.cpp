#include "ItemDialogs.h"

#include "ApplicantRecord.h"
#include "DialogTemplate.h"
#include "Templates.h"
#include "TextInput.h"

#include <QLineEdit>
#include <QPushButton>

ItemDialog::ItemDialog(const DialogTemplate &dialogTemplate, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(dialogTemplate.caption.toString());
    const DialogUnits units = TemplateUnits(font());
    setFixedSize(units.SizeOf(dialogTemplate.frame));
    BuildControls(this, dialogTemplate, units);
    connect(FindControl<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(FindControl<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit *ItemDialog::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

void ItemDialog::FocusFirstEdit(QLineEdit *edit)
{
    // All selected, so typing replaces it, but selected from the end back to
    // the start: a text longer than the narrow field shows its beginning.
    edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
    edit->setFocus();
}

ChildDialog::ChildDialog(ChildEntry *boundEntry, QWidget *parent)
    : ItemDialog(kChildTemplate, parent), boundEntry(boundEntry)
{
    Edit(1031)->setText(boundEntry->fullName);
    Edit(1020)->setText(boundEntry->birthDateAndPlace);
    FocusFirstEdit(Edit(1031));
}

void ChildDialog::accept()
{
    boundEntry->fullName = CommittedText(Edit(1031));
    boundEntry->birthDateAndPlace = CommittedText(Edit(1020));
    QDialog::accept();
}

WorkPlaceDialog::WorkPlaceDialog(WorkPlaceEntry *boundEntry, QWidget *parent)
    : ItemDialog(kWorkPlaceTemplate, parent), boundEntry(boundEntry)
{
    Edit(1033)->setText(boundEntry->startedOn);
    Edit(1034)->setText(boundEntry->leftOn);
    Edit(1035)->setText(boundEntry->positionAndPlace);
    Edit(1036)->setText(boundEntry->address);
    FocusFirstEdit(Edit(1033));
}

void WorkPlaceDialog::accept()
{
    boundEntry->startedOn = CommittedText(Edit(1033));
    boundEntry->leftOn = CommittedText(Edit(1034));
    boundEntry->positionAndPlace = CommittedText(Edit(1035));
    boundEntry->address = CommittedText(Edit(1036));
    QDialog::accept();
}
