#pragma once

#include "engine/files/DeclarationFile.h"
#include "engine/model/History.h"
#include "engine/model/RxMem.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace solvanta {

// What a loaded file was: its path, size, time of last change and a hash of
// its bytes, so that a journal is only ever replayed onto the same bytes.
struct FileIdentity {
    QString path;
    qint64 size = -1;
    qint64 modified = 0; // milliseconds since the epoch
    quint64 hash = 0;
    // The file as it is now; size -1 when it cannot be read.
    static FileIdentity of(const QString& path);
    bool sameBytes(const FileIdentity& o) const { return size == o.size && hash == o.hash; }
    bool operator==(const FileIdentity&) const = default;
};

// What a journal was kept for: the file, how it was read (its form, or a
// spreadsheet), and when the journal began.
struct JournalHeader {
    FileIdentity file;
    FileForm form = FileForm::Position;
    bool sheet = false;
    qint64 processId = 0;
    QDateTime started;
    // Where the table kept each line of the file when the journal began,
    // when not in file order (the file was written after lines were deleted
    // or added): the journal's changes name lines by those places. Empty
    // for a file just loaded.
    std::vector<std::uint32_t> lineSlots;
    bool utf8 = false; // the file was read as UTF-8
};

// One change as a journal keeps it.
struct JournalEntry {
    enum class Type : std::uint8_t { Step = 1, Undo = 2, Redo = 3 };
    Type type = Type::Step;
    HistoryStep step;             // Step
    std::vector<std::byte> lines; // Step of an insert: the new lines' bytes
};

// The step that takes `step` back when made after it: what a journal keeps
// of an undo that reaches changes made before the journal began.
HistoryStep inverseStep(const HistoryStep& step);

// The changes of an open file, appended as they are made to a file of their
// own (the journal), each entry with its length and a checksum. A thread of
// their own writes the entries as soon as they are handed over, and makes
// them reach the disk (fdatasync) at most a second after a change, at once
// after a large one: the window never waits for the disk, not even to write
// a mass change's megabytes. A journal that outlives its program (a crash, a power cut) is
// read back with readJournal and replayed onto the same file.
class JournalWriter : public RxMem::Recorder {
public:
    // Creates the journal, its header written and on the disk. IoError when
    // it cannot be made.
    JournalWriter(const QString& path, const JournalHeader& header);
    ~JournalWriter() override; // closes the file; the journal stays
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void recorded(const HistoryStep& step, const RxMem& table) override;
    void undone() override;
    void redone() override;

    const QString& path() const { return path_; }
    // Every change handed over so far is written and on the disk when this
    // returns.
    void sync();
    // Closes and deletes the journal: the changes were written to the file,
    // or the user gave them up.
    void remove();
    // A write failed (a full disk): the journal stops, and this says why.
    // Known once the thread met it, a moment after the change.
    QString failure() const;
    // Called on the journal's thread when a write fails, after failure()
    // says why.
    void onFailure(std::function<void()> handler);

private:
    // `entry`: room for the entry's head, then its payload.
    void append(JournalEntry::Type type, std::vector<std::byte>&& entry, bool large);
    void writeLoop();
    // Waits until the thread wrote every entry handed over.
    void drain(std::unique_lock<std::mutex>& lock);

    QString path_;
    int fd_ = -1;
    QString failure_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;             // to the thread: entries, or stop
    std::condition_variable written_;          // from the thread: the queue is empty
    std::deque<std::vector<std::byte>> queue_; // handed over, not yet written
    bool writing_ = false;                     // the thread writes one now
    bool dirty_ = false, urgent_ = false, stop_ = false;
    std::chrono::steady_clock::time_point dirtySince_;
    std::function<void()> onFailure_;
    std::thread writer_;
};

struct JournalReading {
    JournalHeader header;
    std::vector<JournalEntry> entries;
    // The last entry was cut short (the power went in the middle of a
    // write, or its checksum is wrong): it and what follows are dropped.
    bool torn = false;
    int linesTouched = 0; // distinct lines the steps still standing changed, added or deleted
};

// Reads a journal. IoError, in Spanish, when the file is no journal.
JournalReading readJournal(const QString& path);

// The path of the file whose work a journal kept, as far as the journal's
// first bytes say it, even when the journal cannot be read (cut short,
// damaged after the name): empty when they do not say it whole.
QString journalFileOf(const QString& path);

// Makes the journal's changes again on a table holding the lines of the
// journal's file as loaded, in order, undo and redo included: the table is
// left as it was when the journal was last written, unsaved, with its
// history. TableError when an entry does not fit the table.
void replayJournal(const JournalReading& journal, RxMem& table);

} // namespace solvanta
