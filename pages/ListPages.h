#pragma once

#include "pages/Bindings.h"
#include "pages/ItemDialogs.h"
#include "pages/ListRowsModel.h"
#include "pages/Page.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>

#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// A page that edits one of the record's lists. Its rows show the list; each
// row the buttons add, change or delete goes into the record at once.
class ListPage : public Page {
    Q_OBJECT
public:
    int RowCount() const;

Q_SIGNALS:
    // A row was added or deleted: the page now holds `rows` entries.
    void RowCountChanged(int rows);

protected:
    ListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, FieldRef::List list, QWidget *parent);

    // Replaces the record's list whole from the rows.
    virtual void WriteRows() = 0;

    // Sets the list's columns and connects the page's buttons to it.
    void Attach(QTreeView *list, QPushButton *add, QPushButton *change, QPushButton *remove,
                const QStringList &headings, const QList<int> &widths);

    // A row's notes on its first column; the list's own under the buttons.
    void ShowNotes(const std::vector<Note> &notes) override;
    QStringList ShownNotes() const override;

    void SetRows(QList<QStringList> rows) { model_->SetRows(std::move(rows)); }
    const QList<QStringList> &Rows() const { return model_->Rows(); }

    // Shows the item dialog over an entry made from `texts`, one per column;
    // on OK returns true with `texts` taken from the entry.
    virtual bool RunItemDialog(QStringList &texts) = 0;

    bool OnEnter(QWidget *focus) override;

    // A page enlarged with the window: the list takes the room, its columns
    // widen alike, and the buttons beside it keep to its right edge.
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    // "Добавить": a new row after the last, from an empty entry.
    void OnAdd();
    // "Изменить": the selected row, through a copy of its texts.
    void OnEdit();
    // "Удалить": the selected row, without a question.
    void OnDelete();

private:
    // The selected row, or -1.
    int SelectedRow() const;

    // The template's column widths in pixels, for the list at its template size.
    void FitColumns();

    FieldRef::List list_;
    QSize templateSize_; // the page as the template lays it out
    QRect templateList_; // the list's rectangle in it
    std::vector<std::pair<QWidget *, QPoint>>
        besideList_; // the controls right of the list, where the template puts them
    QList<int> templateWidths_;
    QTreeView *listView_ = nullptr;
    ListRowsModel *model_ = nullptr;
    QLabel *listNote_ = nullptr;
};

// A list page over the record's list `list` of `Entry`, one column per
// `columns` entry, edited row by row in a `Dialog`. `Id` names the page's
// controls (List, Add, Change, Delete).
template<class Entry, class Id, class Dialog> class EntryListPage : public ListPage {
protected:
    void Fill() override
    {
        QList<QStringList> rows;
        rows.reserve(qsizetype((record_.*list_).size()));
        for (const Entry &entry : record_.*list_)
            rows.append(RowOf(entry, columns_));
        SetRows(std::move(rows));
    }

    void WriteRows() override
    {
        std::vector<Entry> entries;
        entries.reserve(size_t(Rows().size()));
        for (const QStringList &row : Rows())
            entries.push_back(EntryOf(row, columns_));
        record_.*list_ = std::move(entries);
    }

    EntryListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                  std::vector<Entry> ApplicantRecord::*list, std::span<const ListColumn<Entry>> columns,
                  QWidget *parent)
        : ListPage(record, pageTemplate,
                   std::is_same_v<Entry, ChildEntry> ? FieldRef::List::Child : FieldRef::List::WorkPlace, parent),
          list_(list),
          columns_(columns)
    {
        QStringList headings;
        QList<int> widths;
        for (const ListColumn<Entry> &column : columns_) {
            headings.append(column.heading.toString());
            widths.append(column.width);
        }
        Attach(FindControl<QTreeView>(this, Id::List), FindControl<QPushButton>(this, Id::Add),
               FindControl<QPushButton>(this, Id::Change), FindControl<QPushButton>(this, Id::Delete), headings,
               widths);
        Reload();
    }

    bool RunItemDialog(QStringList &texts) override
    {
        Entry entry = EntryOf(texts, columns_);
        Dialog dialog(&entry, window());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        texts = RowOf(entry, columns_);
        return true;
    }

private:
    std::vector<Entry> ApplicantRecord::*list_;
    std::span<const ListColumn<Entry>> columns_;
};

// Tab "Дети": the applicant's children (template 132).
class ChildrenPage : public EntryListPage<ChildEntry, ChildrenPageId, ChildDialog> {
    Q_OBJECT
public:
    ChildrenPage(ApplicantRecord &record, QWidget *parent);
};

// Tab "Места работы": the work history (template 133).
class WorkPlacesPage : public EntryListPage<WorkPlaceEntry, WorkPlacesPageId, WorkPlaceDialog> {
    Q_OBJECT
public:
    WorkPlacesPage(ApplicantRecord &record, QWidget *parent);
};
