#pragma once

// The editor's own program run as users run it from a terminal or a batch
// job: its exit status and what it printed.

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace testutil {

struct Run {
    int status;
    QString out;
    QString err;
};

// The program runs from its own folder, beside its own code-table file, and
// with a configuration folder of its own, where no user's copy is. Limits:
// the address space it may take, and the size any file it writes may grow
// to (as on a disk that fills up); 0 for none.
inline Run runProgram(const QString& program, const QStringList& args, const QString& locale,
                      qint64 memoryLimit = 0, qint64 fileSizeLimit = 0) {
    QProcess p;
#ifdef Q_OS_UNIX
    if (memoryLimit > 0 || fileSizeLimit > 0)
        p.setChildProcessModifier([memoryLimit, fileSizeLimit] {
            if (memoryLimit > 0) {
                const rlimit limit{rlim_t(memoryLimit), rlim_t(memoryLimit)};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (fileSizeLimit > 0) {
                // A write past the limit then fails with an error instead of
                // ending the program.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
#else
    Q_UNUSED(memoryLimit);
    Q_UNUSED(fileSizeLimit);
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QFileInfo(program).absolutePath() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A bound for a program that hangs, far above what a run takes even on
    // a busy machine or under the sanitizers.
    if (!p.waitForFinished(600000)) return {-1, {}, {}};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace testutil
