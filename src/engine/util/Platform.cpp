#include "Platform.h"

#include <QFile>

#include <clocale>
#include <cstdlib>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvanta {

#ifdef Q_OS_WIN

// The thread gets a locale of its own, set to "C", and the thread's setting
// is put back after.
ClassicLocale::ClassicLocale() : previousMode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    if (const char* name = std::setlocale(LC_ALL, nullptr)) previousName_ = name;
    std::setlocale(LC_ALL, "C");
}

ClassicLocale::~ClassicLocale() {
    if (!previousName_.empty()) std::setlocale(LC_ALL, previousName_.c_str());
    _configthreadlocale(previousMode_);
}

namespace platform {

StandardErrorBuffer::StandardErrorBuffer() : lock_(mutex()) {}

StandardErrorBuffer::~StandardErrorBuffer() = default;

int createPrivateFile(const QString& path, QString& error) {
    // Binary, or the C runtime would write "\r\n" for every "\n" byte.
    const int fd =
        _wopen(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
               _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) error = QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

// One write of at most `size` bytes: how many were written, or -1.
static qint64 writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, unsigned(std::min<std::size_t>(size, 1u << 30)));
}

void closeFile(int fd) {
    _close(fd);
}

void syncData(int fd) {
    _commit(fd);
}

bool processIsAlive(qint64 pid) {
    if (pid <= 0 || pid > qint64(MAXDWORD)) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Another user's process cannot be opened, but it is there.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

std::optional<FileStatus> fileStatus(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    FileStatus s;
    s.regular = info.isFile();
    s.writable = info.isWritable();
    // The volume's serial number and the file's index on it name the file
    // as a device and an inode do.
    const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION about{};
        if (GetFileInformationByHandle(file, &about)) {
            s.device = about.dwVolumeSerialNumber;
            s.inode = (quint64(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
        }
        CloseHandle(file);
    }
    return s;
}

// The new file takes the permissions of its folder, as every file there.
void giveOwnerAndMode(const QString&, const FileStatus&) {}

} // namespace platform

#else

ClassicLocale::ClassicLocale() {
    // Made once and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    previous_ = uselocale(c);
}

ClassicLocale::~ClassicLocale() {
    uselocale(static_cast<locale_t>(previous_));
}

namespace platform {

StandardErrorBuffer::StandardErrorBuffer() : lock_(mutex()) {
    std::fflush(stderr);
    saved_ = stderr;
    if (std::FILE* buffer = open_memstream(&text_, &size_)) stderr = buffer;
}

StandardErrorBuffer::~StandardErrorBuffer() {
    if (stderr == saved_) return;
    std::FILE* buffer = stderr;
    stderr = saved_;
    std::fclose(buffer);
    if (pass_ && size_ > 0) std::fwrite(text_, 1, size_, stderr);
    std::free(text_);
}

int createPrivateFile(const QString& path, QString& error) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) error = QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

// One write of at most `size` bytes: how many were written, or -1. A
// signal that interrupts it before any byte is written is no failure.
static qint64 writeSome(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void closeFile(int fd) {
    ::close(fd);
}

void syncData(int fd) {
    ::fdatasync(fd);
}

bool processIsAlive(qint64 pid) {
    // Signal 0 only asks; EPERM is a process of another user.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

std::optional<FileStatus> fileStatus(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return std::nullopt;
    FileStatus s;
    s.regular = S_ISREG(st.st_mode);
    // Root may write anything, so the bits decide for root too.
    s.writable =
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(name.constData(), W_OK) == 0;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.mode = quint32(st.st_mode & 07777);
    s.owner = quint32(st.st_uid);
    s.group = quint32(st.st_gid);
    return s;
}

void giveOwnerAndMode(const QString& path, const FileStatus& from) {
    const QByteArray name = QFile::encodeName(path);
    struct stat now {};
    if (::stat(name.constData(), &now) != 0) return;
    // Giving a file away is for root only; a user keeps what the system
    // allows (a group of their own) and the bits in any case. chown may clear
    // the set-user and set-group bits, so the mode comes after.
    if ((now.st_uid != uid_t(from.owner) || now.st_gid != gid_t(from.group)) &&
        ::chown(name.constData(), uid_t(from.owner), gid_t(from.group)) != 0 &&
        ::chown(name.constData(), uid_t(-1), gid_t(from.group)) != 0) {
        // Not allowed: the new file stays the user's own.
    }
    if (::chmod(name.constData(), mode_t(from.mode)) != 0) {
        // The new file keeps the bits it was made with.
    }
}

} // namespace platform

#endif

namespace platform {

std::mutex& StandardErrorBuffer::mutex() {
    static std::mutex m;
    return m;
}

bool writeAll(int fd, const void* data, std::size_t size, QString& error) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const qint64 n = writeSome(fd, p, size);
        if (n <= 0) {
            error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// A file whose identity could not be read is the same as no other.
bool sameFile(const FileStatus& a, const FileStatus& b) {
    return (a.device != 0 || a.inode != 0) && a.device == b.device && a.inode == b.inode;
}

} // namespace platform
} // namespace solvanta
