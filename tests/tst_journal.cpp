// The journal of changes: what a crash leaves of the work is made again,
// byte for byte, on the same file; a journal cut short loses only its last
// change; a file that changed since is not touched.

#include "Generator.h"
#include "TestUtil.h"
#include "engine/files/DeclarationFile.h"
#include "engine/files/Document.h"
#include "engine/files/Journal.h"
#include "engine/model/FieldTable.h"
#include "engine/model/RxMem.h"
#include "engine/util/Errors.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace testutil;
using namespace Qt::StringLiterals;

class TestJournal : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString file_;

    // The table's lines as the separator form (or another) writes them.
    QByteArray linesOf(RxMem& t, FileForm form = FileForm::Separator) {
        const QString path = tmp_.filePath(u"foto.csv"_s);
        writeDeclaration(path, form, t);
        return readAll(path);
    }

    std::unique_ptr<Document> opened() {
        auto d = std::make_unique<Document>();
        d->setJournalFolder(tmp_.filePath(u"recuperacion"_s));
        d->load(file_, FileForm::Position);
        return d;
    }

    // A copy of the journal as a crash would leave it.
    QString crashCopy(const Document& d, qint64 cut = 0) {
        const QString copy = tmp_.filePath(u"choque.jrn"_s);
        QFile::remove(copy);
        d.syncJournal();
        QByteArray bytes = readAll(d.journalPath());
        bytes.chop(cut);
        writeAll(copy, bytes);
        return copy;
    }

    // Every kind of change the history records, an undo and a redo.
    void work(RxMem& t, QByteArray* beforeLast = nullptr) {
        t.moveTo(3);
        t.edit();
        t.setText(field("ape_pat"), u"MUÑOZ CORREGIDO"_s);
        t.post();
        t.moveTo(10);
        t.insert();
        t.setText(field("rut"), u"12345678"_s);
        t.setText(field("nombres"), u"NUEVA"_s);
        t.post();
        t.deleteRecords({t.bookmarkAt(20), t.bookmarkAt(25), t.bookmarkAt(26)});
        t.assignAll(field("centro_costo"), u"SUCURSAL 9"_s);
        t.setCells({{t.bookmarkAt(1), field("impo_afp"), u"777777"_s},
                    {t.bookmarkAt(2), field("nom_AFP"), u"05"_s}});
        t.undo();
        t.redo();
        t.undo();
        if (beforeLast) *beforeLast = linesOf(t);
        t.last();
        t.append();
        t.setText(field("rut"), u"22222222"_s);
        t.post();
    }

private slots:
    void initTestCase() {
        RxMem t;
        generateDeclaration(t, 60, 27);
        file_ = tmp_.filePath(u"nomina.txt"_s);
        writeDeclaration(file_, FileForm::Position, t);
    }

    // After a crash the same file, loaded again, takes the journal's changes:
    // the same lines, unsaved, with the history to undo them.
    void replayGivesTheSameLines() {
        auto d = opened();
        work(d->table());
        QVERIFY(QFile::exists(d->journalPath()));
        const QByteArray expected = linesOf(d->table());
        const QString copy = crashCopy(*d);

        auto again = opened();
        const JournalReading journal = readJournal(copy);
        QVERIFY(!journal.torn);
        QCOMPARE(journal.header.file.path, QFileInfo(file_).absoluteFilePath());
        QVERIFY(journal.linesTouched > 60); // the mass change touched every line
        again->recover(journal, copy);
        QCOMPARE(linesOf(again->table()), expected);
        QVERIFY(again->hasUnsavedChanges());
        QVERIFY(!QFile::exists(copy)); // its changes are in the new journal now
        // The history came back too: undo takes back the last line added.
        QVERIFY(again->table().canUndo());
        again->table().undo();
        QCOMPARE(again->table().recordCount(), d->table().recordCount() - 1);
    }

    // The lines the recovery question counts are those the standing changes
    // touched: a change taken back counts no more, one redone again, and a
    // new change drops what was left to redo.
    void linesTouchedAreWhatStands() {
        auto d = opened();
        RxMem& t = d->table();
        const auto touched = [&] { return readJournal(crashCopy(*d)).linesTouched; };
        t.moveTo(3);
        t.edit();
        t.setText(field("ape_pat"), u"UNO"_s);
        t.post();
        t.assignAll(field("centro_costo"), u"SUCURSAL 9"_s);
        QCOMPARE(touched(), t.recordCount());
        t.undo();
        QCOMPARE(touched(), 1);
        t.redo();
        QCOMPARE(touched(), t.recordCount());
        t.undo();
        t.moveTo(7);
        t.edit();
        t.setText(field("ape_pat"), u"DOS"_s);
        t.post();
        t.redo(); // nothing left to redo
        QCOMPARE(touched(), 2);
        t.undo();
        t.undo();
        QCOMPARE(touched(), 0);
    }

    // The power went in the middle of the last write: that change is lost,
    // the others come back.
    void tornJournal() {
        auto d = opened();
        QByteArray beforeLast;
        work(d->table(), &beforeLast);
        const QString copy = crashCopy(*d, 7);
        const JournalReading journal = readJournal(copy);
        QVERIFY(journal.torn);
        auto again = opened();
        again->recover(journal, copy);
        QCOMPARE(linesOf(again->table()), beforeLast);
    }

    // A file that changed since the journal was kept is not touched, and
    // the journal stays.
    void fileChangedSince() {
        auto d = opened();
        work(d->table());
        const QString copy = crashCopy(*d);
        const QString other = tmp_.filePath(u"otra.txt"_s);
        QFile::copy(file_, other);
        QByteArray bytes = readAll(other);
        bytes[20] = bytes[20] == 'A' ? 'B' : 'A';
        writeAll(other, bytes);
        JournalReading journal = readJournal(copy);
        journal.header.file.path = other;
        auto changed = std::make_unique<Document>();
        changed->setJournalFolder(tmp_.filePath(u"recuperacion"_s));
        changed->load(other, FileForm::Position);
        const QByteArray loaded = linesOf(changed->table());
        try {
            changed->recover(journal, copy);
            QFAIL("a changed file took the journal");
        } catch (const IoError& e) {
            QVERIFY2(e.message().contains(u"cambió"_s), qPrintable(e.message()));
        }
        QCOMPARE(linesOf(changed->table()), loaded);
        QVERIFY(QFile::exists(copy));
    }

    // Writing the lines, or giving them up, ends the journal; a journal
    // that is no journal says so.
    void journalEnds() {
        auto d = opened();
        work(d->table());
        const QString journal = d->journalPath();
        QVERIFY(QFile::exists(journal));
        d->write(tmp_.filePath(u"grabado.txt"_s), FileForm::Position);
        QVERIFY(!QFile::exists(journal));
        QVERIFY(d->journalPath().isEmpty());
        work(d->table());
        const QString second = d->journalPath();
        QVERIFY(QFile::exists(second));
        d->discardChanges();
        QVERIFY(!QFile::exists(second));

        const QString bad = tmp_.filePath(u"malo.jrn"_s);
        writeAll(bad, "no es un registro");
        QVERIFY_THROWS_EXCEPTION(IoError, readJournal(bad));
    }

    // Written, then changed again until a crash: the next journal's changes
    // are made again on the file as written, whose lines the table no longer
    // keeps in file order (lines were deleted and added before the write),
    // and an undo may reach back past the write. The lines come back as the
    // crash left them (the file they write is the same, byte for byte), and
    // undo still takes back the last change made after the write.
    void changesAfterAWrite_data() {
        QTest::addColumn<QString>("script");
        // The next undo takes back a change the journal made again (not an
        // undo of a change from before the write, which the recovered
        // history, starting at the file written, cannot reach).
        QTest::addColumn<bool>("undoAgain");
        QTest::newRow("edits") << u"edit 0; edit 30"_s << true;
        QTest::newRow("a line deleted and one added") << u"delete 0; insert 4; edit 0"_s << true;
        QTest::newRow("undo past the write") << u"undo"_s << false;
        QTest::newRow("undo of a mass change and a deletion") << u"undo; undo; undo"_s << false;
        QTest::newRow("undone past the write, redone") << u"undo; undo; undo; redo; redo"_s << true;
        QTest::newRow("undo of an added line, then an edit")
            << u"undo; undo; undo; undo; edit 9"_s << true;
        QTest::newRow("own changes undone, then past the write")
            << u"edit 2; delete 1; undo; undo; undo; undo; redo"_s << true;
        QTest::newRow("past the write and back, undone again")
            << u"undo; undo; redo; undo; undo; edit 5; undo"_s << false;
    }
    void changesAfterAWrite() {
        QFETCH(QString, script);
        auto d = opened();
        RxMem& t = d->table();
        work(t);
        // The lines added take the other fields of the first line, so that
        // the file written reads back as the lines were (the loader fills
        // the columns of an empty field).
        std::vector<RxMem::CellValue> filled;
        for (int row = 0; row < t.recordCount(); ++row)
            if (t.textAt(row, field("dv")).isEmpty())
                for (int f = field("dv"); f < kFieldCount; ++f)
                    if (t.textAt(row, f).isEmpty())
                        filled.push_back({t.bookmarkAt(row), f, t.textAt(0, f)});
        t.setCells(filled);
        const QString written = tmp_.filePath(u"corregido.txt"_s);
        d->write(written, FileForm::Position);
        for (const QString& command : script.split(u';')) {
            const QStringList w = command.trimmed().split(u' ');
            if (w[0] == u"undo"_s) {
                t.undo();
            } else if (w[0] == u"redo"_s) {
                t.redo();
            } else if (w[0] == u"delete"_s) {
                t.deleteRecords({t.bookmarkAt(w[1].toInt())});
            } else {
                t.moveTo(w[1].toInt());
                w[0] == u"insert"_s ? t.insert() : t.edit();
                t.setText(field("ape_pat"), u"DESPUES "_s + w[1]);
                t.post();
            }
        }
        // The file the work would have given, as the written file was.
        const QByteArray expected = linesOf(t, FileForm::Position);
        const QString copy = crashCopy(*d);

        auto again = std::make_unique<Document>();
        again->setJournalFolder(tmp_.filePath(u"recuperacion"_s));
        again->load(written, FileForm::Position);
        try {
            again->recover(readJournal(copy), copy);
        } catch (const Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(linesOf(again->table(), FileForm::Position), expected);
        QVERIFY(again->hasUnsavedChanges());
        QFETCH(bool, undoAgain);
        if (!undoAgain) return;
        again->table().undo();
        t.undo();
        QCOMPARE(linesOf(again->table(), FileForm::Position), linesOf(t, FileForm::Position));
    }

    // A journal whose entries hold what no change of this program makes (a
    // field or line that does not exist, parts that do not fit together, a
    // text longer than its field) is refused as a
    // whole: the journal stays, and no journal of a part of it is left.
    void forgedStepsAreRefused_data() {
        QTest::addColumn<int>("forgery");
        QTest::newRow("a field that does not exist") << 0;
        QTest::newRow("cells without their fields") << 1;
        QTest::newRow("a stored line without its line") << 2;
        QTest::newRow("a deletion without its rows") << 3;
        QTest::newRow("a text longer than its field") << 4;
        QTest::newRow("a kind of change that does not exist") << 5;
        QTest::newRow("a line beyond the table") << 6;
        QTest::newRow("an undo with nothing to undo") << 7;
    }
    void forgedStepsAreRefused() {
        QFETCH(int, forgery);
        auto d = opened();
        const QByteArray loaded = linesOf(d->table());
        const QString path = tmp_.filePath(u"falso.jrn"_s);
        QFile::remove(path);
        {
            JournalHeader header;
            header.file = d->identity();
            JournalWriter w(path, header);
            const std::size_t line = d->table().lineBytes();
            // A first change that fits, so the refusal is not of an empty
            // journal.
            HistoryStep ok;
            ok.kind = HistoryStep::Kind::Cells;
            ok.fields = {std::int16_t(field("centro_costo"))};
            ok.lineSlots = {5};
            ok.before.resize(fieldImageSize(field("centro_costo")));
            copyFieldImage(d->table().recordAt(5).data(), field("centro_costo"), ok.before.data());
            ok.after = ok.before;
            ok.after[0] = std::byte{'Z'};
            w.recorded(ok, d->table());
            HistoryStep s;
            switch (forgery) {
            case 0:
                s.kind = HistoryStep::Kind::Field;
                s.field = 30000;
                s.lineSlots = {1};
                s.before.resize(8);
                s.after.resize(8);
                break;
            case 1:
                s = ok;
                s.fields.clear();
                break;
            case 2:
                s.kind = HistoryStep::Kind::Line;
                s.before.resize(line);
                s.after.resize(line);
                break;
            case 3:
                s.kind = HistoryStep::Kind::Delete;
                s.lineSlots = {2};
                break;
            case 4: {
                s.kind = HistoryStep::Kind::Line;
                s.lineSlots = {3};
                const std::byte* held = d->table().recordAt(3).data();
                s.before.assign(held, held + line);
                s.after = s.before;
                std::byte image[64];
                copyFieldImage(held, field("centro_costo"), image);
                image[0] = std::byte{200};
                putFieldImage(s.after.data(), field("centro_costo"), image);
                break;
            }
            case 5:
                s.kind = HistoryStep::Kind(9);
                s.lineSlots = {3};
                break;
            case 6:
                s = ok;
                s.lineSlots = {100000};
                break;
            case 7:
                w.undone();
                w.undone();
                break;
            }
            if (forgery != 7) w.recorded(s, d->table());
            w.sync();
        }
        auto again = opened();
        try {
            again->recover(readJournal(path), path);
            QFAIL("a forged journal was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(u"registro de correcciones"_s), qPrintable(e.message()));
        }
        QVERIFY(QFile::exists(path));
        QVERIFY(again->journalPath().isEmpty());
    }

    // Another program changed the file after it was loaded.
    void changedOnDisk() {
        const QString path = tmp_.filePath(u"vigilado.txt"_s);
        QFile::copy(file_, path);
        Document d;
        d.setJournalFolder(tmp_.filePath(u"recuperacion"_s));
        d.load(path, FileForm::Position);
        QVERIFY(!d.changedOnDisk());
        QByteArray bytes = readAll(path);
        bytes[30] = bytes[30] == 'X' ? 'Y' : 'X';
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(0));
        f.write(bytes);
        f.flush();
        // The same size and time: only the bytes tell.
        QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(d.identity().modified),
                              QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(QFileInfo(path).size(), d.identity().size);
        QVERIFY(d.changedOnDisk());
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
