// The real program, killed in the middle of its work: started on a display
// of its own (Xvfb), changed with the keys a user presses (xdotool), then
// killed with SIGKILL. Started again, it offers the work back; recovered and
// written, the file must equal byte for byte the one the same keys give
// when nothing crashes.

#include "Generator.h"
#include "TestUtil.h"
#include "engine/files/DeclarationFile.h"
#include "engine/model/RxMem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace solvanta;
using namespace testutil;
using namespace Qt::StringLiterals;

namespace {

// Bounds far above what a step takes, even on a busy machine or under the
// sanitizers.
constexpr int kWindowWait = 60000;
constexpr int kProgramEnd = 60000;

const QString kListing = u"Listado para Solvanta"_s;

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString xdotool_;
    QString input_;

    // Runs xdotool; its output, or a failure when it does not succeed.
    QString xdo(const QStringList& args, bool mustSucceed = true) {
        QProcess p;
        p.start(xdotool_, args);
        if (!p.waitForFinished(kWindowWait)) {
            p.kill();
            p.waitForFinished();
            if (mustSucceed) qWarning("xdotool %s never ended", qPrintable(args.join(u' ')));
            return {};
        }
        if (mustSucceed && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
            qWarning("xdotool %s: %s", qPrintable(args.join(u' ')),
                     p.readAllStandardError().constData());
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // The id of the visible window whose title contains `title` (ASCII
    // fragments only), waiting for it to show; empty when it never does.
    QString window(const QString& title) {
        const QDeadlineTimer deadline(kWindowWait);
        while (!deadline.hasExpired()) {
            const QString ids = xdo({u"search"_s, u"--onlyvisible"_s, u"--name"_s, title}, false);
            if (!ids.isEmpty()) return ids.split(u'\n').last();
            QThread::msleep(100);
        }
        return {};
    }

    // Waits until no visible window has `title` in its title.
    bool gone(const QString& title) {
        const QDeadlineTimer deadline(kWindowWait);
        while (!deadline.hasExpired()) {
            if (xdo({u"search"_s, u"--onlyvisible"_s, u"--name"_s, title}, false).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Gives the window titled `title` the keyboard and presses `keys` in it.
    // No window manager runs, so the focus is set by hand each time.
    bool keysTo(const QString& title, const QStringList& keys, const QString& text = {}) {
        const QString id = window(title);
        if (id.isEmpty()) {
            qWarning("no window \"%s\" showed", qPrintable(title));
            return false;
        }
        xdo({u"windowfocus"_s, u"--sync"_s, id});
        if (!keys.isEmpty()) xdo(QStringList{u"key"_s, u"--delay"_s, u"60"_s} + keys);
        if (!text.isEmpty()) xdo({u"type"_s, u"--delay"_s, u"40"_s, text});
        return true;
    }

    // The program on `file` (none: the start-up alone), with its journals
    // and settings in `home`.
    std::unique_ptr<QProcess> start(const QString& home, const QString& file) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/datos"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(SOLVANTA_EDITOR_EXE),
                 file.isEmpty() ? QStringList() : QStringList{file});
        return p;
    }

    // The changes, by keys: a cell typed, a line inserted and typed into, a
    // line deleted, a period given to every line, another line deleted and
    // that deletion undone. Ends when the program has taken every key: the
    // search box it opens last shows only after the keys before it.
    bool change() {
        if (!keysTo(kListing, {u"Right"_s, u"Right"_s}, u"ZUNIGA"_s)) return false;
        keysTo(kListing, {u"Return"_s, u"Down"_s, u"Down"_s, u"Insert"_s}, u"11111111"_s);
        keysTo(kListing, {u"Return"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"ctrl+Delete"_s});
        if (!keysTo(u"Confirmar"_s, {u"alt+a"_s}) || !gone(u"Confirmar"_s)) return false;
        keysTo(kListing, {u"alt+v"_s});
        // "Periodo Desde", its value, Aceptar.
        if (!keysTo(u"Modificaci"_s, {u"Right"_s, u"space"_s, u"Tab"_s}, u"052026"_s)) return false;
        keysTo(u"Modificaci"_s, {u"alt+a"_s});
        if (!gone(u"Modificaci"_s)) return false;
        keysTo(kListing, {u"Up"_s, u"ctrl+Delete"_s});
        if (!keysTo(u"Confirmar"_s, {u"alt+a"_s}) || !gone(u"Confirmar"_s)) return false;
        keysTo(kListing, {u"ctrl+z"_s, u"ctrl+b"_s});
        return !window(u"Buscar"_s).isEmpty() && keysTo(u"Buscar"_s, {u"Escape"_s}) &&
               gone(u"Buscar"_s);
    }

    // "Crear Archivo" by separator into `path`, then "Salir" from the
    // listing and from the main window.
    bool writeAndLeave(QProcess& program, const QString& path) {
        keysTo(kListing, {u"alt+a"_s});
        if (!keysTo(u"Seleccionar Formato"_s, {u"Right"_s, u"alt+a"_s})) return false;
        if (!keysTo(u"Guardar archivo"_s, {}, path)) return false;
        keysTo(u"Guardar archivo"_s, {u"Return"_s});
        if (!gone(u"Guardar archivo"_s)) return false;
        keysTo(kListing, {u"alt+s"_s});
        if (!gone(kListing)) return false;
        keysTo(u"Editor de Archivos"_s, {u"alt+s"_s});
        return program.waitForFinished(kProgramEnd) &&
               program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }

    // A folder of its own for one run, with a copy of the generated file.
    QString runFolder(const QString& name) {
        const QString home = tmp_.filePath(name);
        QDir().mkpath(home);
        QFile::copy(input_, home + u"/nomina.txt"_s);
        return home;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"),
                 "needs an X display: run it under xvfb-run (Debian's xvfb)");
        xdotool_ = QStandardPaths::findExecutable(u"xdotool"_s);
        QVERIFY2(!xdotool_.isEmpty(), "needs xdotool (Debian's xdotool)");
        QVERIFY(!xdo({u"getdisplaygeometry"_s}).isEmpty());
        RxMem t;
        generateDeclaration(t, 300, 27);
        input_ = tmp_.filePath(u"generado.txt"_s);
        writeDeclaration(input_, FileForm::Position, t);
    }

    void killedAndRecovered() {
        // The same keys with no crash.
        const QString calm = runFolder(u"sin-choque"_s);
        {
            auto program = start(calm, calm + u"/nomina.txt"_s);
            QVERIFY(change());
            QVERIFY(writeAndLeave(*program, calm + u"/corregido.csv"_s));
        }
        const QByteArray expected = readAll(calm + u"/corregido.csv"_s);
        // The keys took: the cell, the inserted line, the period on every
        // line, as many lines as there were.
        QVERIFY(expected.contains(";ZUNIGA;"));
        QVERIFY(expected.contains(";11111111;"));
        QCOMPARE(expected.count('\n'), 300);
        QVERIFY(expected.count(";052026;") >= 290);

        // Killed after the keys, then started again.
        const QString crashed = runFolder(u"choque"_s);
        {
            auto program = start(crashed, crashed + u"/nomina.txt"_s);
            QVERIFY(change());
            ::kill(pid_t(program->processId()), SIGKILL);
            QVERIFY(program->waitForFinished(kProgramEnd));
            QCOMPARE(program->exitStatus(), QProcess::CrashExit);
            QVERIFY(gone(kListing));
        }
        QCOMPARE(QDir(crashed + u"/datos/solvanta-editor/recuperacion"_s)
                     .entryList({u"*.jrn"_s}, QDir::Files)
                     .size(),
                 1);
        {
            auto program = start(crashed, {});
            // "Sí" to the recovery question.
            QVERIFY(keysTo(u"Recuperar correcciones"_s, {u"alt+s"_s}));
            QVERIFY(!window(kListing).isEmpty());
            QVERIFY(writeAndLeave(*program, crashed + u"/corregido.csv"_s));
        }
        QCOMPARE(readAll(crashed + u"/corregido.csv"_s), expected);
        // Written, the work needs no journal any more.
        QVERIFY(QDir(crashed + u"/datos/solvanta-editor/recuperacion"_s)
                    .entryList({u"*.jrn"_s}, QDir::Files)
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
