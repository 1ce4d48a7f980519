#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

// A list page's rows as the view asks for them: one text per column, and the
// row's notes as its first column's mark, tooltip and accessible description.
// The view asks only for the rows it shows, so a list of ten thousand
// entries costs no more to show than one of ten.
class ListRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    ListRowsModel(const QStringList &headings, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<QStringList> &Rows() const { return rows_; }
    // The row's texts, one per column.
    const QStringList &Row(int row) const { return rows_[row]; }

    // Every row at once, with no notes.
    void SetRows(QList<QStringList> rows);
    void AppendRow(const QStringList &texts);
    void ReplaceRow(int row, const QStringList &texts);
    void RemoveRow(int row);
    // One note per row (missing ones are empty); only rows whose note changed
    // are repainted.
    void SetNotes(QStringList notes);

private:
    QStringList headings_;
    QList<QStringList> rows_;
    QStringList notes_;
    QIcon noteIcon_;
};
