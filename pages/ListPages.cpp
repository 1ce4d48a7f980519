#include "ListPages.h"

#include "ApplicantRecord.h"
#include "DialogTemplate.h"
#include "ItemDialogs.h"
#include "Templates.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr ListColumn kChildColumns[] = {
    {u"Имя", 200},
    {u"Дата и место рождения", 300},
};

constexpr ListColumn kWorkPlaceColumns[] = {
    {u"Поступил", 100},
    {u"Уволен", 100},
    {u"Наименование места", 200},
    {u"Адрес", 200},
};

} // namespace

ListPage::ListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, int listId,
                   std::span<const ListColumn> columns, QWidget *parent)
    : Page(record, pageTemplate, parent), listView_(FindControl<QTreeWidget>(this, listId))
{
    QStringList headings;
    for (const ListColumn &column : columns)
        headings.append(column.heading.toString());
    listView_->setColumnCount(int(columns.size()));
    listView_->setHeaderLabels(headings);
    for (int i = 0; i < int(columns.size()); ++i)
        listView_->setColumnWidth(i, columns[i].width);

    connect(FindControl<QPushButton>(this, 1028), &QPushButton::clicked, this, &ListPage::OnAdd);
    connect(FindControl<QPushButton>(this, 1030), &QPushButton::clicked, this, &ListPage::OnDelete);
    connect(FindControl<QPushButton>(this, 1029), &QPushButton::clicked, this, &ListPage::OnEdit);
    connect(listView_, &QTreeWidget::itemDoubleClicked, this, &ListPage::OnEdit);
}

void ListPage::AppendRow(const QStringList &texts)
{
    // Not selected: a new row is only added, the selection stays where it was.
    listView_->addTopLevelItem(new QTreeWidgetItem(texts));
}

QList<QStringList> ListPage::Rows() const
{
    QList<QStringList> rows;
    for (int i = 0; i < listView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = listView_->topLevelItem(i);
        QStringList texts;
        for (int c = 0; c < listView_->columnCount(); ++c)
            texts.append(item->text(c));
        rows.append(texts);
    }
    return rows;
}

void ListPage::OnAdd()
{
    QStringList texts;
    for (int c = 0; c < listView_->columnCount(); ++c)
        texts.append(QString());
    if (RunItemDialog(texts))
        AppendRow(texts);
}

void ListPage::OnEdit()
{
    const QList<QTreeWidgetItem *> selected = listView_->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.constFirst();
    QStringList texts;
    for (int c = 0; c < listView_->columnCount(); ++c)
        texts.append(item->text(c));
    if (!RunItemDialog(texts))
        return;
    for (int c = 0; c < listView_->columnCount(); ++c)
        item->setText(c, texts.value(c));
}

void ListPage::OnDelete()
{
    const QList<QTreeWidgetItem *> selected = listView_->selectedItems();
    if (!selected.isEmpty())
        delete selected.constFirst();
}

bool ListPage::OnEnter(QWidget *focus)
{
    // Enter on a row opens it, as a double click does.
    if (focus != listView_)
        return false;
    OnEdit();
    return true;
}

ChildrenPage::ChildrenPage(ApplicantRecord &record, QWidget *parent)
    : ListPage(record, kChildrenTemplate, 1026, kChildColumns, parent)
{
    for (const ChildEntry &child : record.children)
        AppendRow({child.fullName, child.birthDateAndPlace});
}

void ChildrenPage::Commit()
{
    std::vector<ChildEntry> children;
    for (const QStringList &row : Rows())
        children.push_back({row.value(0), row.value(1)});
    record.children = std::move(children);
}

bool ChildrenPage::RunItemDialog(QStringList &texts)
{
    ChildEntry entry{texts.value(0), texts.value(1)};
    ChildDialog dialog(&entry, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    texts = {entry.fullName, entry.birthDateAndPlace};
    return true;
}

WorkPlacesPage::WorkPlacesPage(ApplicantRecord &record, QWidget *parent)
    : ListPage(record, kWorkPlacesTemplate, 1027, kWorkPlaceColumns, parent)
{
    for (const WorkPlaceEntry &place : record.workPlaces)
        AppendRow({place.startedOn, place.leftOn, place.positionAndPlace, place.address});
}

void WorkPlacesPage::Commit()
{
    std::vector<WorkPlaceEntry> places;
    for (const QStringList &row : Rows())
        places.push_back({row.value(0), row.value(1), row.value(2), row.value(3)});
    record.workPlaces = std::move(places);
}

bool WorkPlacesPage::RunItemDialog(QStringList &texts)
{
    WorkPlaceEntry entry{texts.value(0), texts.value(1), texts.value(2), texts.value(3)};
    WorkPlaceDialog dialog(&entry, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    texts = {entry.startedOn, entry.leftOn, entry.positionAndPlace, entry.address};
    return true;
}
