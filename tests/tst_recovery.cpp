// Work that a crash left unsaved is offered at the next start: recovered,
// the listing shows it as it was, unsaved, with undo; declined, it waits for
// the next start; discarded, it goes. A journal whose program still runs is
// that program's.

#include "Generator.h"
#include "ListingFixture.h"
#include "engine/files/DeclarationFile.h"
#include "engine/files/Document.h"
#include "ui/app/UnitPrincipal.h"
#include "ui/listing/UnitDespSolvanta.h"
#include "ui/listing/UnitSelFormato.h"

#include <QTimer>
#include <QToolButton>

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <functional>
#include <optional>

using namespace solvanta;
using namespace testutil;
using namespace Qt::StringLiterals;

class TestRecovery : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    DialogScript d;
    QString file_;
    int round_ = 0;

    QByteArray linesOf(RxMem& t) {
        const QString path = tmp_.filePath(u"foto.csv"_s);
        writeDeclaration(path, FileForm::Separator, t);
        return readAll(path);
    }

    // A fresh copy of the test's file, named `name`.
    QString copyOfFile(const QString& name) {
        const QString path = tmp_.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(file_, path)) qWarning("could not copy %s", qPrintable(path));
        return path;
    }

    QStringList journals(const QString& folder) {
        return QDir(folder).entryList({u"*.jrn"_s}, QDir::Files);
    }

    // A document changed and left unsaved, as a crash leaves it: its
    // journal in `folder`, no program holding it. Returns the lines.
    QByteArray crashedWork(const QString& folder, const QString& file = {},
                           const LoadOptions& options = {}) {
        Document doc;
        doc.setJournalFolder(folder);
        doc.load(file.isEmpty() ? file_ : file, FileForm::Position, nullptr, options);
        RxMem& t = doc.table();
        t.moveTo(3);
        t.edit();
        t.setText(field("nombres"), u"RECUPERADO"_s);
        t.post();
        t.moveTo(5);
        t.deleteRecord();
        return linesOf(t);
    }

private slots:
    void initTestCase() {
        numtext::setDecimalSeparator(','); // as the windows read it
        RxMem t;
        generateDeclaration(t, 40, 12);
        file_ = tmp_.filePath(u"nomina.txt"_s);
        writeDeclaration(file_, FileForm::Position, t);
    }
    void init() { d.start(); }
    void cleanup() { d.finish(); }

private:
    // The main window offers the work of `file` kept in `folder`, "Sí" is
    // answered, and `check` looks at the listing that shows it, which is
    // then closed giving the work up.
    void recoverAtStart(const QString& folder, const QString& file,
                        const std::function<void(TFrmSolvanta&)>& check) {
        TFrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        d().expectAsk(u"Hay correcciones sin grabar de «%1» del "_s.arg(file), ui::Button::Ok);
        bool shown = false;
        const ModalAction listing = whenModal([&](QWidget* w) {
            auto* l = qobject_cast<TFrmSolvanta*>(w);
            QVERIFY(l);
            shown = true;
            check(*l);
            d().expectAsk(u"¿Desea cerrar y descartarlos?"_s, ui::Button::Ok);
            l->close();
        });
        window.offerRecovery(folder);
        QVERIFY(shown);
        QVERIFY2(d().done(), qPrintable(d().problems()));
    }

private slots:
    void recoveredAtStart() {
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        const QByteArray expected = crashedWork(folder);
        QCOMPARE(journals(folder).size(), 1);
        recoverAtStart(folder, u"nomina.txt"_s, [&](TFrmSolvanta& l) {
            QCOMPARE(linesOf(l.table()), expected);
            QVERIFY(l.hasUnsavedChanges());
            QVERIFY(l.table().canUndo());
            QCOMPARE(l.table().textAt(3, field("nombres")), u"RECUPERADO"_s);
        });
        QVERIFY(journals(folder).isEmpty());
    }

    // A file read as UTF-8 is read so again for its work, without asking
    // again: the changes go onto the same letters.
    void utf8FileRecoveredAsRead() {
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        const QString path = tmp_.filePath(u"utf8.txt"_s);
        writeAll(path, QString::fromLatin1(readAll(file_)).toUtf8());
        LoadOptions options;
        options.encoding = FileEncoding::Utf8;
        const QByteArray expected = crashedWork(folder, path, options);
        recoverAtStart(folder, u"utf8.txt"_s,
                       [&](TFrmSolvanta& l) { QCOMPARE(linesOf(l.table()), expected); });
    }

    // "No" keeps the work for the next start; "Descartar" asks once more,
    // and only then is the work gone.
    void declinedThenDiscarded() {
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        crashedWork(folder);
        TFrmPrincipal window;
        d().expectAsk(u"(2 líneas modificadas). ¿Recuperarlas?"_s, ui::Button::Cancel);
        window.offerRecovery(folder);
        QVERIFY2(d().done(), qPrintable(d().problems()));
        const ui::Question& q = d().last().question;
        QCOMPARE(QStringList({q.okText, q.cancelText, q.otherText}),
                 QStringList({u"&Sí"_s, u"&No"_s, u"&Descartar"_s}));
        QCOMPARE(q.defaultButton, ui::Button::Ok);
        QCOMPARE(journals(folder).size(), 1);

        d().expectAsk(u"¿Recuperarlas?"_s, ui::Button::Other);
        d().expectAsk(u"¿Descartar las correcciones sin grabar de «nomina.txt»?"_s,
                      ui::Button::Cancel);
        window.offerRecovery(folder);
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QCOMPARE(journals(folder).size(), 1);

        d().expectAsk(u"¿Recuperarlas?"_s, ui::Button::Other);
        d().expectAsk(u"¿Descartar"_s, ui::Button::Ok);
        window.offerRecovery(folder);
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QVERIFY(journals(folder).isEmpty());
    }

    void unreadableJournalTold_data() {
        QTest::addColumn<int>("cut");    // bytes of the journal kept; -1: other bytes
        QTest::addColumn<bool>("named"); // the message names the file of the work
        QTest::newRow("cut to 20 bytes") << 20 << false;
        // Magic, entry length and type, the name's length and the name.
        const int name = int(QFileInfo(file_).absoluteFilePath().toUtf8().size());
        QTest::newRow("cut after the file's name") << 8 + 4 + 1 + 4 + name + 6 << true;
        QTest::newRow("no journal at all") << -1 << false;
    }

    // A journal that cannot be read is told at start, with the file whose
    // work it kept when its header says, else with its own path; it is put
    // aside under another name, its bytes kept, and not offered again.
    void unreadableJournalTold() {
        QFETCH(int, cut);
        QFETCH(bool, named);
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        crashedWork(folder);
        QCOMPARE(journals(folder).size(), 1);
        const QString journal = QDir(folder).filePath(journals(folder).first());
        const QByteArray bytes =
            cut < 0 ? QByteArray("Hola, esto no es un registro.") : readAll(journal).left(cut);
        QVERIFY(writeAll(journal, bytes));

        TFrmPrincipal window;
        d().expectInform(named ? u"de «nomina.txt» que no se pueden recuperar"_s
                               : u"«%1»"_s.arg(QDir::toNativeSeparators(journal)));
        window.offerRecovery(folder);
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QVERIFY(journals(folder).isEmpty());
        const QStringList aside = QDir(folder).entryList({u"*.jrn-ilegible"_s}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QDir(folder).filePath(aside.first())), bytes);
        QVERIFY2(d().last().text.contains(
                     QDir::toNativeSeparators(QDir(folder).filePath(aside.first()))),
                 qPrintable(d().last().text));

        window.offerRecovery(folder); // said once: the strict double fails on any prompt
        QVERIFY2(d().done(), qPrintable(d().problems()));
    }

    void fileNamedAtStart_data() {
        QTest::addColumn<QString>("named");      // the file the program is started with
        QTest::addColumn<ui::Button>("answer");  // to the recovery question
        QTest::addColumn<QString>("said");       // in the question
        QTest::addColumn<QStringList>("opened"); // the listings shown, in order
        const QString after = u"Después se abrirá «nombrado.txt», el archivo que pidió abrir."_s;
        const QString same = u"«nomina.txt» es el archivo que pidió abrir: con «Sí» se abre con "
                             u"estas correcciones; si no, como está en el disco."_s;
        QTest::newRow("another file, recovered") << u"nombrado.txt"_s << ui::Button::Ok << after
                                                 << QStringList{u"nomina.txt"_s, u"nombrado.txt"_s};
        QTest::newRow("another file, kept for later")
            << u"nombrado.txt"_s << ui::Button::Cancel << after << QStringList{u"nombrado.txt"_s};
        QTest::newRow("the same file, recovered")
            << u"nomina.txt"_s << ui::Button::Ok << same << QStringList{u"nomina.txt"_s};
        QTest::newRow("the same file, kept for later")
            << u"nomina.txt"_s << ui::Button::Cancel << same << QStringList{u"nomina.txt"_s};
    }

    // Started with a file while work waits to be recovered: the question
    // says what becomes of the file named; a recovery comes first, and the
    // file named opens once its listing is closed, unless the recovery
    // opened that same file.
    void fileNamedAtStart() {
        QFETCH(QString, named);
        QFETCH(ui::Button, answer);
        QFETCH(QString, said);
        QFETCH(QStringList, opened);
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        crashedWork(folder);
        const QString path = named == u"nomina.txt"_s ? file_ : copyOfFile(named);
        TFrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        d().expectAsk(u"Hay correcciones sin grabar de «nomina.txt»"_s, answer);
        // Every listing that opens is noted, and closed giving its work up.
        QStringList shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* l = qobject_cast<TFrmSolvanta*>(QApplication::activeModalWidget());
            if (!l || !l->isVisible() || l->property("noted").toBool()) return;
            l->setProperty("noted", true);
            shown << QFileInfo(l->document().path()).fileName() +
                         (l->hasUnsavedChanges() ? u" (recuperado)"_s : QString());
            if (l->hasUnsavedChanges())
                d().expectAsk(u"¿Desea cerrar y descartarlos?"_s, ui::Button::Ok);
            l->close();
        });
        closer.start(5);
        window.start(path, folder);
        closer.stop();
        QVERIFY2(d().done(), qPrintable(d().problems()));
        if (answer == ui::Button::Ok) opened.first() += u" (recuperado)"_s;
        QCOMPARE(shown, opened);
        QVERIFY2(d().shown().first().text.contains(said), qPrintable(d().shown().first().text));
    }

    // The journal of a document still open (here, or in another running
    // program) is not offered.
    void journalInUseIsNotOffered() {
        const QString folder = tmp_.filePath(u"recuperar-%1"_s.arg(++round_));
        Document open;
        open.setJournalFolder(folder);
        open.load(file_, FileForm::Position);
        open.table().moveTo(1);
        open.table().deleteRecord();
        QCOMPARE(journals(folder).size(), 1);
        TFrmPrincipal window;
        window.offerRecovery(folder); // the strict double fails on any question
        QCOMPARE(journals(folder).size(), 1);
    }

    // "Crear Archivo" over the open file that another program changed since
    // it was loaded asks first, and says so; declined, the file keeps the
    // other program's bytes.
    void fileChangedBehindTheProgram() {
        const QString path = copyOfFile(u"compartido.txt"_s);
        QVERIFY(QFile::exists(path));
        OpenListing l;
        l->load(path, FileForm::Position);
        l->table().moveTo(0);
        l->table().edit();
        l->table().setText(field("nombres"), u"AQUI"_s);
        l->table().post();
        QByteArray other = readAll(path);
        other.replace(other.indexOf(' ', 20), 1, "Z");
        QVERIFY(writeAll(path, other));

        d().expectSave(path);
        d().expectAsk(u"cambió en el disco después de abrirlo aquí"_s, ui::Button::Cancel);
        const ModalAction modal = whenModal([&](QWidget* w) {
            auto* format = qobject_cast<TFrmSelFormato*>(w);
            QVERIFY(format);
            format->setItemIndex(0);
            click(format, "BitBtn1");
        });
        l->findChild<QToolButton*>(u"SpeedButton1"_s)->click();
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QCOMPARE(readAll(path), other);
        QVERIFY(l->hasUnsavedChanges());
    }

    void journalStops_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("its folder cannot be made") << false;
        QTest::newRow("the disk fills up") << true;
    }

    // When changes can no longer be kept for a recovery, the listing says
    // so once, and the work goes on.
    void journalStops() {
        QFETCH(bool, diskFull);
        const QString path = copyOfFile(u"sinregistro.txt"_s);
        QVERIFY(QFile::exists(path));
        // A file where the folder would be: no folder can be made there.
        const QString blocked = tmp_.filePath(u"ocupado-%1"_s.arg(++round_));
        QVERIFY(writeAll(blocked, "x"));
        OpenListing l;
        l->document().setJournalFolder(diskFull ? blocked + u"-carpeta"_s : blocked);
        l->load(path, FileForm::Position);
        showGrid(*l);
        const auto typeInto = [&](int row, const QString& text) {
            clickCell(*l, row, DeclarationModel::columnOf(field("nombres")));
            typeInGrid(l->grid(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        if (diskFull) {
            typeInto(1, u"PRIMERO"_s);
            QVERIFY(QFile::exists(l->document().journalPath()));
        }
        const QString expected = u"ya no se guardan para recuperarlas si el programa se cierra"_s;
        d().expectInform(expected);
        {
#ifdef Q_OS_UNIX
            // The journal may not grow by a whole line entry any more.
            FileSizeLimit full(diskFull ? QFileInfo(l->document().journalPath()).size() + 64
                                        : RLIM_INFINITY);
            QVERIFY(full.ok());
#endif
            typeInto(2, u"SEGUNDO"_s);
            // Told as soon as the journal's thread meets the failure.
            QTRY_VERIFY2(d().done(), qPrintable(d().problems()));
        }
        QVERIFY(d().last().text.startsWith(diskFull ? u"No se pudo escribir el registro"_s
                                                    : u"No se pudo crear la carpeta"_s));
        // Said once; the work goes on.
        typeInto(3, u"TERCERO"_s);
        QCoreApplication::processEvents();
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QCOMPARE(l->table().textAt(3, field("nombres")), u"TERCERO"_s);
        QVERIFY(l->hasUnsavedChanges());
    }

    // Two windows on the same file are told of each other: the second hears
    // of the first, which holds the file's lock until it closes.
    void twoWindowsOnOneFile() {
        const QString path = copyOfFile(u"doble.txt"_s);
        QVERIFY(QFile::exists(path));
        OpenListing first;
        first->load(path, FileForm::Position);
        QVERIFY2(d().done(), qPrintable(d().problems())); // alone: nothing said
        d().expectInform(
            u"«doble.txt» también está abierto en otra ventana del programa (proceso %1)"_s.arg(
                QCoreApplication::applicationPid()));
        OpenListing second;
        second->load(path, FileForm::Position);
        QVERIFY2(d().done(), qPrintable(d().problems()));
        QVERIFY(second->document().openElsewhere() > 0);
        showGrid(*second);
        showGrid(*first);
        second->close();
        first->close();
        QVERIFY(!first->isVisible() && !second->isVisible());
        OpenListing third; // both closed: the file is free again
        third->load(path, FileForm::Position);
        QCOMPARE(third->document().openElsewhere(), 0);
    }

    // The files opened last are in "Archivos recientes", newest first, with
    // their form; choosing one opens it again.
    void recentFiles() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"solvanta-editor"_s, u"editor"_s)
            .remove(u"recientes"_s);
        TFrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* recent = ctl<QPushButton>(&window, "BtnRecientes");
        QVERIFY(recent && !recent->isEnabled());
        const QString second = tmp_.filePath(u"segunda.csv"_s);
        {
            RxMem t;
            loadDeclaration(file_, FileForm::Position, t);
            writeDeclaration(second, FileForm::Separator, t);
        }
        for (const QString& path : {file_, second}) {
            const ModalAction close = whenModal([](QWidget* w) { w->close(); });
            window.openFile(path);
            QVERIFY(close.ran());
        }
        QVERIFY(recent->isEnabled());
        const QList<TFrmPrincipal::RecentFile> files = TFrmPrincipal::recentFiles();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].path, QFileInfo(second).absoluteFilePath());
        QVERIFY(files[0].form == FileForm::Separator);
        QCOMPARE(files[1].path, QFileInfo(file_).absoluteFilePath());
        QVERIFY(files[1].form == FileForm::Position);

        QString opened;
        const ModalAction again = whenModal([&](QWidget* w) {
            auto* l = qobject_cast<TFrmSolvanta*>(w);
            QVERIFY(l);
            opened = l->document().path();
            w->close();
        });
        recent->menu()->popup(recent->mapToGlobal(QPoint(0, recent->height())));
        QAction* older = recent->menu()->findChild<QAction*>(u"Reciente2"_s);
        QVERIFY(older);
        QVERIFY(older->text().contains(u"nomina.txt (por posición)"_s));
        older->trigger();
        QTRY_VERIFY(again.ran());
        QCOMPARE(QFileInfo(opened).absoluteFilePath(), QFileInfo(file_).absoluteFilePath());
        QCOMPARE(TFrmPrincipal::recentFiles().first().path, QFileInfo(file_).absoluteFilePath());
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
