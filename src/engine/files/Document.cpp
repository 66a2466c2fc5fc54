#include "Document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include "engine/util/Errors.h"

#include <optional>

namespace solvanta {

Document::Document(CodeTableFile codes)
    : codes_(std::move(codes)), checker_(std::make_unique<LineChecker>(codes_)) {
    table_.open();
    table_.setRecorder(this);
}

Document::~Document() {
    table_.setRecorder(nullptr);
    // Undone back to the file as it was: nothing to recover. Otherwise the
    // journal stays for the next start (the window asks before it closes
    // with changes, and gives them up with discardChanges()).
    if (journal_ && !table_.hasUnsavedChanges()) endJournal();
}

LoadReport Document::load(const QString& path, FileForm form, Progress* progress,
                          const LoadOptions& options) {
    LoadReport report = loadWith(path, form, [&](RxMem& table) {
        return loadDeclaration(path, form, table, progress, options);
    });
    utf8_ = options.encoding == FileEncoding::Utf8;
    return report;
}

LoadReport Document::loadWith(const QString& path, FileForm form,
                              const std::function<LoadReport(RxMem&)>& read, bool sheet) {
    endJournal();
    LoadReport report = read(table_);
    fileLosses_.clear();
    for (const LoadNote& n : report.notes)
        if (n.line == 0 && n.kind != LoadNote::Notice) fileLosses_.push_back(n);
    writtenSlots_.clear();
    utf8_ = false;
    path_ = path;
    form_ = form;
    sheet_ = sheet;
    identity_ = FileIdentity::of(path);
    holdFile();
    return report;
}

void Document::write(const QString& path, FileForm form, Progress* progress) {
    // Writing walks every line; the line that was current stays current.
    struct KeepCurrent {
        RxMem& table;
        std::optional<RxMem::Bookmark> line =
            table.isEmpty() ? std::nullopt : std::optional(table.bookmark());
        ~KeepCurrent() {
            try {
                if (line) table.gotoBookmark(*line);
            } catch (const Error&) {
                // the line is gone: the cursor stays where the writer left it
            }
        }
    } keep{table_};
    writeDeclaration(path, form, table_, progress);
    table_.markSaved();
    fileLosses_.clear(); // the file written is the new reference
    utf8_ = false;
    // The next journal names lines by the places the table keeps them in.
    writtenSlots_.clear();
    const std::vector<std::uint32_t>& places = table_.lineSlots();
    for (std::size_t row = 0; row < places.size(); ++row)
        if (places[row] != row) {
            writtenSlots_ = places;
            break;
        }
    path_ = path;
    form_ = form;
    sheet_ = false;
    identity_ = FileIdentity::of(path);
    holdFile();
    // Written: nothing is left to recover.
    endJournal();
}

LoadReport Document::checkWrite(FileForm form, std::size_t keptNotes) const {
    LoadReport lines = solvanta::checkWrite(table_, form, keptNotes);
    LoadReport report;
    report.keep = keptNotes;
    for (const LoadNote& n : fileLosses_)
        report.add(n);
    report.lines = lines.lines;
    report.noteCount += lines.noteCount;
    report.lossCount += lines.lossCount;
    for (LoadNote& n : lines.notes)
        report.notes.push_back(std::move(n));
    return report;
}

void Document::holdFile() {
    fileLock_.reset();
    openElsewhere_ = 0;
    const QString folder = journalFolder_.isEmpty() ? defaultJournalFolder() : journalFolder_;
    if (!QDir().mkpath(folder)) return;
    const QString name = QFileInfo(path_).absoluteFilePath();
    auto lock = std::make_unique<QLockFile>(folder + u'/' + QString::number(qHash(name), 16) +
                                            QStringLiteral(".abierto.lock"));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        fileLock_ = std::move(lock);
        return;
    }
    qint64 pid = 0;
    QString host, app;
    if (lock->getLockInfo(&pid, &host, &app)) openElsewhere_ = pid;
}

QString Document::defaultJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recuperacion");
}

void Document::discardChanges() {
    endJournal();
}

void Document::closeFile() {
    endJournal();
    fileLock_.reset();
    openElsewhere_ = 0;
}

bool Document::changedOnDisk() const {
    if (path_.isEmpty() || identity_.size < 0) return false;
    const QFileInfo now(path_);
    if (!now.exists()) return false;
    if (now.size() != identity_.size ||
        now.lastModified().toMSecsSinceEpoch() != identity_.modified)
        return true;
    return !FileIdentity::of(path_).sameBytes(identity_);
}

void Document::recover(const JournalReading& journal, const QString& journalPath) {
    if (!journal.header.file.sameBytes(identity_))
        throw IoError(QStringLiteral("«%1» cambió después de las correcciones sin grabar: no se "
                                     "pueden aplicar sobre él. El registro de correcciones se "
                                     "conserva.")
                          .arg(QFileInfo(path_).fileName()));
    try {
        replayJournal(journal, table_);
    } catch (const Error&) {
        endJournal(); // a part of the journal's changes is no recovery
        throw;
    }
    // The old journal goes only once its changes are safe in this one's.
    syncJournal();
    if (journalFailed_ || (journal_ && !journal_->failure().isEmpty())) return;
    QFile::remove(journalPath);
}

JournalWriter* Document::journal() {
    if (journal_ || journalFailed_) return journal_.get();
    const QString folder = journalFolder_.isEmpty() ? defaultJournalFolder() : journalFolder_;
    try {
        if (!QDir().mkpath(folder))
            throw IoError(QStringLiteral("No se pudo crear la carpeta «%1».").arg(folder));
        // One journal per open document: the file's name, this process and
        // a number.
        const QString stem =
            QStringLiteral("%1-%2-%3")
                .arg(QString::number(qHash(identity_.path.isEmpty() ? path_ : identity_.path), 16))
                .arg(QCoreApplication::applicationPid())
                .arg(reinterpret_cast<quintptr>(this), 0, 16);
        const QString path = folder + u'/' + stem + QStringLiteral(".jrn");
        journalLock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        journalLock_->setStaleLockTime(0);
        if (!journalLock_->tryLock(0)) throw IoError(QStringLiteral("El registro está tomado."));
        JournalHeader header;
        header.file = identity_;
        if (header.file.path.isEmpty()) header.file.path = QFileInfo(path_).absoluteFilePath();
        header.form = form_;
        header.sheet = sheet_;
        header.processId = QCoreApplication::applicationPid();
        header.started = QDateTime::currentDateTime();
        header.lineSlots = writtenSlots_;
        header.utf8 = utf8_;
        journal_ = std::make_unique<JournalWriter>(path, header);
        journal_->onFailure(onJournalProblem_);
    } catch (const Error& e) {
        // Without a journal the work goes on, as it did before journals;
        // the window says so.
        journalFailed_ = true;
        journalProblem_ = e.message();
        journalLock_.reset();
    }
    return journal_.get();
}

void Document::onJournalProblem(std::function<void()> handler) {
    onJournalProblem_ = std::move(handler);
    if (journal_) journal_->onFailure(onJournalProblem_);
}

QString Document::takeJournalProblem() {
    if (journalProblemTold_) return {};
    const QString why = journal_ ? journal_->failure() : journalProblem_;
    if (!why.isEmpty()) journalProblemTold_ = true;
    return why;
}

void Document::endJournal() {
    if (journal_) journal_->remove();
    journal_.reset();
    journalLock_.reset();
    journalStanding_ = journalUndone_ = 0;
    journalFailed_ = false;
    journalProblem_.clear();
    journalProblemTold_ = false;
}

void Document::recorded(const HistoryStep& step, const RxMem& table) {
    JournalWriter* j = journal();
    if (!j) return;
    j->recorded(step, table);
    ++journalStanding_;
    journalUndone_ = 0; // a new change: nothing is left to redo
}

bool Document::wantsSteps(bool undo, std::size_t steps) {
    replaying_ = steps;
    firstOfUndo_ = true;
    asSteps_ = journal() && (undo ? journalStanding_ : journalUndone_) < steps;
    return asSteps_;
}

void Document::replayedStep(const HistoryStep& step, bool undo, const RxMem& table) {
    JournalWriter* j = journal();
    if (!j) return;
    if (!undo) {
        j->recorded(step, table); // made again as it was first made
        return;
    }
    // Taken back by the step that undoes it; the steps of one undo stay
    // one change.
    HistoryStep back = inverseStep(step);
    back.joined = !firstOfUndo_;
    firstOfUndo_ = false;
    j->recorded(back, table);
}

void Document::undone() {
    JournalWriter* j = journal();
    if (!j) return;
    if (asSteps_) {
        // The journal's history now ends with steps the table's has not:
        // what the journal holds is no longer the table's to undo or redo.
        journalStanding_ = journalUndone_ = 0;
    } else {
        j->undone();
        journalStanding_ -= replaying_;
        journalUndone_ += replaying_;
    }
    asSteps_ = false;
}

void Document::redone() {
    JournalWriter* j = journal();
    if (!j) return;
    if (asSteps_) {
        journalUndone_ = 0; // the steps made again dropped what was left to redo
    } else {
        j->redone();
        journalUndone_ -= replaying_;
    }
    journalStanding_ += replaying_;
    asSteps_ = false;
}

void Document::reloadCodeLists() {
    checker_ = std::make_unique<LineChecker>(codes_);
}

} // namespace solvanta
