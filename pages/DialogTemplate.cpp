#include "pages/DialogTemplate.h"

#include "pages/ControlIds.h"

#include "pages/TextInput.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <vector>

DialogUnits DialogUnits::OfFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {double((letters / 26 + 1) / 2), double(metrics.height())};
}

DialogUnits DialogUnits::FittingTexts(const QFont &font, std::span<const DialogTemplate *const> templates)
{
    const DialogUnits windows = OfFont(font);
    const QFontMetrics metrics(font);
    double baseX = windows.BaseX();
    for (const DialogTemplate *t : templates)
        for (const ControlTemplate &control : t->controls)
            // A unit short of the rectangle's end: a label whose text filled
            // it would touch the field beside it once rounded to pixels.
            if (control.kind == ControlKind::Label && control.rect.width > 1)
                baseX = std::max(baseX,
                                 metrics.horizontalAdvance(control.text.toString()) * 4.0 / (control.rect.width - 1));
    return {baseX, windows.BaseY()};
}

int DialogUnits::X(int du) const
{
    return int(std::lround(du * baseX_ / 4));
}

int DialogUnits::Y(int du) const
{
    return int(std::lround(du * baseY_ / 8));
}

QRect DialogUnits::ToPixels(DuRect r) const
{
    return {X(r.x), Y(r.y), X(r.width), Y(r.height)};
}

QString ControlName(ControlId id)
{
    return QString::number(id.value);
}

const ControlTemplate *FindControlTemplate(const DialogTemplate &dialogTemplate, ControlId id)
{
    for (const ControlTemplate &control : dialogTemplate.controls)
        if (control.id.value == id.value)
            return &control;
    return nullptr;
}

namespace {

bool IsField(const ControlTemplate &c)
{
    return c.kind == ControlKind::Edit || c.kind == ControlKind::DropDownList;
}

QWidget *MakeControl(QWidget *dialog, const ControlTemplate &control, const DialogUnits &units)
{
    const QRect rect = units.ToPixels(control.rect);
    switch (control.kind) {
    case ControlKind::Label: {
        auto *label = new QLabel(control.text.toString(), dialog);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(rect);
        return label;
    }
    case ControlKind::Edit: {
        auto *edit = new QLineEdit(dialog);
        ConfigureRecordEdit(edit);
        edit->setGeometry(rect);
        return edit;
    }
    case ControlKind::DropDownList: {
        auto *combo = new QComboBox(dialog);
        combo->setEditable(false);
        // The template's height is that of the opened list; closed, the box
        // takes the height the style gives it.
        combo->setGeometry(rect.x(), rect.y(), rect.width(), combo->sizeHint().height());
        return combo;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto *button = new QPushButton(control.text.toString(), dialog);
        button->setDefault(control.kind == ControlKind::DefaultPushButton);
        button->setGeometry(rect);
        return button;
    }
    case ControlKind::ListView: {
        // Its rows come from the page that owns it (ListRowsModel).
        auto *list = new QTreeView(dialog);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setExpandsOnDoubleClick(false);
        list->setUniformRowHeights(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(false);
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
        list->setGeometry(rect);
        return list;
    }
    case ControlKind::TabControl: {
        // Only the row of tabs is a widget; the area below belongs to the
        // window, which frames it and lays the current page over it.
        auto *tabs = new QTabBar(dialog);
        tabs->setDrawBase(false);
        tabs->setExpanding(false);
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->setGeometry(rect.x(), rect.y(), rect.width(), tabs->sizeHint().height());
        return tabs;
    }
    }
    return nullptr;
}

// The field a label names, when the label stands beside it: on the same row
// of the template, to its right.
const ControlTemplate *ControlBeside(const DialogTemplate &t, const ControlTemplate &label)
{
    const ControlTemplate *nearest = nullptr;
    for (const ControlTemplate &c : t.controls)
        if (IsField(c) && c.rect.y == label.rect.y && c.rect.x >= label.rect.x + label.rect.width
            && (!nearest || c.rect.x < nearest->rect.x))
            nearest = &c;
    return nearest;
}

// The field a label stands over, in the item dialogs: the next field down,
// starting at the label's left edge.
const ControlTemplate *ControlBelow(const DialogTemplate &t, const ControlTemplate &label)
{
    const ControlTemplate *nearest = nullptr;
    for (const ControlTemplate &c : t.controls)
        if (IsField(c) && c.rect.x == label.rect.x && c.rect.y >= label.rect.y + label.rect.height
            && (!nearest || c.rect.y < nearest->rect.y))
            nearest = &c;
    return nearest;
}

// What a screen reader says for the field: the label's words without the colon.
QString NameFromLabel(QStringView text)
{
    QString name = text.toString().trimmed();
    while (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

} // namespace

void BuildControls(QWidget *dialog, const DialogTemplate &dialogTemplate, const DialogUnits &units)
{
    std::vector<QWidget *> made;
    for (const ControlTemplate &control : dialogTemplate.controls) {
        QWidget *widget = MakeControl(dialog, control, units);
        if (control.id.value != int(LabelId::None))
            widget->setObjectName(ControlName(control.id));
        made.push_back(widget);
    }
    for (size_t i = 0; i < made.size(); ++i) {
        const ControlTemplate &label = dialogTemplate.controls[i];
        if (label.kind != ControlKind::Label)
            continue;
        const ControlTemplate *beside = ControlBeside(dialogTemplate, label);
        const ControlTemplate *field = beside ? beside : ControlBelow(dialogTemplate, label);
        if (!field)
            continue;
        QWidget *fieldWidget = made[size_t(field - dialogTemplate.controls.data())];
        // The label names its field for screen readers, and takes the focus
        // there should it ever carry a mnemonic.
        static_cast<QLabel *>(made[i])->setBuddy(fieldWidget);
        fieldWidget->setAccessibleName(NameFromLabel(label.text));
        // A label and the field beside it share their top edge in the
        // template, which put the label's text above the field's. Centred on
        // the field's height, the two texts stand on one line.
        if (beside) {
            const QRect besideRect = fieldWidget->geometry();
            QRect rect = made[i]->geometry();
            rect.setTop(besideRect.top());
            rect.setHeight(std::max(rect.height(), besideRect.height()));
            made[i]->setGeometry(rect);
        }
    }
}
