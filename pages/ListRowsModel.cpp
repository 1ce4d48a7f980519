/*
 * Serves a flat table of texts to a view, with the notes in a second list parallel to the rows.
 * Whatever changes the number of rows resizes both lists between the begin and end calls that keep
 * the view's indexes and selection right, so data() can index the notes by row. Notes come
 * separately through SetNotes, once the rows they belong to are in place.
 */
#include "pages/ListRowsModel.h"

#include "pages/NoteMarks.h"

ListRowsModel::ListRowsModel(const QStringList &headings, QObject *parent)
    : QAbstractTableModel(parent), headings_(headings), noteIcon_(NoteIcon())
{
}

int ListRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headings_.size());
}

QVariant ListRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const int row = index.row();
    switch (role) {
    // value() gives an empty text where a row holds fewer texts than there are columns.
    case Qt::DisplayRole: return rows_[row].value(index.column());
    case Qt::AccessibleTextRole: {
        // Heard without the heads, a date could be the start or the end,
        // and an empty cell would vanish.
        const QString text = rows_[row].value(index.column());
        if (headings_.size() < 2)
            return text;
        return QStringLiteral("%1: %2").arg(headings_.value(index.column()),
                                            text.isEmpty() ? QStringLiteral("пусто") : text);
    }
    case Qt::ToolTipRole: return notes_[row].isEmpty() ? QVariant() : QVariant(notes_[row]);
    case Qt::AccessibleDescriptionRole:
        return index.column() == 0 && !notes_[row].isEmpty() ? QVariant(notes_[row]) : QVariant();
    case Qt::DecorationRole: return index.column() == 0 && !notes_[row].isEmpty() ? QVariant(noteIcon_) : QVariant();
    default: return {};
    }
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headings_.size())
        return headings_[section];
    return {};
}

void ListRowsModel::SetRows(QList<QStringList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    notes_ = QStringList(rows_.size());
    endResetModel();
}

void ListRowsModel::AppendRow(const QStringList &texts)
{
    // The old size is the new row's index: with 3 rows, row 3 is announced.
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(texts);
    notes_.append(QString());
    endInsertRows();
}

void ListRowsModel::ReplaceRow(int row, const QStringList &texts)
{
    rows_[row] = texts;
    // The row keeps its old note until the next SetNotes.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ListRowsModel::RemoveRow(int row)
{
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    notes_.removeAt(row);
    endRemoveRows();
}

void ListRowsModel::SetNotes(QStringList notes)
{
    // Padded or cut to the row count, so that the comparison below stays in range in both lists.
    notes.resize(rows_.size());
    int first = -1;
    int last = -1;
    for (int row = 0; row < int(rows_.size()); ++row)
        if (notes[row] != notes_[row]) {
            // One range covers all changes: if the notes of rows 2 and 5 differ, rows 2 to 5 are
            // signalled, the unchanged 3 and 4 among them.
            if (first < 0)
                first = row;
            last = row;
        }
    notes_ = std::move(notes);
    if (first >= 0)
        Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1),
                           {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}
