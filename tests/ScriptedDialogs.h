#pragma once

// The window's and the preview's questions answered from a script, so that a
// test never blocks on a modal dialog and sees every question that was asked.
#include "record/ApplicantRecord.h"
#include "tests/PrintTestSupport.h"
#include "tests/TestSupport.h"
#include "window/UserDialogs.h"

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Each question takes the next answer queued for it. A question with no
// answer queued is noted in `unexpected` and answered as the clerk's cancel
// would be (no exit, no printer, no path, the incomplete file kept, a file
// that looks like no record not kept, the unsaved work kept, a draft left
// for later): a test that checks `unexpected` cannot pass on a question it
// did not foresee.
class ScriptedDialogs : public UserDialogs {
public:
    std::deque<std::optional<QString>> openPaths;
    std::deque<std::optional<QString>> savePaths;
    std::deque<std::optional<QString>> printerPdfs; // a PDF file to print into, or cancel
    std::deque<std::optional<QString>> pdfPaths;    // where the preview's PDF goes, or cancel
    std::deque<bool> exitAnswers;
    std::deque<bool> replaceAnswers; // "Заменить несохранённые данные?"
    std::deque<bool> keepIncompleteAnswers;
    std::deque<bool> keepUnlikelyAnswers;
    std::deque<bool> heldAnswers;                 // "Открыть всё равно"
    std::deque<ChangedFileAnswer> changedAnswers; // the file changed on disk
    QStringList heldQuestions;                    // who holds the record, as told
    QStringList changedQuestions;                 // "path: change"
    std::deque<LossAnswer> lossAnswers;
    std::deque<DraftAnswer> draftAnswers;

    QStringList errors;  // "title: message"
    QStringList notices; // "title: message"
    QStringList remembered;
    std::vector<Replacement> replacements; // what each "Заменить несохранённые данные?" was for
    QStringList proposedSavePaths;
    QStringList proposedPdfNames;
    QStringList incompleteQuestions; // what the window showed while asking, as "surname children places"
    std::function<void()> whileAskingIncomplete;
    QStringList unlikelyQuestions;
    QStringList draftQuestions;
    std::vector<bool> draftsRestorable; // whether each draft question offered «Восстановить»
    std::function<void()> whileAskingDraft;
    QStringList lossQuestions; // the lines each question listed, joined
    QStringList unexpected;
    int exitQuestions = 0;
    int replaceQuestions = 0;
    std::vector<PrintJobKind> printerQuestions;
    std::vector<int> sheetsAsked;           // the sheets each print dialog was told of
    std::vector<qsizetype> errorsWhenAsked; // how many errors had been shown by then
    bool printersInstalled = true;
    bool printServiceDown = false;

    bool PrintersInstalled() override { return printersInstalled; }
    bool PrintServiceDown() override { return printServiceDown; }
    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job, int sheets) override
    {
        printerQuestions.push_back(job);
        sheetsAsked.push_back(sheets);
        errorsWhenAsked.push_back(errors.size());
        const std::optional<QString> pdf = Next(printerPdfs, QStringLiteral("printer"), std::optional<QString>());
        return pdf ? PdfFilePrinter(*pdf) : nullptr;
    }
    std::optional<QString> AskOpenPath() override
    {
        return Next(openPaths, QStringLiteral("open"), std::optional<QString>());
    }
    std::optional<QString> AskSavePath(const QString &proposed) override
    {
        proposedSavePaths.append(proposed);
        return Next(savePaths, QStringLiteral("save"), std::optional<QString>());
    }
    void RememberRecordFile(const QString &path) override { remembered.append(path); }
    bool ConfirmExit() override
    {
        ++exitQuestions;
        return Next(exitAnswers, QStringLiteral("exit"), false);
    }
    bool ConfirmReplaceUnsaved(Replacement by) override
    {
        ++replaceQuestions;
        replacements.push_back(by);
        return Next(replaceAnswers, QStringLiteral("replace unsaved"), false);
    }
    bool OpenHeldRecord(const QString &path, const QString &heldBy) override
    {
        Q_UNUSED(path);
        heldQuestions.append(heldBy);
        return Next(heldAnswers, QStringLiteral("held record"), false);
    }
    ChangedFileAnswer AskReplaceChangedFile(const QString &path, const QString &change) override
    {
        changedQuestions.append(path + QStringLiteral(": ") + change);
        return Next(changedAnswers, QStringLiteral("changed file"), ChangedFileAnswer::Cancel);
    }
    void ShowError(const QString &title, const QString &message) override
    {
        errors.append(title + QStringLiteral(": ") + message);
    }
    void ShowNotice(const QString &title, const QString &message) override
    {
        notices.append(title + QStringLiteral(": ") + message);
    }
    bool KeepIncompleteLoad(const QString &path, int firstMissingLine, const ApplicantRecord &loaded) override
    {
        incompleteQuestions.append(IncompleteLoadQuestion(path, firstMissingLine, loaded));
        if (whileAskingIncomplete)
            whileAskingIncomplete();
        return Next(keepIncompleteAnswers, QStringLiteral("keep incomplete"), true);
    }
    bool KeepUnlikelyRecord(const QString &path, const QString &doubt, const ApplicantRecord &loaded) override
    {
        unlikelyQuestions.append(UnlikelyRecordQuestion(path, doubt, loaded));
        return Next(keepUnlikelyAnswers, QStringLiteral("keep unlikely record"), false);
    }
    DraftAnswer AskAboutDraft(const QString &question, bool restorable) override
    {
        draftQuestions.append(question);
        draftsRestorable.push_back(restorable);
        if (whileAskingDraft)
            whileAskingDraft();
        return Next(draftAnswers, QStringLiteral("draft"), DraftAnswer::Later);
    }
    LossAnswer AskPrintDespiteLoss(const QStringList &losses) override
    {
        lossQuestions.append(losses.join(u'\n'));
        return Next(lossAnswers, QStringLiteral("loss"), LossAnswer::Cancel);
    }
    std::optional<QString> AskPdfPath(const QString &proposedName) override
    {
        proposedPdfNames.append(proposedName);
        return Next(pdfPaths, QStringLiteral("pdf"), std::optional<QString>());
    }

private:
    template<class T> T Next(std::deque<T> &queue, const QString &what, T otherwise)
    {
        if (queue.empty()) {
            unexpected.append(what);
            return otherwise;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};
