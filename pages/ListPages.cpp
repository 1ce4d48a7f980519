#include "ListPages.h"

#include "Templates.h"

#include <QPushButton>
#include <QTreeWidget>

ListPage::ListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, QWidget *parent)
    : Page(record, pageTemplate, parent)
{
}

void ListPage::Attach(QTreeWidget *list, QPushButton *add, QPushButton *change, QPushButton *remove,
                      const QStringList &headings, const QList<int> &widths)
{
    listView_ = list;
    listView_->setColumnCount(int(headings.size()));
    listView_->setHeaderLabels(headings);
    for (int i = 0; i < int(widths.size()); ++i)
        listView_->setColumnWidth(i, widths[i]);

    connect(add, &QPushButton::clicked, this, &ListPage::OnAdd);
    connect(remove, &QPushButton::clicked, this, &ListPage::OnDelete);
    connect(change, &QPushButton::clicked, this, &ListPage::OnEdit);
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
    : EntryListPage(record, kChildrenTemplate, &ApplicantRecord::children, kChildColumns, parent)
{
}

WorkPlacesPage::WorkPlacesPage(ApplicantRecord &record, QWidget *parent)
    : EntryListPage(record, kWorkPlacesTemplate, &ApplicantRecord::workPlaces, kWorkPlaceColumns, parent)
{
}
