#pragma once

#include "engine/codes/CodeTableFile.h"
#include "engine/files/DeclarationFile.h"
#include "engine/files/Journal.h"
#include "engine/files/LineChecks.h"
#include "engine/files/ProblemStore.h"
#include "engine/model/RxMem.h"

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace solvanta {

class Progress;

// An open declaration file: its lines (with their history of changes), the
// line checks and the problems they found, and the file's name and form.
// It outlives the windows that show it; they are handed it when they are
// made and reach nothing else of it.
class Document : private RxMem::Recorder {
public:
    // The line checks take their code lists from `codes`.
    explicit Document(CodeTableFile codes = {});
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    RxMem& table() { return table_; }
    const RxMem& table() const { return table_; }
    ProblemStore& problems() { return problems_; }
    const LineChecker& checker() const { return *checker_; }
    const CodeTableFile& codes() const { return codes_; }

    // The file the lines came from or were last written to, and its form;
    // empty before a load.
    const QString& path() const { return path_; }
    FileForm form() const { return form_; }

    // Reads the file in place of the lines held, which it becomes. Throws as
    // loadDeclaration does, leaving the table empty and the name unchanged.
    // The problems are not checked here: that is a step of its own, which
    // the user may follow and cancel.
    LoadReport load(const QString& path, FileForm form, Progress* progress = nullptr,
                    const LoadOptions& options = {});
    // The same with another reader of lines (a spreadsheet's): `read` fills
    // the table; the file becomes the document's, to be written in `form`.
    LoadReport loadWith(const QString& path, FileForm form,
                        const std::function<LoadReport(RxMem&)>& read, bool sheet = false);
    // The lines came from a spreadsheet (until a file is written).
    bool isSheet() const { return sheet_; }
    // What writing the lines in that form would not carry as it stands: what
    // the load said of the file as a whole and did not take as it stood (a
    // missing column, text after a Ctrl+Z), the notes still standing on the
    // cells, and the values the form cannot carry (checkWrite). Asked before
    // every write; empty when there is nothing to ask.
    LoadReport checkWrite(FileForm form, std::size_t keptNotes = 20) const;
    // Writes every line to the file in that form; the file written becomes
    // the document's file and the reference of what changed. The current
    // line stays current. What checkWrite tells is written as the user agreed
    // to: each value in its own columns.
    void write(const QString& path, FileForm form, Progress* progress = nullptr);

    // Reads the code lists again, as the code-table file has them now.
    void reloadCodeLists();

    bool hasUnsavedChanges() const { return table_.hasUnsavedChanges(); }

    // ---- the journal of changes -------------------------------------------
    // Every change is kept, as it is made, in a journal of this document's
    // own in `folder` (the user's data folder by default), held by a lock
    // while the document lives: a crash or a power cut loses nothing. The
    // journal begins with the first change and ends when the lines are
    // written, or given up with discardChanges().
    void setJournalFolder(const QString& folder) { journalFolder_ = folder; }
    static QString defaultJournalFolder();
    QString journalPath() const { return journal_ ? journal_->path() : QString(); }
    // Every change so far is in the journal on the disk when this returns
    // (its thread writes them a moment after they are made).
    void syncJournal() const {
        if (journal_) journal_->sync();
    }
    // Why changes are no longer kept in the journal (it could not be made,
    // or a write to it failed, as on a full disk), the first time it is
    // asked after that happened; empty otherwise. The work goes on without.
    QString takeJournalProblem();
    // Called, from the journal's own thread, when a write to the journal
    // fails; the window then asks takeJournalProblem() on its own thread.
    void onJournalProblem(std::function<void()> handler);
    // The user gave up the changes (closing without writing): the journal goes.
    void discardChanges();
    // The window that showed the file closed: the changes are given up and
    // other windows no longer hear that the file is open here.
    void closeFile();
    // Another window or program that has the same file open (its process
    // number), as it tells by a lock it holds while the file is open; 0
    // when none does.
    qint64 openElsewhere() const { return openElsewhere_; }
    // What the loaded (or last written) file was when it was read.
    const FileIdentity& identity() const { return identity_; }
    // The file on disk is no longer what was loaded or written: another
    // program (or another window) changed it since.
    bool changedOnDisk() const;
    // Makes a journal's changes again on the lines just loaded from its
    // file, which must be the same bytes (IoError otherwise, saying so);
    // then the old journal goes, the changes being in this one's.
    void recover(const JournalReading& journal, const QString& journalPath);

private:
    void recorded(const HistoryStep& step, const RxMem& table) override;
    void undone() override;
    void redone() override;
    bool wantsSteps(bool undo, std::size_t steps) override;
    void replayedStep(const HistoryStep& step, bool undo, const RxMem& table) override;
    JournalWriter* journal(); // made with the first change
    void endJournal();
    void holdFile(); // the lock that tells other windows the file is open here

    CodeTableFile codes_;
    RxMem table_;
    std::unique_ptr<LineChecker> checker_;
    ProblemStore problems_{table_};
    QString path_;
    FileForm form_ = FileForm::Position;
    bool sheet_ = false;
    std::vector<LoadNote> fileLosses_; // what the load did not take, said of the whole file
    FileIdentity identity_;
    QString journalFolder_;
    // Held while the journal is written: declared first, so it is let go
    // only after the journal's thread has written and closed it.
    std::unique_ptr<QLockFile> journalLock_;
    std::unique_ptr<JournalWriter> journal_;
    // Where the table keeps the lines of the file last written, when not in
    // file order; empty after a load.
    std::vector<std::uint32_t> writtenSlots_;
    bool utf8_ = false; // the file was read as UTF-8
    // Of the history's steps, those the journal holds that stand, and those
    // it holds that were undone: an undo or redo of more than these is
    // written as the steps it makes, not as an undo or redo the journal
    // could not make again.
    std::size_t journalStanding_ = 0, journalUndone_ = 0;
    std::size_t replaying_ = 0; // steps of the undo or redo under way
    bool asSteps_ = false;      // that undo or redo goes to the journal step by step
    bool firstOfUndo_ = false;
    std::unique_ptr<QLockFile> fileLock_;
    qint64 openElsewhere_ = 0;
    bool journalFailed_ = false;
    QString journalProblem_; // why the journal could not be made
    std::function<void()> onJournalProblem_;
    bool journalProblemTold_ = false;
};

} // namespace solvanta
