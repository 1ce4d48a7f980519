/*
 * Builds fixed-size dialogs from templates and moves texts between their controls and an entry the
 * caller owns. The base constructor creates the controls, so only after it can a derived
 * constructor look up its buttons, load the fields and set the focus. OK stores the fields and
 * then closes; Cancel closes without storing.
 */
#include "pages/ItemDialogs.h"

#include "pages/Accessibility.h"
#include "pages/Bindings.h"
#include "pages/Templates.h"
#include "pages/TextInput.h"

#include <QPushButton>

ItemDialog::ItemDialog(const DialogTemplate &dialogTemplate, QWidget *parent) : QDialog(parent)
{
    InstallAccessibility();
    setWindowTitle(dialogTemplate.caption.toString());
    const DialogUnits units = TemplateUnits(font());
    setFixedSize(units.SizeOf(dialogTemplate.frame));
    BuildControls(this, dialogTemplate, units);
}

void ItemDialog::ConnectButtons(QPushButton *ok, QPushButton *cancel)
{
    // accept() is virtual, so a click on OK runs the derived class's override although the base's
    // slot is named here.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ItemDialog::FocusFirstEdit(QLineEdit *edit)
{
    SelectAllShowingStart(edit);
    edit->setFocus();
}

ChildDialog::ChildDialog(ChildEntry *entry, QWidget *parent) : ItemDialog(kChildTemplate, parent), entry_(entry)
{
    ConnectButtons(FindControl<QPushButton>(this, ChildDialogId::Ok),
                   FindControl<QPushButton>(this, ChildDialogId::Cancel));
    LoadFields(this, kChildFields, *entry_);
    FocusFirstEdit(FindControl<QLineEdit>(this, ChildDialogId::FullName));
}

void ChildDialog::accept()
{
    // Stored before the base call ends exec(): the caller reads the entry as soon as that returns
    // Accepted.
    StoreFields(this, kChildFields, *entry_);
    QDialog::accept();
}

WorkPlaceDialog::WorkPlaceDialog(WorkPlaceEntry *entry, QWidget *parent)
    : ItemDialog(kWorkPlaceTemplate, parent), entry_(entry)
{
    ConnectButtons(FindControl<QPushButton>(this, WorkPlaceDialogId::Ok),
                   FindControl<QPushButton>(this, WorkPlaceDialogId::Cancel));
    LoadFields(this, kWorkPlaceFields, *entry_);
    FocusFirstEdit(FindControl<QLineEdit>(this, WorkPlaceDialogId::StartedOn));
}

void WorkPlaceDialog::accept()
{
    StoreFields(this, kWorkPlaceFields, *entry_);
    QDialog::accept();
}
