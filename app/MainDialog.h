#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>

struct ApplicantRecord;
class Page;
class QTabBar;
class UserDialogs;

// The program's window (template 102): five tabs over one page at a time, and
// "Сохранить", "Загрузить", "Печать", "Выход".
//
// Every action that needs the record to be current commits the page shown and
// makes a new one from the record: a tab change, save, print, and a load once
// a file has been chosen.
class MainDialog : public QDialog {
    Q_OBJECT
public:
    MainDialog(ApplicantRecord &record, UserDialogs &dialogs, QWidget *parent = nullptr);

    // Writes the page shown into the record and deletes it.
    void CommitCurrentPage();
    // Makes the page of the selected tab from the record.
    void CreateSelectedPage();

    // The second half of "Загрузить", for a path already chosen (the open
    // dialog, or a file named when the program was started).
    void LoadChosenFile(const QString &path);

    Page *CurrentPage() const { return currentPage; }
    QTabBar *TabControl() const { return tabControl; }

public Q_SLOTS:
    void OnTabChanged();
    void OnSave();
    void OnLoad();
    void OnPrint();
    // Esc on the window, "Выход" and the close box: leave only after the
    // clerk confirms; nothing is saved.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void RefreshListCaptions();
    void SelectNeighbourTab(int step);

    ApplicantRecord &record;
    UserDialogs &dialogs;
    QTabBar *tabControl = nullptr;
    QRect tabArea; // the whole tab control: the row of tabs and the page area below
    QIcon appIcon;
    Page *currentPage = nullptr;
};
