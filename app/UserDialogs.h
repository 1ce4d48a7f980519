#pragma once

#include "PrintJobs.h"

#include <QString>
#include <optional>

class QWidget;

// Every modal question the program asks goes through here, so that tests can
// script the answers and never block on a dialog.
class UserDialogs : public PrinterChooser {
public:
    // A path to open or to save to; nothing when the clerk cancels.
    virtual std::optional<QString> AskOpenPath() = 0;
    virtual std::optional<QString> AskSavePath() = 0;
    virtual bool ConfirmExit() = 0;
    // Whether the system has any printer at all to offer in a print dialog.
    virtual bool PrintersInstalled() { return true; }
    virtual void ShowError(const QString &title, const QString &message) = 0;
    // The file broke off before line `firstMissingLine`: keep what it held
    // (true), or go back to what the form held before the load (false).
    // Keeping is what the file reader has already done, so that is the answer
    // of an implementation that does not ask.
    virtual bool KeepIncompleteLoad(const QString &path, int firstMissingLine)
    {
        Q_UNUSED(path);
        Q_UNUSED(firstMissingLine);
        return true;
    }
};

// The print dialog's title, which tells the two jobs apart:
// «Печать 1 из 2: сведения и заявление (3 листа, книжная)».
QString PrintDialogTitle(PrintJobKind job, int sheets);

// The real dialogs of Qt, modal over `parent`.
class QtUserDialogs : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget *parent = nullptr) : parent_(parent) { }
    void SetParent(QWidget *parent) { parent_ = parent; }

    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job, int sheets) override;
    bool PrintersInstalled() override;
    std::optional<QString> AskOpenPath() override;
    std::optional<QString> AskSavePath() override;
    bool ConfirmExit() override;
    void ShowError(const QString &title, const QString &message) override;
    bool KeepIncompleteLoad(const QString &path, int firstMissingLine) override;

private:
    QWidget *parent_;
    QString lastFolder_;
};
