// Development aid: draws the window's five tabs, a page with an advisory note
// open beside its field, the two item dialogs, the exit question and the
// preview with a finding picked, filled with a sample applicant, into PNG
// files for docs/.
//
//   Xvfb :99 & DISPLAY=:99 build/tools/blankir-screenshots docs
//
// The pictures come from the widgets themselves (QWidget::grab), so they show
// the window without the window manager's frame; the note's picture comes
// from the screen, since its tooltip is a window of its own.
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "pages/ItemDialogs.h"
#include "pages/NoteMarks.h"
#include "pages/Page.h"
#include "record/ApplicantRecord.h"
#include "record/RecordFile.h"
#include "tools/SampleRecord.h"
#include "window/MainDialog.h"
#include "window/PreviewWindow.h"
#include "window/StartWindow.h"
#include "window/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QTreeView>

#include <utility>

namespace {

// Answers nothing: the screenshots never get as far as a question.
class SilentDialogs : public UserDialogs {
public:
    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind, int) override { return nullptr; }
    std::optional<QString> AskOpenPath() override { return std::nullopt; }
    std::optional<QString> AskSavePath(const QString &) override { return std::nullopt; }
    void RememberRecordFile(const QString &) override { }
    bool ConfirmExit() override { return true; }
    void ShowError(const QString &, const QString &message) override { QTextStream(stderr) << message << '\n'; }
    void ShowNotice(const QString &, const QString &message) override { QTextStream(stderr) << message << '\n'; }
};

bool Save(QWidget *widget, const QString &path)
{
    QApplication::processEvents();
    const bool ok = widget->grab().save(path);
    QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: blankir-screenshots OUTPUT-FOLDER\n";
        return 2;
    }
    const QDir out(args.at(1));
    QTranslator qtTexts;
    if (!InstallQtRussian(qtTexts))
        QTextStream(stderr) << "Qt's Russian texts are missing (qt6-translations-l10n)\n";

    // The sample goes in the way a clerk's file does.
    QTemporaryDir temp;
    const QString sample = temp.filePath(QStringLiteral("sample.vkt"));
    const ApplicantRecord filled = SampleRecord();
    if (const Result<> written = WriteRecordFile(sample, filled); !written)
        QTextStream(stderr) << "sample not written: " << written.Error().Text() << '\n';

    ApplicantRecord record;
    SilentDialogs dialogs;
    MainDialog window(record, dialogs);
    window.show();
    window.LoadChosenFile(sample);

    const std::pair<Tab, const char *> pictures[] = {
        {Tab::Personal, "window-1-personal"},
        {Tab::Document, "window-2-document"},
        {Tab::ForeignPassport, "window-3-foreign-passport"},
        {Tab::Children, "window-4-children"},
        {Tab::WorkPlaces, "window-5-work-places"},
    };
    bool ok = true;
    for (const auto &[tab, name] : pictures) {
        window.Tabs()->setCurrentIndex(MainDialog::TabIndex(tab));
        // Show a selected row on the list pages, as when about to edit it.
        if (auto *list = window.CurrentPage()->findChild<QTreeView *>())
            if (list->model()->rowCount() > 0)
                list->setCurrentIndex(list->model()->index(0, 0));
        ok = Save(&window, out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"))) && ok;
    }

    // A passport series typed one digit short, its note open as the mouse
    // would open it over the mark.
    window.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Document));
    if (auto *series = FindControl<QLineEdit>(window.CurrentPage(), PassportId::Series)) {
        series->setText(QStringLiteral("46 0"));
        const QPoint under = series->mapToGlobal(QPoint(series->width() - series->height() / 2, series->height()));
        QToolTip::showText(under, NoteBeside(series), series);
        QApplication::processEvents();
        QRect area = window.frameGeometry();
        for (QWidget *tip : QApplication::topLevelWidgets())
            if (tip->isVisible() && tip->inherits("QTipLabel"))
                area = area.united(tip->geometry());
        const QString path = out.filePath(QStringLiteral("window-6-note.png"));
        const bool saved = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
        QTextStream(saved ? stdout : stderr) << (saved ? "wrote " : "could not write ") << path << '\n';
        ok = saved && ok;
        QToolTip::hideText();
    }

    ChildEntry child = filled.children.front();
    ChildDialog childDialog(&child, &window);
    childDialog.show();
    ok = Save(&childDialog, out.filePath(QStringLiteral("dialog-child.png"))) && ok;
    childDialog.hide();

    WorkPlaceEntry place = filled.workPlaces.front();
    WorkPlaceDialog placeDialog(&place, &window);
    placeDialog.show();
    ok = Save(&placeDialog, out.filePath(QStringLiteral("dialog-work-place.png"))) && ok;
    placeDialog.hide();

    // The preview of a record whose first child's name is too long for its
    // column, with that finding picked in the list.
    ApplicantRecord lossy = filled;
    lossy.children.front().fullName += QStringLiteral(" (Константинопольская-Воскресенская)");
    PreviewWindow preview(lossy, dialogs, SystemClockNow, {});
    preview.resize(1100, 800);
    preview.show();
    QElapsedTimer waited;
    waited.start();
    while (!preview.Checked() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    preview.SetZoom(PreviewWindow::Zoom::FitWidth);
    QApplication::processEvents();
    QListView *findings = preview.FindingsList();
    for (int i = 0; i < findings->model()->rowCount(); ++i) {
        const QModelIndex row = findings->model()->index(i, 0);
        if (row.data().toString().startsWith(QStringLiteral("Заявление, лист 1"))) {
            findings->setCurrentIndex(row);
            Q_EMIT findings->clicked(row);
            break;
        }
    }
    findings->scrollToTop();
    while (preview.PageImage().isNull() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ok = Save(&preview, out.filePath(QStringLiteral("preview.png"))) && ok;
    preview.hide();

    // The exit question as the program asks it, to show Qt's buttons in Russian.
    QtUserDialogs real(&window);
    QTimer::singleShot(200, &window, [&] {
        if (QWidget *question = QApplication::activeModalWidget()) {
            ok = Save(question, out.filePath(QStringLiteral("dialog-exit.png"))) && ok;
            question->close();
        }
    });
    real.ConfirmExit();
    return ok ? 0 : 1;
}
