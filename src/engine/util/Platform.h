#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

// The few things the engine asks of the operating system itself, beyond
// what Qt Core offers: every call of the system's own interface made by the
// engine goes through here, so another system needs only another
// Platform.cpp branch (docs/windows.md lists the equivalents).
namespace solvanta {

// While alive, the C library's functions called on this thread (printf,
// strtod and the rest) work in the "C" locale, whatever the process's locale
// is; other threads are not affected. For libraries that write numbers with
// printf: where the user's locale writes a decimal comma (es_CL, installed
// as it is on the users' machines, which Qt's start-up makes the process's
// locale), a workbook would hold "21,84" where every reader expects "21.84".
class ClassicLocale {
public:
    ClassicLocale();
    ~ClassicLocale();
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

private:
#ifdef Q_OS_WIN
    int previousMode_ = 0;     // the thread's locale mode before
    std::string previousName_; // and the locale it had
#else
    void* previous_ = nullptr; // the thread's locale before (a locale_t)
#endif
};

namespace platform {

// While alive, what the process writes to the C library's standard error
// (stderr, as C libraries print their messages) goes to a buffer instead:
// dropped at the end, or written to the real standard error when passOn()
// was called. One at a time in the process; a second waits for the first.
// With glibc stderr is a variable that can be pointed at an in-memory
// stream; where it cannot (Windows), messages go straight through.
class StandardErrorBuffer {
public:
    StandardErrorBuffer();
    ~StandardErrorBuffer();
    StandardErrorBuffer(const StandardErrorBuffer&) = delete;
    StandardErrorBuffer& operator=(const StandardErrorBuffer&) = delete;
    void passOn() { pass_ = true; }

private:
    static std::mutex& mutex();
    std::lock_guard<std::mutex> lock_;
    std::FILE* saved_ = nullptr;
    char* text_ = nullptr;
    std::size_t size_ = 0;
    bool pass_ = false;
};

// A new file at `path` (emptied when there is one), for this user alone to
// read and write, open for writing and not passed to programs this one
// starts. Its descriptor, or -1 with the system's reason in `error`.
int createPrivateFile(const QString& path, QString& error);
// Writes every byte, the system's short writes and interruptions retried.
// False, with the system's reason in `error`, when a write fails (a full
// disk).
bool writeAll(int fd, const void* data, std::size_t size, QString& error);
// Closes a descriptor of createPrivateFile.
void closeFile(int fd);

// Makes what was written through the open file descriptor reach the disk:
// its data and what is needed to read them back, not necessarily its times
// (fdatasync). Failures are not reported: the writes already were.
void syncData(int fd);

// Whether a process with this number is running, whoever's it is.
bool processIsAlive(qint64 pid);

// A file as the system sees it, its links followed.
struct FileStatus {
    bool regular = false;  // a common file: not a folder, a device or a FIFO
    bool writable = false; // it has a write bit, and this process may write it
    // Which file it is, whatever the name it was reached by (hard links
    // included): the device and the file's number on it.
    quint64 device = 0;
    quint64 inode = 0;
    // What a file replacing it keeps: permission bits, owner and group.
    quint32 mode = 0;
    quint32 owner = 0;
    quint32 group = 0;
};

// The status of the file at `path`; none when there is no such file or it
// cannot be examined.
std::optional<FileStatus> fileStatus(const QString& path);

// Whether both are the same file.
bool sameFile(const FileStatus& a, const FileStatus& b);

// Gives the file at `path` the owner, group and permission bits of `from`, as
// far as the user may: a user who is not root cannot give a file away, and
// keeps a group of their own and the bits in any case.
void giveOwnerAndMode(const QString& path, const FileStatus& from);

} // namespace platform
} // namespace solvanta
