#include "pages/ListPages.h"

#include "pages/NoteMarks.h"
#include "pages/Templates.h"

#include "pages/Accessibility.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

namespace {

// What a screen reader calls the list: its tab's word.
QString ListName(FieldRef::List list)
{
    return list == FieldRef::List::Child ? QStringLiteral("Дети") : QStringLiteral("Места работы");
}

} // namespace

ListPage::ListPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, FieldRef::List list, QWidget *parent)
    : Page(record, pageTemplate, list == FieldRef::List::Child ? CheckedLists::Children : CheckedLists::WorkPlaces,
           parent),
      list_(list)
{
}

int ListPage::RowCount() const
{
    return model_->rowCount();
}

void ListPage::Attach(QTreeView *list, QPushButton *add, QPushButton *change, QPushButton *remove,
                      const QStringList &headings, const QList<int> &widths)
{
    listView_ = list;
    model_ = new ListRowsModel(headings, this);
    listView_->setModel(model_);
    listView_->setAccessibleName(ListName(list_));
    templateWidths_ = widths;
    FitColumns();

    connect(add, &QPushButton::clicked, this, &ListPage::OnAdd);
    connect(remove, &QPushButton::clicked, this, &ListPage::OnDelete);
    connect(change, &QPushButton::clicked, this, &ListPage::OnEdit);
    connect(listView_, &QTreeView::doubleClicked, this, &ListPage::OnEdit);
    SayCurrentRowOnFocus(listView_);

    // Notes on the list as a whole (the last ten years of work) stand under the buttons.
    listNote_ = new QLabel(this);
    listNote_->setObjectName(QStringLiteral("listNote"));
    const QRect below = remove->geometry();
    const int side = std::min(below.height(), 16);
    listNote_->setPixmap(NoteIcon().pixmap(side, side));
    listNote_->setGeometry(below.left(), below.bottom() + side / 2, side, side);
    listNote_->setAccessibleName(QStringLiteral("Замечание к списку"));
    listNote_->hide();

    templateSize_ = size();
    templateList_ = listView_->geometry();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != listView_ && child->x() >= templateList_.right())
            besideList_.emplace_back(child, child->pos());
}

void ListPage::FitColumns()
{
    const auto room = [this](int listWidth) {
        return listWidth - 2 * listView_->frameWidth()
            - listView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listView_);
    };
    // The template's widths in pixels, narrowed alike where the list is
    // narrower (its size is in dialog units, from the font): the last
    // column, «Адрес», was cut off at the list's edge. A list wider than
    // the template's widens them alike.
    int total = 0;
    for (int width : templateWidths_)
        total += width;
    const int atTemplate = room(templateList_.isValid() ? templateList_.width() : listView_->width());
    double scale = total > atTemplate && total > 0 ? double(atTemplate) / total : 1.0;
    if (templateList_.isValid() && listView_->width() > templateList_.width() && atTemplate > 0)
        scale *= double(room(listView_->width())) / atTemplate;
    for (int i = 0; i < int(templateWidths_.size()); ++i)
        listView_->setColumnWidth(i, int(templateWidths_[i] * scale));
}

void ListPage::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    if (!listView_ || templateSize_.isEmpty())
        return;
    const QSize grown = (size() - templateSize_).expandedTo(QSize(0, 0));
    listView_->setGeometry(templateList_.adjusted(0, 0, grown.width(), grown.height()));
    for (const auto &[control, at] : besideList_)
        control->move(at + QPoint(grown.width(), 0));
    FitColumns();
}

void ListPage::ShowNotes(const std::vector<Note> &notes)
{
    // One pass over the notes, whatever the length of the list.
    QStringList rowNotes(model_->rowCount());
    for (const Note &note : notes) {
        if (note.where.list != list_ || note.where.entry < 0 || note.where.entry >= rowNotes.size())
            continue;
        QString &text = rowNotes[note.where.entry];
        if (!text.isEmpty())
            text.append(u'\n');
        text.append(note.text);
    }
    model_->SetNotes(std::move(rowNotes));
    // An empty list is noted once the window asks for every note.
    const QString whole
        = AllNotesRevealed(window()) || RowCount() > 0 ? NotesAt(notes, FieldRef{list_, -1}) : QString();
    listNote_->setToolTip(whole);
    listNote_->setAccessibleDescription(whole);
    listNote_->setVisible(!whole.isEmpty());
    listView_->setAccessibleDescription(whole);
}

QStringList ListPage::ShownNotes() const
{
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const QString note = model_->index(row, 0).data(Qt::ToolTipRole).toString(); !note.isEmpty())
            shown.append(QStringLiteral("Строка %1: %2").arg(row + 1).arg(note));
    if (!listNote_->isHidden())
        shown.append(listNote_->toolTip());
    return shown;
}

int ListPage::SelectedRow() const
{
    const QModelIndexList selected = listView_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void ListPage::OnAdd()
{
    QStringList texts;
    for (int c = 0; c < model_->columnCount(); ++c)
        texts.append(QString());
    if (!RunItemDialog(texts))
        return;
    // Not selected: a new row is only added, the selection stays where it was.
    model_->AppendRow(texts);
    WriteRows();
    OnEdited();
    Q_EMIT RowCountChanged(RowCount());
}

void ListPage::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    QStringList texts = model_->Row(row);
    if (!RunItemDialog(texts))
        return;
    model_->ReplaceRow(row, texts);
    WriteRows();
    OnEdited();
}

void ListPage::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The view would make the next row current and select it, and a second
    // click would delete it without a word: nothing stays selected. The row
    // now in its place is current, and said as such with what went.
    const QString gone = model_->Row(row).value(0);
    listView_->selectionModel()->clear();
    model_->RemoveRow(row);
    WriteRows();
    OnEdited();
    Q_EMIT RowCountChanged(RowCount());
    QString told = QStringLiteral("Удалена строка %1: «%2». ").arg(row + 1).arg(gone);
    if (RowCount() == 0) {
        told += QStringLiteral("Список пуст.");
    } else {
        const int now = std::min(row, RowCount() - 1);
        // The row the list says first when it next takes the focus; not made
        // current now, while the list has not the focus.
        listView_->setProperty(kRowOnFocus, now);
        told += QStringLiteral("Осталось строк: %1; текущая — %2: «%3».")
                    .arg(RowCount())
                    .arg(now + 1)
                    .arg(model_->Row(now).value(0));
    }
    if (QWidget *at = window()->focusWidget())
        ShowFieldNote(at, told);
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
