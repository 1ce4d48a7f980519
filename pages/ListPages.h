#pragma once

#include "Page.h"

#include <QStringList>
#include <QStringView>

#include <span>

class QTreeWidget;

struct ListColumn {
    QStringView heading;
    int width; // pixels
};

// A page that edits one of the record's lists. Its list view is the working
// copy: the buttons change only the rows, and the commit replaces the
// record's list whole from them.
class ListPage : public Page {
    Q_OBJECT
public:
    QTreeWidget *ListView() const { return listView_; }

public Q_SLOTS:
    // "Добавить": a new row after the last, from an empty entry.
    void OnAdd();
    // "Изменить": the selected row, through a copy of its texts.
    void OnEdit();
    // "Удалить": the selected row, without a question.
    void OnDelete();

protected:
    ListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, int listId,
             std::span<const ListColumn> columns, QWidget *parent);

    void AppendRow(const QStringList &texts);
    QList<QStringList> Rows() const;

    // Shows the item dialog over an entry made from `texts`, one per column;
    // on OK returns true with `texts` taken from the entry.
    virtual bool RunItemDialog(QStringList &texts) = 0;

    bool OnEnter(QWidget *focus) override;

private:
    QTreeWidget *listView_;
};

// Tab 3: the applicant's children (template 132, list 1026, ChildDialog).
class ChildrenPage : public ListPage {
    Q_OBJECT
public:
    ChildrenPage(ApplicantRecord &record, QWidget *parent);
    void Commit() override;

protected:
    bool RunItemDialog(QStringList &texts) override;
};

// Tab 4: the work history (template 133, list 1027, WorkPlaceDialog).
class WorkPlacesPage : public ListPage {
    Q_OBJECT
public:
    WorkPlacesPage(ApplicantRecord &record, QWidget *parent);
    void Commit() override;

protected:
    bool RunItemDialog(QStringList &texts) override;
};
