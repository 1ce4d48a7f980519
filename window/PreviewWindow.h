#pragma once

#include "fitcheck/FitCheck.h"
#include "forms/SheetJobs.h"
#include "forms/SheetTime.h"
#include "print/PrintJobs.h"
#include "record/ApplicantRecord.h"
#include "record/Notes.h"

#include <QDialog>
#include <QImage>
#include <QRectF>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QScrollArea;
class UserDialogs;
class PreviewPage;
class FindingsModel;

// The sheets as they will come out: every page of both jobs drawn by the code
// that prints, on the default printer's printable area, beside the list of
// what will not fit and the notes on the record. Pages are drawn one at a
// time, off the window's thread, as they are shown; so is the check.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { FitPage, FitWidth, Actual };

    // `print` runs the window's print flow for the record shown.
    PreviewWindow(const ApplicantRecord &record, UserDialogs &dialogs, const Clock &clock, std::function<void()> print,
                  QWidget *parent = nullptr);
    ~PreviewWindow() override;

    int PageCount() const { return int(pages_.size()); }
    int CurrentPage() const { return current_; }
    // The page's printable area in device pixels: wider than tall for the request.
    QSize PagePixels(int page) const { return pages_.at(page).pixels; }
    void ShowPage(int page);
    void SetZoom(Zoom zoom);

    // The losses, then the notes; empty until the check has run.
    const std::vector<FitFinding> &Losses() const { return losses_; }
    const std::vector<Note> &Notes() const { return notes_; }
    bool Checked() const { return checked_; }
    // The heading, the losses, then the notes' heading and the notes, one a row.
    QListView *FindingsList() const { return findings_; }
    // What the page label says: the sheet as the findings name it, and the page's place.
    QString PageLabel() const;
    // The place of the finding picked in the list, in logical units of the page shown; empty when none.
    QRectF Highlight() const { return highlight_; }
    // The page shown as it is drawn now; null until its drawing has arrived.
    QImage PageImage() const;

private Q_SLOTS:
    void OnSavePdf();
    void OnFindingChosen(const QModelIndex &index);

private:
    // A sheet as the default printer prints it.
    struct PageInfo {
        SheetInfo sheet;
        QSize pixels;
        int dpi;
    };
    void Relayout();
    void RequestDrawing();
    void ShowFindings();
    // Pages from the keyboard: PgUp/PgDn (scrolling first where the page is
    // taller than its area), Home and End; true when `key` was one of them.
    bool OnPageKey(int key);

    ApplicantRecord record_;
    UserDialogs &dialogs_;
    Clock clock_;
    SheetTime printTime_;
    std::function<void()> print_;
    std::vector<PageInfo> pages_;
    int current_ = 0;
    Zoom zoom_ = Zoom::FitPage;
    std::vector<FitFinding> losses_;
    std::vector<Note> notes_;
    bool checked_ = false;
    QRectF highlight_;
    int drawingFor_ = -1; // the page and size last asked for
    QSize drawingSize_;
    std::shared_ptr<bool> alive_;
    // The check and the pages' drawings run on threads of the preview's own.
    // Qt paints widgets with the help of the global thread pool and waits for
    // it: with the check of a large record holding its threads, every repaint
    // of the window waited for the check, for the better part of a second.
    QThreadPool threads_;

    PreviewPage *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QListView *findings_ = nullptr;
    FindingsModel *findingsModel_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QPushButton *previous_ = nullptr;
    QPushButton *next_ = nullptr;
    QComboBox *zoomBox_ = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
