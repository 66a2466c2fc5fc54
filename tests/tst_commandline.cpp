// The command line of the editor, run as users run it.

#include "Generator.h"
#include "RunProgram.h"
#include "TestUtil.h"
#include "XlsxReader.h"
#include "engine/files/DeclarationFile.h"
#include "engine/model/RxMem.h"
#include "engine/util/NumberText.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// AddressSanitizer maps its shadow memory when the program starts, which a
// limit on the address space forbids. GCC tells with __SANITIZE_ADDRESS__,
// clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANTA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANTA_ADDRESS_SANITIZER 1
#endif
#endif

using namespace testutil;
using namespace solvanta;
using namespace Qt::StringLiterals;

namespace {

// The address space the editor may take, and the size any file it writes
// may grow to (as on a disk that fills up), 0 for no limit.
Run run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"),
        qint64 memoryLimit = 0, qint64 fileSizeLimit = 0) {
    return runProgram(QStringLiteral(SOLVANTA_EDITOR_EXE), args, locale, memoryLimit,
                      fileSizeLimit);
}

// Five clean generated lines in the form, without their line ends, under
// the test's own locale (es_CL).
QList<QByteArray> baseLines(FileForm form) {
    QTemporaryDir dir;
    RxMem table;
    numtext::setDecimalSeparator(',');
    generateDeclaration(table, 5, 7);
    const QString path = dir.filePath(QStringLiteral("base"));
    writeDeclaration(path, form, table);
    QList<QByteArray> lines = readAll(path).split('\n');
    lines.removeLast();
    for (QByteArray& l : lines)
        l.chop(1);
    return lines;
}

QStringList convertArgs(const QString& in, const QString& out) {
    return {QStringLiteral("convert"),
            QStringLiteral("--from"),
            QStringLiteral("position"),
            QStringLiteral("--to"),
            QStringLiteral("position"),
            in,
            out};
}

QStringList exportArgs(const QString& in, const QString& out) {
    return {QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("position"), in,
            out};
}

QStringList commandArgs(const QString& command, const QString& in, const QString& out) {
    return command == QLatin1String("convert") ? convertArgs(in, out) : exportArgs(in, out);
}

// A sheet saved as a .csv the way a spreadsheet in Spanish saves it: ";"
// between cells, numbers with the decimal comma, texts in quotes. The
// columns in `drop` are left out; `titles`, when given, replaces the first
// row.
QByteArray csvOf(const XlsxSheet& sheet, const QList<int>& drop = {},
                 const QStringList& titles = {}) {
    QByteArray out;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            if (drop.contains(c)) continue;
            const XlsxCell& cell = sheet.cell(r, c);
            if (r == 0 && !titles.isEmpty())
                cells << titles.value(c);
            else if (cell.type == XlsxCell::String)
                cells << u'"' + QString(cell.text).replace(u'"', QStringLiteral("\"\"")) + u'"';
            else if (cell.type == XlsxCell::Number)
                cells << QLocale::c()
                             .toString(cell.number, 'g', QLocale::FloatingPointShortest)
                             .replace(u'.', u',');
            else
                cells << QString();
        }
        out += cells.join(u';').toUtf8() + "\r\n";
    }
    return out;
}

// The sample file, exported by the program into a workbook, and that
// workbook's sheet of lines as the tests' own reader sees it.
XlsxSheet exportedSample(const QString& folder) {
    const QString book = folder + QStringLiteral("/ejemplo.xlsx");
    const QString sample = QStringLiteral(SOLVANTA_RESOURCES "/ejemplo-posicion.txt");
    if (run({QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("position"), sample,
             book},
            QStringLiteral("es_CL.UTF-8"))
            .status != 0)
        return {};
    const XlsxBook read = readXlsx(book);
    return read.error.isEmpty() ? read.sheets.value(0) : XlsxSheet{};
}

QByteArray sampleBytes() {
    return readAll(QStringLiteral(SOLVANTA_RESOURCES "/ejemplo-posicion.txt"));
}

QStringList sheetConvertArgs(const QString& in, const QString& out) {
    return {QStringLiteral("convert"),
            QStringLiteral("--from"),
            QStringLiteral("csv"),
            QStringLiteral("--to"),
            QStringLiteral("position"),
            in,
            out};
}

#ifdef Q_OS_UNIX
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}
#endif

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

private slots:
    // The workbook itself is checked in the export's tests; here, the
    // command's outcome as a batch job sees it.
    void exportWorkbook() {
        const QString out = tmp_.filePath(QStringLiteral("planilla.xlsx"));
        const Run ok = run({QStringLiteral("export"), QStringLiteral("--from"),
                            QStringLiteral("position"), dataFile("dos-lineas-coma.txt"), out},
                           QStringLiteral("es_CL.UTF-8"));
        QCOMPARE(ok.status, 0);
        QVERIFY(ok.err.isEmpty());
        QVERIFY(readAll(out).startsWith("PK"));
        const QString missing = tmp_.filePath(QStringLiteral("nada.xlsx"));
        const Run failed =
            run({QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("position"),
                 tmp_.filePath(QStringLiteral("no-existe.txt")), missing});
        QCOMPARE(failed.status, 1);
        QVERIFY(failed.err.contains(QLatin1String("no existe")));
        QVERIFY(!QFile::exists(missing));
        QCOMPARE(QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("planilla.xlsx")});
    }

    // A decimal comma in an amount read where the decimal separator is the
    // period: the amount would arrive as 0, so no workbook unless told. (A
    // rate's comma is its decimal point anywhere: no loss.)
    void exportRefusesWhatWouldNotArrive() {
        const QString in = tmp_.filePath(QStringLiteral("coma.txt"));
        QByteArray bytes = readAll(dataFile("dos-lineas-coma.txt"));
        const FieldDef& amount = kFields[std::size_t(field("cot_obli_afp"))];
        bytes.replace(amount.start - 1, amount.width, "001234,5");
        QVERIFY(writeAll(in, bytes));
        const QString out = tmp_.filePath(QStringLiteral("perdida.xlsx"));
        QStringList args{QStringLiteral("export"), QStringLiteral("--from"),
                         QStringLiteral("position"), in, out};
        const Run refused = run(args, QStringLiteral("C.UTF-8"));
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.startsWith(QStringLiteral("No se creó la planilla")),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral(
                     "línea 1, [28] Cot. AFP: «001234,5» no es un monto; se leyó como 0.")),
                 qPrintable(refused.err));
        QVERIFY(!refused.err.contains(QStringLiteral("[38] % trab. pesado")));
        QVERIFY(!QFile::exists(out));
        const Run forced = run(args << QStringLiteral("--force"), QStringLiteral("C.UTF-8"));
        QCOMPARE(forced.status, 0);
        QVERIFY(forced.err.contains(QStringLiteral("[28] Cot. AFP")));
        QVERIFY(readAll(out).startsWith("PK"));
    }

    // A workbook the export wrote converts back to the same file; a .csv
    // whose columns a field does not take is refused unless forced; check
    // reads a sheet too, naming the cell it could not read.
    void sheetsFromTheCommandLine() {
        const QString es = QStringLiteral("es_CL.UTF-8");
        const QString book = tmp_.filePath(QStringLiteral("ida.xlsx"));
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--from"),
                      QStringLiteral("position"), dataFile("dos-lineas-coma.txt"), book},
                     es)
                     .status,
                 0);
        const QString back = tmp_.filePath(QStringLiteral("vuelta.txt"));
        const Run converted =
            run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("xlsx"),
                 QStringLiteral("--to"), QStringLiteral("position"), book, back},
                es);
        QVERIFY2(converted.status == 0, qPrintable(converted.err));
        QCOMPARE(readAll(back), readAll(dataFile("dos-lineas-coma.txt")));

        const QString csv = tmp_.filePath(QStringLiteral("nomina.csv"));
        writeAll(csv, "rut;impo_afp;Notas\n11;1.000;x\n12;12,3,4;y\n");
        const QString out = tmp_.filePath(QStringLiteral("nomina.txt"));
        const QStringList args{QStringLiteral("convert"),
                               QStringLiteral("--from"),
                               QStringLiteral("csv"),
                               QStringLiteral("--to"),
                               QStringLiteral("separator"),
                               csv,
                               out};
        const Run refused = run(args, es);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Columnas que no se usan: Notas.")),
                 qPrintable(refused.err));
        QVERIFY(!QFile::exists(out));
        const Run forced = run(QStringList(args) << QStringLiteral("--force"), es);
        QVERIFY2(forced.status == 0, qPrintable(forced.err));
        QVERIFY2(forced.err.contains(QStringLiteral("nomina!B3: «12,3,4»")),
                 qPrintable(forced.err));
        QCOMPARE(readAll(out).count("\r\n"), 2);

        const Run checked = run(
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("csv"), csv}, es);
        QCOMPARE(checked.status, 1);
        QVERIFY2(
            checked.out.contains(QStringLiteral("línea 2, [27] Impo. afp: nomina!B3: «12,3,4»")),
            qPrintable(checked.out));
    }

    // The sample exported, its "[2]dv" column taken out in the sheet and
    // saved as .csv: DV arrives on no line. Like any value that did not
    // arrive, that stops convert unless --force, and check lists it; with
    // --force the field is left empty in its place, every other one where
    // it was.
    void sheetWithoutAColumn() {
        const QString es = QStringLiteral("es_CL.UTF-8");
        const XlsxSheet sheet = exportedSample(tmp_.path());
        QCOMPARE(sheet.columnCount(), kFieldCount);
        const QString csv = tmp_.filePath(QStringLiteral("nodv.csv"));
        QVERIFY(writeAll(csv, csvOf(sheet, {field("dv")})));
        const QString out = tmp_.filePath(QStringLiteral("nodv.txt"));
        const QString note =
            QStringLiteral("[2] DV: ninguna columna de la planilla lo tiene; quedó vacío en las "
                           "24 líneas.");

        const Run refused = run(sheetConvertArgs(csv, out), es);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.startsWith(QStringLiteral("No se escribió")), qPrintable(refused.err));
        QVERIFY2(refused.err.contains(note), qPrintable(refused.err));
        QVERIFY(!QFile::exists(out));

        const Run checked = run(
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("csv"), csv}, es);
        QCOMPARE(checked.status, 1);
        QVERIFY2(checked.out.contains(note), qPrintable(checked.out));

        const Run forced = run(sheetConvertArgs(csv, out) << QStringLiteral("--force"), es);
        QVERIFY2(forced.status == 0, qPrintable(forced.err));
        QVERIFY2(forced.err.contains(note), qPrintable(forced.err));
        QByteArray expected = sampleBytes();
        constexpr qsizetype kLine = 863; // 861 characters, CR LF
        QCOMPARE(expected.size(), 24 * kLine);
        for (qsizetype at = 0; at < expected.size(); at += kLine)
            expected[at + kFields[std::size_t(field("dv"))].start - 1] = ' ';
        QCOMPARE(readAll(out), expected);
    }

    // Titles the fields' short names (the same "dv" over [2] and over
    // [104]) or their numbers: a title two fields share goes to them in
    // their order, and the notes say so; the file comes back whole.
    void sheetTitledWithShortNames_data() {
        QTest::addColumn<int>("field");     // whose title is replaced
        QTest::addColumn<QString>("title"); // by this one
        QTest::newRow("short names only") << -1 << QString();
        QTest::newRow("[104] by its number") << field("dv_pag_subs") << QStringLiteral("[104] dv");
        QTest::newRow("[104] by its number, no blank")
            << field("dv_pag_subs") << QStringLiteral("[104]dv");
    }

    void sheetTitledWithShortNames() {
        QFETCH(int, field);
        QFETCH(QString, title);
        const QString es = QStringLiteral("es_CL.UTF-8");
        const XlsxSheet sheet = exportedSample(tmp_.path());
        QCOMPARE(sheet.columnCount(), kFieldCount);
        QStringList titles;
        for (int f = 0; f < kFieldCount; ++f)
            titles << QString::fromLatin1(kFields[std::size_t(f)].name);
        titles[testutil::field("dv_pag_subs")] = QStringLiteral("dv"); // as its label says
        if (field >= 0) titles[field] = title;
        const QString csv = tmp_.filePath(QStringLiteral("cortos.csv"));
        QVERIFY(writeAll(csv, csvOf(sheet, {}, titles)));
        const QString out = tmp_.filePath(QStringLiteral("cortos.txt"));
        const Run converted = run(sheetConvertArgs(csv, out), es);
        QVERIFY2(converted.status == 0, qPrintable(converted.err));
        QCOMPARE(readAll(out), sampleBytes());
        // Told where both are "dv"; where [104] has its own title, "dv" can
        // only be [2].
        QVERIFY2(converted.err.contains(QStringLiteral(
                     "cortos!B1: la columna «dv» se tomó como [2] DV por su orden")) == (field < 0),
                 qPrintable(converted.err));
        QCOMPARE(converted.err.contains(QStringLiteral(
                     "cortos!CZ1: la columna «dv» se tomó como [104] dv por su orden")),
                 field < 0);
    }

    // Rows with more or fewer cells than there are titles: a ";" in a text
    // without quotes, cells beyond the titles, a row cut short. Each is told
    // with its cell's address and stops convert unless --force; cells left
    // empty at a row's end are no fault.
    void sheetRowsOfOtherWidths_data() {
        QTest::addColumn<int>("row");         // of the sheet, 0-based (0: the titles)
        QTest::addColumn<QByteArray>("edit"); // "cut:N", "add:TEXT" or "last:TEXT"
        QTest::addColumn<QString>("address"); // of the note; empty: no note
        QTest::newRow("a ; in a text without quotes")
            << 3 << QByteArray("last:SUCURSAL 6; PISO 2") << QStringLiteral("filas!DB4");
        QTest::newRow("two cells beyond the titles")
            << 5 << QByteArray("add:;X;Y") << QStringLiteral("filas!DB6");
        QTest::newRow("a row of 50 cells")
            << 7 << QByteArray("cut:50") << QStringLiteral("filas!AY8");
        QTest::newRow("empty cells after the last") << 2 << QByteArray("add:;;") << QString();
    }

    void sheetRowsOfOtherWidths() {
        QFETCH(int, row);
        QFETCH(QByteArray, edit);
        QFETCH(QString, address);
        const QString es = QStringLiteral("es_CL.UTF-8");
        const XlsxSheet sheet = exportedSample(tmp_.path());
        QCOMPARE(sheet.columnCount(), kFieldCount);
        QList<QByteArray> rows = csvOf(sheet).split('\n');
        QByteArray& r = rows[row];
        r.chop(1); // its CR
        if (edit.startsWith("cut:")) {
            const int keep = edit.mid(4).toInt();
            qsizetype at = -1;
            for (int k = 0; k < keep; ++k)
                at = r.indexOf(';', at + 1);
            r.truncate(at);
        } else if (edit.startsWith("add:")) {
            r += edit.mid(4);
        } else {
            r.truncate(r.lastIndexOf(';') + 1);
            r += edit.mid(5);
        }
        r += '\r';
        const QString csv = tmp_.filePath(QStringLiteral("filas.csv"));
        QVERIFY(writeAll(csv, rows.join('\n')));
        const QString out = tmp_.filePath(QStringLiteral("filas.txt"));
        QFile::remove(out);
        const Run plain = run(sheetConvertArgs(csv, out), es);
        if (address.isEmpty()) {
            QVERIFY2(plain.status == 0, qPrintable(plain.err));
            QCOMPARE(readAll(out), sampleBytes());
            return;
        }
        QCOMPARE(plain.status, 1);
        QVERIFY2(plain.err.contains(address + u':'), qPrintable(plain.err));
        QVERIFY(!QFile::exists(out));
        const Run checked = run(
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("csv"), csv}, es);
        QCOMPARE(checked.status, 1);
        QVERIFY2(checked.out.contains(QStringLiteral("línea %1, ").arg(row)) &&
                     checked.out.contains(address + u':'),
                 qPrintable(checked.out));
        const Run forced = run(sheetConvertArgs(csv, out) << QStringLiteral("--force"), es);
        QVERIFY2(forced.status == 0, qPrintable(forced.err));
        QVERIFY2(forced.err.contains(address + u':'), qPrintable(forced.err));
    }

    // The summary as a table and as CSV; a comparison of a file with itself
    // finds nothing (0), with a changed copy finds the change (1).
    void summaryAndCompare() {
        const QString es = QStringLiteral("es_CL.UTF-8");
        RxMem table;
        generateDeclaration(table, 60, 5);
        const QString before = tmp_.filePath(QStringLiteral("enero.txt"));
        writeDeclaration(before, FileForm::Position, table);
        double afp = 0;
        for (int r = 0; r < table.recordCount(); ++r)
            afp += table.recordAt(r).number(field("impo_afp"));

        const Run text = run({QStringLiteral("summary"), QStringLiteral("--from"),
                              QStringLiteral("position"), before},
                             es);
        QVERIFY2(text.status == 0, qPrintable(text.err));
        QVERIFY(text.out.startsWith(QStringLiteral("Resumen de «enero.txt»\n")));
        QVERIFY2(text.out.contains(QStringLiteral("Líneas: 60")), qPrintable(text.out));
        QVERIFY2(text.out.contains(QLocale(QLocale::Spanish, QLocale::Chile).toString(afp, 'f', 0)),
                 qPrintable(text.out));
        const Run csv = run({QStringLiteral("summary"), QStringLiteral("--csv"),
                             QStringLiteral("--from"), QStringLiteral("position"), before},
                            es);
        QCOMPARE(csv.status, 0);
        QVERIFY(csv.out.startsWith(QStringLiteral("Grupo;Código;Nombre;")));
        QVERIFY(csv.out.contains(QStringLiteral(";[27] Impo. afp;")));

        const QStringList compare{QStringLiteral("compare"), QStringLiteral("--from"),
                                  QStringLiteral("position"), before};
        const Run same = run(QStringList(compare) << before, es);
        QVERIFY2(same.status == 0, qPrintable(same.err));
        QVERIFY(same.out.contains(QStringLiteral("Nuevas: 0   Ya no están: 0   Con montos "
                                                 "distintos: 0")));
        table.moveTo(3);
        table.edit();
        table.setNumber(field("impo_afp"), table.asNumber(field("impo_afp")) + 100000);
        table.post();
        const QString after = tmp_.filePath(QStringLiteral("febrero.txt"));
        writeDeclaration(after, FileForm::Position, table);
        const Run changed = run(QStringList(compare) << after, es);
        QCOMPARE(changed.status, 1);
        QVERIFY2(changed.out.contains(QStringLiteral("Con montos distintos: 1")),
                 qPrintable(changed.out));
        QVERIFY(changed.out.contains(QStringLiteral("[27] Impo. afp")));
        QVERIFY(changed.out.contains(QStringLiteral("100.000")));
        QCOMPARE(run(compare, es).status, 2); // one file only
    }

    // One line per problem and a count, exit 1; a clean file exits 0; a
    // file that cannot be read says so instead.
    void checkFile() {
        const Run problems = run({QStringLiteral("check"), QStringLiteral("--from"),
                                  QStringLiteral("position"), dataFile("dos-lineas-coma.txt")});
        QCOMPARE(problems.status, 1);
        const QStringList lines = problems.out.trimmed().split(u'\n');
        QVERIFY2(lines.first().startsWith(QStringLiteral("línea 1, [")), qPrintable(problems.out));
        QVERIFY(lines.last().contains(
            QRegularExpression(QStringLiteral("^\\d+ problemas en 2 líneas\\.$"))));
        QVERIFY(problems.out.contains(QStringLiteral(
            "línea 2, [2] DV: el dígito verificador no corresponde al RUT 5000006. (valor «K»)")));

        RxMem table;
        generateDeclaration(table, 200, 3);
        const QString clean = tmp_.filePath(QStringLiteral("limpio.txt"));
        writeDeclaration(clean, FileForm::Position, table);
        const Run ok = run(
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("position"), clean});
        QCOMPARE(ok.status, 0);
        QCOMPARE(ok.out, QStringLiteral("Sin problemas.\n"));

        const Run missing =
            run({QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("position"),
                 tmp_.filePath(QStringLiteral("no-existe.txt"))});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.out.isEmpty());
        QVERIFY(missing.err.contains(QLatin1String("no existe")));
        QCOMPARE(
            run({QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("position")})
                .status,
            2);
    }

    void codeTableUnusable_data() {
        QTest::addColumn<int>("kind"); // 0: none, 1: the bytes, 2: a folder
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem"); // empty: none

        const QString unusable = QStringLiteral("El archivo de códigos «%1» no se puede usar: ");
        QTest::newRow("the shipped table")
            << 1 << readAll(QStringLiteral(SOLVANTA_RESOURCES "/Solvanta.cfg")) << QString();
        QTest::newRow("missing") << 0 << QByteArray()
                                 << unusable + QStringLiteral("el archivo no existe. No se "
                                                              "revisaron los códigos.");
        QTest::newRow("empty") << 1 << QByteArray()
                               << unusable +
                                      QStringLiteral("está vacío. No se revisaron los códigos.");
        QTest::newRow("binary") << 1 << QByteArray("PK\x03\x04\x14\x00\x00\x00[TipoPago]", 18)
                                << unusable + QStringLiteral("no es un archivo de texto. No se "
                                                             "revisaron los códigos.");
        QTest::newRow("a folder") << 2 << QByteArray()
                                  << unusable + QStringLiteral("es una carpeta, no un archivo. "
                                                               "No se revisaron los códigos.");
        QTest::newRow("one list")
            << 1 << QByteArray("[TipoPago]\r\n01 Remuneraciones del mes=0\r\n")
            << QStringLiteral("Al archivo de códigos «%1» le faltan las listas «Tipo "
                              "Trabajador», «Movimiento Personal», «Tramo Familiar», «Nombre "
                              "AFP», «Codigo Caja», «Isapres», «CCAF», «Mutual», «APV», «Tipo "
                              "Linea» y «Movimiento Voluntario». No se revisaron los códigos de "
                              "esas listas.");
        // Lines that are no entries are named with their numbers; the lists
        // are read without them.
        QByteArray title = readAll(QStringLiteral(SOLVANTA_RESOURCES "/Solvanta.cfg"));
        title.replace("[Nombre AFP]", "[Nombre AFP");
        QTest::newRow("a title without ]")
            << 1 << title
            << QStringLiteral("Al archivo de códigos «%1» le falta la lista «Nombre AFP». Hay "
                              "líneas que no se leen como códigos: la línea 30, «[Nombre AFP», es "
                              "un título de lista sin «]»; las líneas 31 a 38 no están bajo "
                              "ningún título. Esas líneas se guardan tal como están. No se "
                              "revisaron los códigos de esas listas.");
        QByteArray entry = readAll(QStringLiteral(SOLVANTA_RESOURCES "/Solvanta.cfg"));
        entry.replace("plazo indefinido=8", "plazo indefinido");
        QTest::newRow("an entry without =")
            << 1 << entry
            << QStringLiteral("En el archivo de códigos «%1» hay líneas que no se leen como "
                              "códigos: la línea 21, «8 Cambio de contrato de plazo fijo a plazo "
                              "indefinido», no tiene «=». Esas líneas se guardan tal como están. "
                              "Se revisó sin esas líneas.");
    }

    // A file the checks would call clean: with a code table that cannot be
    // used, the command says so, naming the file, before anything else, and
    // fails; the other checks still run.
    void codeTableUnusable() {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);

        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("solvanta-editor"));
        QVERIFY(QFile::copy(QStringLiteral(SOLVANTA_EDITOR_EXE), program));
        const QString table = folder.filePath(QStringLiteral("Solvanta.cfg"));
        if (kind == 1) QVERIFY(writeAll(table, bytes));
        if (kind == 2) QVERIFY(QDir().mkpath(table));
        RxMem lines;
        generateDeclaration(lines, 20, 5);
        const QString clean = folder.filePath(QStringLiteral("limpio.txt"));
        // Its decimals as the program reads them in the locale it runs in.
        numtext::setDecimalSeparator('.');
        writeDeclaration(clean, FileForm::Position, lines);
        numtext::setDecimalSeparator(',');

        const Run r = runProgram(
            program,
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("position"), clean},
            QStringLiteral("C.UTF-8"), 0);
        if (problem.isEmpty()) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.out, QStringLiteral("Sin problemas.\n"));
            QCOMPARE(r.status, 0);
            return;
        }
        QCOMPARE(r.err, QStringLiteral("Error: ") + problem.arg(table) + u'\n');
        QCOMPARE(r.out, QStringLiteral("Sin otros problemas.\n"));
        QCOMPARE(r.status, 1);
    }

    // While the program's folder cannot be written, the user's copy of the
    // table is read, and the command names it before anything else.
    void userCopyNamed() {
#ifndef Q_OS_UNIX
        QSKIP("needs permission bits");
#else
        if (geteuid() == 0) QSKIP("permission bits stop nothing for root");
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("solvanta-editor"));
        QVERIFY(QFile::copy(QStringLiteral(SOLVANTA_EDITOR_EXE), program));
        QVERIFY(QFile::copy(QStringLiteral(SOLVANTA_RESOURCES "/Solvanta.cfg"),
                            folder.filePath(QStringLiteral("Solvanta.cfg"))));
        const QString copy = folder.filePath(QStringLiteral("config/solvanta-editor/Solvanta.cfg"));
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QVERIFY(writeAll(copy, "[Nombre AFP]\r\n77 Propia=0\r\n"));
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        const Run r = runProgram(program,
                                 {QStringLiteral("check"), QStringLiteral("--from"),
                                  QStringLiteral("position"), dataFile("dos-lineas-coma.txt")},
                                 QStringLiteral("C.UTF-8"), 0);
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(r.err, QStringLiteral("Tabla de códigos: copia del usuario «%1».\n").arg(copy));
        // The copy's own list of AFPs, the program's other lists.
        QVERIFY2(r.out.contains(QStringLiteral("[26] AFP: el código no está en la lista")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("[2] DV")), qPrintable(r.out));
        QCOMPARE(r.status, 1);
#endif
    }

    // The other form's lines: a warning, and the command goes on as told.
    void wrongFormWarns() {
        const Run r =
            run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("separator"),
                 QStringLiteral("--to"), QStringLiteral("position"),
                 dataFile("dos-lineas-coma.txt"), tmp_.filePath(QStringLiteral("x.txt"))});
        QVERIFY2(r.err.contains(QStringLiteral("parece estar por posición (--from position)")),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1); // read as told, it fails
        const Run right = run({QStringLiteral("check"), QStringLiteral("--from"),
                               QStringLiteral("position"), dataFile("dos-lineas-coma.txt")});
        QVERIFY2(!right.err.contains(QStringLiteral("parece estar")), qPrintable(right.err));
    }

    void helpAndVersion() {
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.contains(QLatin1String("3.0")));
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains(
            QLatin1String("convert --from position|separator --to position|separator")));
        QVERIFY(help.out.contains(QLatin1String(
            "export --from position|separator [--force] [--utf8] ENTRADA SALIDA.xlsx")));
        QVERIFY(help.out.contains(QLatin1String("Con --force escriben de todos modos")));
        QVERIFY(help.err.isEmpty());
    }

    // The options of a command go in any order, before, between or after the
    // files, and take their value after a space or an "=".
    void optionsInAnyOrder_data() {
        QTest::addColumn<QStringList>("args"); // %1 the input, %2 the output
        QTest::newRow("files first") << QStringList{
            u"convert"_s, u"%1"_s, u"%2"_s, u"--to"_s, u"separator"_s, u"--from"_s, u"position"_s};
        QTest::newRow("between the files") << QStringList{u"convert"_s, u"--to=separator"_s,
                                                          u"%1"_s, u"--from=position"_s, u"%2"_s};
        QTest::newRow("after the end of the options")
            << QStringList{u"convert"_s,   u"--from"_s, u"position"_s, u"--to"_s,
                           u"separator"_s, u"--"_s,     u"%1"_s,       u"%2"_s};
    }

    void optionsInAnyOrder() {
        QFETCH(QStringList, args);
        const QString out = tmp_.filePath(u"en-cualquier-orden.csv"_s);
        QFile::remove(out);
        for (QString& a : args)
            a = a == u"%1"_s ? dataFile("dos-lineas-coma.txt") : a == u"%2"_s ? out : a;
        const Run r = run(args, u"es_CL.UTF-8"_s);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(readAll(out), readAll(dataFile("dos-lineas-coma.csv")));

        const Run summary =
            run({u"summary"_s, dataFile("dos-lineas-coma.txt"), u"--csv"_s, u"--from=position"_s},
                u"es_CL.UTF-8"_s);
        QCOMPARE(summary.status, 0);
        QVERIFY(summary.out.startsWith(u"Grupo;Código;Nombre;"_s));
    }

    // Qt's own options are for the windows: before a command they change
    // nothing and are let be, as in any Qt program; after it, the command
    // does not know them.
    void qtOptionsAndCommands() {
        const QString in = dataFile("dos-lineas-coma.txt");
        const Run before = run({u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"check"_s,
                                u"--from"_s, u"position"_s, in});
        QCOMPARE(before.status, 1); // the file's own problems
        QVERIFY2(before.out.contains(u"problemas en 2 líneas"_s), qPrintable(before.err));
        const Run after =
            run({u"check"_s, u"-style"_s, u"Fusion"_s, u"--from"_s, u"position"_s, in});
        QCOMPARE(after.status, 2);
        QCOMPARE(after.err.section(u'\n', 0, 0),
                 u"solvanta-editor: opción desconocida «-style»."_s);
    }

    // The manual page shows the same forms of the command line as --help,
    // and describes every option and command that --help names.
    void manualPageAgreesWithHelp() {
        const Run help = run({u"--help"_s});
        QCOMPARE(help.status, 0);
        // A form is a line "  solvanta-editor ..." and the lines that go on
        // with it, indented further than the descriptions under it.
        QStringList helpForms;
        bool inForm = false;
        for (const QString& line : help.out.split(u'\n')) {
            if (line.startsWith(u"  solvanta-editor"_s)) {
                helpForms << line.simplified();
                inForm = true;
            } else if (inForm && line.startsWith(u"        "_s)) {
                helpForms.last() += u' ' + line.simplified();
            } else {
                inForm = false;
            }
        }
        QVERIFY(helpForms.size() > 5);

        // The page's sections as text: roff's font macros put their words
        // side by side (.BR, .RB, ...) or apart (.B, .I); .br ends a form.
        QFile page(QStringLiteral(SOLVANTA_RESOURCES "/../packaging/linux/solvanta-editor.1.in"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QMap<QString, QStringList> sections; // section -> its forms (lines cut at .br/.TP)
        QString section;
        const auto words = [](const QString& line) {
            QStringList out;
            QString word;
            bool quoted = false, any = false;
            for (const QChar c : line) {
                if (c == u'"') {
                    quoted = !quoted;
                    any = true;
                } else if (c == u' ' && !quoted) {
                    if (any) out << word;
                    word.clear();
                    any = false;
                } else {
                    word += c;
                    any = true;
                }
            }
            if (any) out << word;
            return out;
        };
        for (QString line : QString::fromUtf8(page.readAll()).split(u'\n')) {
            line.replace(u"\\-"_s, u"-"_s).replace(u"\\e"_s, u"\\"_s);
            if (line.startsWith(u".SH "_s)) {
                section = line.mid(4).trimmed();
                sections[section] << QString();
                continue;
            }
            QStringList& forms = sections[section];
            if (forms.isEmpty()) forms << QString();
            if (line == u".br"_s || line.startsWith(u".TP"_s) || line == u".PP"_s) {
                forms << QString();
                continue;
            }
            QString text = line;
            if (line.startsWith(u'.')) {
                QStringList w = words(line);
                const QString macro = w.takeFirst();
                if (macro == u".B"_s || macro == u".I"_s)
                    text = w.join(u' ');
                else if (QStringList{u".BR"_s, u".RB"_s, u".BI"_s, u".IB"_s, u".RI"_s, u".IR"_s}
                             .contains(macro))
                    text = w.join(QString());
                else
                    continue; // .nh, .ad, .hy and the like: no text
            }
            forms.last() = (forms.last() + u' ' + text).simplified();
        }
        QStringList pageForms = sections.value(u"SINOPSIS"_s);
        pageForms.removeAll(QString());
        QCOMPARE(pageForms, helpForms);

        const QString options = sections.value(u"OPCIONES"_s).join(u'\n');
        const QRegularExpression option(u"(?<![\\w-])--?[a-z][a-z0-9]*"_s);
        for (const QString& form : helpForms)
            for (const QRegularExpressionMatch& m : option.globalMatch(form))
                QVERIFY2(options.contains(m.captured()), qPrintable(m.captured()));
        const QString commands = sections.value(u"ÓRDENES"_s).join(u'\n');
        for (const QString& form : helpForms) {
            const QString word = form.section(u' ', 1, 1);
            if (word.startsWith(u'[') || word.startsWith(u'-')) continue;
            QVERIFY2(commands.contains(word + u" --from"_s), qPrintable(word));
        }
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("args");
        const QString in = dataFile("dos-lineas-coma.txt");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("convertir")};
        QTest::newRow("unknown form") << QStringList{
            QStringLiteral("convert"), QStringLiteral("--from"),   QStringLiteral("ods"),
            QStringLiteral("--to"),    QStringLiteral("position"), in,
            QStringLiteral("x")};
        QTest::newRow("missing --to")
            << QStringList{QStringLiteral("convert"), QStringLiteral("--from"),
                           QStringLiteral("position"), in, QStringLiteral("x")};
        QTest::newRow("one file") << QStringList{
            QStringLiteral("convert"), QStringLiteral("--from"),    QStringLiteral("position"),
            QStringLiteral("--to"),    QStringLiteral("separator"), in};
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("convert"), QStringLiteral("--rapido")};
        QTest::newRow("form missing at the end")
            << QStringList{QStringLiteral("convert"), QStringLiteral("--from")};
        QTest::newRow("export without --from")
            << QStringList{QStringLiteral("export"), in, QStringLiteral("x.xlsx")};
        QTest::newRow("export with --to") << QStringList{
            QStringLiteral("export"), QStringLiteral("--from"),   QStringLiteral("position"),
            QStringLiteral("--to"),   QStringLiteral("position"), in,
            QStringLiteral("x.xlsx")};
        QTest::newRow("export one file") << QStringList{
            QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("position"), in};
        QTest::newRow("--from twice") << QStringList{
            QStringLiteral("check"),  QStringLiteral("--from"),    QStringLiteral("position"),
            QStringLiteral("--from"), QStringLiteral("separator"), in};
        QTest::newRow("empty file name") << QStringList{QStringLiteral("convert"),
                                                        QStringLiteral("--from"),
                                                        QStringLiteral("position"),
                                                        QStringLiteral("--to"),
                                                        QStringLiteral("separator"),
                                                        in,
                                                        QString()};
        QTest::newRow("--force for check")
            << QStringList{QStringLiteral("check"), QStringLiteral("--from"),
                           QStringLiteral("position"), QStringLiteral("--force"), in};
        QTest::newRow("--utf8 after --from csv")
            << QStringList{u"check"_s, u"--from"_s, u"csv"_s, u"x.csv"_s, u"--utf8"_s};
        QTest::newRow("--utf8 before --from xlsx")
            << QStringList{u"check"_s, u"--utf8"_s, u"--from"_s, u"xlsx"_s, u"x.xlsx"_s};
        QTest::newRow("--force with a value")
            << QStringList{u"convert"_s, u"--force=si"_s, u"--from"_s, u"position"_s,
                           u"--to"_s,    u"separator"_s,  in,          u"x"_s};
        QTest::newRow("--help beside a command") << QStringList{u"--help"_s, u"check"_s};
        QTest::newRow("two files for the editor") << QStringList{in, in};
        QTest::newRow("an option no one knows") << QStringList{u"-estilo"_s, u"Fusion"_s};
    }

    void wrongUsage() {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith(QLatin1String("solvanta-editor: ")));
        QVERIFY(r.err.contains(QLatin1String("Uso:")));
    }

    void longArgumentQuotedShort_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString longText = QStringLiteral("ñ").repeated(5000);
        const QString shown = QStringLiteral("ñ").repeated(80) + QChar(0x2026);
        QTest::newRow("command") << QStringList{longText}
                                 << QStringLiteral("orden desconocida «%1».").arg(shown);
        QTest::newRow("option")
            << QStringList{QStringLiteral("convert"), QStringLiteral("--") + longText}
            << QStringLiteral("opción desconocida «--%1».").arg(shown.left(78) + QChar(0x2026));
        QTest::newRow("form") << QStringList{QStringLiteral("check"), QStringLiteral("--from"),
                                             longText, QStringLiteral("x.txt")}
                              << QStringLiteral("formato desconocido «%1»: use position, "
                                                "separator, xlsx o csv.")
                                     .arg(shown);
    }

    // An argument the command line cannot use is quoted, at most 80
    // characters of it.
    void longArgumentQuotedShort() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err.section(u'\n', 0, 0), QStringLiteral("solvanta-editor: ") + message);
    }

    void convert_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("es_CL position to separator")
            << QStringLiteral("es_CL.UTF-8") << QStringLiteral("position")
            << QStringLiteral("separator") << dataFile("dos-lineas-coma.txt")
            << dataFile("dos-lineas-coma.csv");
        QTest::newRow("es_CL separator to position")
            << QStringLiteral("es_CL.UTF-8") << QStringLiteral("separator")
            << QStringLiteral("position") << dataFile("dos-lineas-coma.csv")
            << dataFile("dos-lineas-coma.txt");
        QTest::newRow("C position to separator")
            << QStringLiteral("C.UTF-8") << QStringLiteral("position")
            << QStringLiteral("separator") << dataFile("dos-lineas-punto.txt")
            << dataFile("dos-lineas-punto.csv");
        QTest::newRow("en_US separator to position")
            << QStringLiteral("en_US.UTF-8") << QStringLiteral("separator")
            << QStringLiteral("position") << dataFile("dos-lineas-punto.csv")
            << dataFile("dos-lineas-punto.txt");
    }

    // The decimal separator comes from the user's locale.
    void convert() {
        QFETCH(QString, locale);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString out = tmp_.filePath(QStringLiteral("salida.txt"));
        const Run r = run({QStringLiteral("convert"), QStringLiteral("--from"), from,
                           QStringLiteral("--to"), to, input, out},
                          locale);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(readAll(out), readAll(expected));
    }

    void unreadableInputs_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        const QString noBreaks = tmp_.filePath(QStringLiteral("sin saltos.txt"));
        QVERIFY(writeAll(noBreaks, QByteArray(200000, 'A')));
        QTest::newRow("no line break")
            << noBreaks
            << QStringLiteral("La línea 1 del archivo «%1» tiene más de 65.536 caracteres: no es "
                              "un archivo de declaración.\n")
                   .arg(noBreaks);
#ifdef Q_OS_UNIX
        const QString special = QStringLiteral(
            "No se pudo abrir el archivo «%1»: no es un archivo común, sino un dispositivo o un "
            "canal entre programas.\n");
        QTest::newRow("endless device")
            << QStringLiteral("/dev/zero") << special.arg(QStringLiteral("/dev/zero"));
        const QString pipe = tmp_.filePath(QStringLiteral("tuberia"));
        QTest::newRow("pipe without writer") << pipe << special.arg(pipe);
#endif
    }

    // Inputs that are no declaration file stop the command at once with a
    // message, exit 1 and write nothing.
    void unreadableInputs() {
        QFETCH(QString, input);
        QFETCH(QString, message);
#ifdef Q_OS_UNIX
        std::optional<SpecialFile> pipe;
        if (input.endsWith(QLatin1String("tuberia"))) {
            pipe.emplace(SpecialFile::Pipe, input);
            QVERIFY(pipe->ok());
        }
#endif
        const QString out = tmp_.filePath(QStringLiteral("no-creado.csv"));
        const Run r =
            run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("position"),
                 QStringLiteral("--to"), QStringLiteral("separator"), input, out});
        QCOMPARE(r.err, message);
        QCOMPARE(r.status, 1);
        QVERIFY(!QFile::exists(out));
    }

    void outOfMemory_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output"); // empty: the command writes no file
        QTest::newRow("export") << QStringLiteral("export")
                                << tmp_.filePath(QStringLiteral("sin-memoria.xlsx"));
    }

    // Under a limit the program starts and handles a small file with, a
    // file whose lines need more memory than the limit ends in a message and
    // exit 1, never in an abort. (Lines of seven short fields take about 9
    // bytes in the file and a full record in memory.) The command that holds
    // every line is tried; convert and check hold only a few at a time, and
    // check gets through the same file under the same limit.
    void outOfMemory() {
#if !defined(Q_OS_UNIX) || defined(SOLVANTA_ADDRESS_SANITIZER)
        QSKIP("needs a limit on the address space, which AddressSanitizer cannot start under");
#else
        QFETCH(QString, command);
        QFETCH(QString, output);
        constexpr qint64 kLimit = 256 << 20;
        const QString many = tmp_.filePath(QStringLiteral("muchas.csv"));
        QVERIFY(writeAll(many, QByteArray("1;;;;;;0\r\n").repeated(600000)));
        auto args = [&](const QString& input) {
            QStringList a{command, QStringLiteral("--from"), QStringLiteral("separator"), input};
            if (!output.isEmpty()) a << output;
            return a;
        };

        const Run small =
            run(args(dataFile("dos-lineas-punto.csv")), QStringLiteral("C.UTF-8"), kLimit);
        QVERIFY2(small.status != -1 && small.err.isEmpty(), qPrintable(small.err));
        if (!output.isEmpty()) QVERIFY(QFile::remove(output));

        const Run r = run(args(many), QStringLiteral("C.UTF-8"), kLimit);
        QCOMPARE(r.err, QStringLiteral("No hay memoria suficiente para completar la operación.\n"));
        QCOMPARE(r.status, 1);
        if (!output.isEmpty()) QVERIFY(!QFile::exists(output));

        const Run checked = run(
            {QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("separator"), many},
            QStringLiteral("C.UTF-8"), kLimit);
        QCOMPARE(checked.err, QString());
        QCOMPARE(checked.status, 1); // every line lacks fields
        QVERIFY(checked.out.endsWith(QStringLiteral(" en 600000 líneas.\n")));
#endif
    }

    void hostileFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status"); // of convert and check without --force
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("lines"); // written with --force
        const QString position = QStringLiteral("position"),
                      separator = QStringLiteral("separator");
        const QList<QByteArray> pos = baseLines(FileForm::Position);
        const QList<QByteArray> sep = baseLines(FileForm::Separator);
        const auto file = [](QList<QByteArray> lines) { return lines.join("\r\n") + "\r\n"; };
        // The separator lines with one field's piece replaced.
        const auto withPiece = [&](int line, const char* name, const QByteArray& piece) {
            QList<QByteArray> lines = sep;
            QList<QByteArray> pieces = lines[line - 1].split(';');
            pieces[field(name)] = piece;
            lines[line - 1] = pieces.join(';');
            return file(lines);
        };

        QTest::newRow("old Mac line ends")
            << QByteArray(pos.join("\r") + "\r") << position << separator << 0
            << QStringLiteral("Aviso: las líneas del archivo terminan solo en CR") << 5;
        QTest::newRow("Ctrl+Z alone at the end")
            << QByteArray(file(pos) + "\x1A") << position << separator << 0 << QString() << 5;
        {
            QList<QByteArray> lines = pos;
            lines[2].insert(700, "\x1A");
            QTest::newRow("Ctrl+Z inside line 3")
                << file(lines) << position << separator << 1
                << QStringLiteral("Línea 3: lo que sigue al carácter de fin de archivo (Ctrl+Z) "
                                  "no se leyó: 3 líneas.")
                << 3;
        }
        QTest::newRow("trailing empty lines")
            << QByteArray(file(pos) + "\r\n  \r\n") << position << separator << 0
            << QStringLiteral("Aviso: las 2 líneas vacías del final del archivo no se cargaron.")
            << 5;
        {
            QList<QByteArray> lines = sep;
            lines[1] += ";SOBRA";
            QTest::newRow("106 separator fields")
                << file(lines) << separator << position << 1
                << QStringLiteral("línea 2, [105] Centro costo: la línea tiene 106 campos y "
                                  "no 105: lo que sigue al campo 105 no se leyó («SOBRA»).")
                << 5;
            lines = sep;
            lines[3].truncate(lines[3].lastIndexOf(';'));
            QTest::newRow("104 separator fields")
                << file(lines) << separator << position << 1
                << QStringLiteral("línea 4: tiene 104 campos y no 105: el campo [105] Centro costo "
                                  "no estaba en la línea y quedó en blanco.")
                << 5;
        }
        QTest::newRow("quoted name holding ;")
            << withPiece(1, "ape_pat", "\"PEREZ; JR\"") << separator << position << 1
            << QStringLiteral("un texto entre comillas que contiene «;» corre los campos") << -1;
        {
            QList<QByteArray> lines = pos;
            lines[4] += "SOBRA";
            QTest::newRow("position line too long")
                << file(lines) << position << separator << 1
                << QStringLiteral("línea 5: tiene 866 caracteres y no 861: lo que sigue a la "
                                  "columna 861 no se leyó («SOBRA»).")
                << 5;
            // Cut where a field ends, the line still reads: it is told all
            // the same, with its length, and what was not in it is blank.
            for (const int length : {700, 841}) {
                lines = pos;
                lines[2].truncate(length);
                QTest::addRow("position line of %d", length)
                    << file(lines) << position << separator << 1
                    << QStringLiteral("línea 3: tiene %1 caracteres y no 861: los campos desde %2 "
                                      "no estaban en la línea y quedaron en blanco.")
                           .arg(length)
                           .arg(length == 700 ? u"[87] Desc. leassing"_s : u"[105] Centro costo"_s)
                    << 5;
            }
            lines = pos;
            lines[0] += "    ";
            QTest::newRow("blanks after a position line")
                << file(lines) << position << position << 1
                << QStringLiteral("línea 1: tiene 865 caracteres y no 861: los blancos que siguen "
                                  "a la columna 861 no se leyeron.")
                << 5;
        }
        for (const char* amount : {"1.234.567", "1,234,567", "$1234", "1e400"})
            QTest::addRow("amount %s", amount)
                << withPiece(2, "impo_afp", amount) << separator << separator << 1
                << QStringLiteral("línea 2, [27] Impo. afp: «%1» no es un monto; se leyó como 0.")
                       .arg(QLatin1String(amount))
                << 5;
        for (const char* rut : {"12.345.678", "1234567K"})
            QTest::addRow("RUT %s", rut)
                << withPiece(3, "rut", rut) << separator << separator << 1
                << QStringLiteral("línea 3, [1] Rut: «%1» no es un RUT; se leyó como 0.")
                       .arg(QLatin1String(rut))
                << 5;
        // What the position form cannot carry is told in the words of the
        // line checks; with --force it is cut or filled in its own columns.
        QTest::newRow("nine digits in eight columns")
            << withPiece(1, "impo_afp", "123456789") << separator << position << 1
            << QStringLiteral("línea 1, [27] Impo. afp: no cabe en sus 8 columnas del archivo por "
                              "posición: se escribiría cortado.")
            << 5;
        QTest::newRow("negative amount to position")
            << withPiece(1, "impo_afp", "-1234") << separator << position << 1
            << QStringLiteral("línea 1, [27] Impo. afp: un monto negativo no cabe en el archivo "
                              "por posición (se leería como 0).")
            << 5;
        QTest::newRow("short date to position")
            << withPiece(4, "Fecha_Desde", "1-1-2024") << separator << position << 1
            << QStringLiteral("línea 4, [16] Fecha Desde: una fecha debe tener 10 caracteres")
            << 5;
        // Numbers no field holds, texts longer than their field: reported,
        // never written in exponent form nor cut silently.
        QTest::newRow("sixteen digits")
            << withPiece(2, "impo_afp", "9999999999999999") << separator << separator << 1
            << QStringLiteral("línea 2, [27] Impo. afp: «9999999999999999» tiene más de 15 cifras: "
                              "no cabe en ningún campo; se leyó como 0.")
            << 5;
        QTest::newRow("a hundred letters of surname")
            << withPiece(2, "ape_pat", QByteArray(100, 'A')) << separator << separator << 1
            << QStringLiteral("tiene 100 caracteres y el campo admite 30") << 5;
        QTest::newRow("code with zeros to spare")
            << withPiece(2, "nom_AFP", "0005") << separator << position << 0
            << QStringLiteral("Aviso: línea 2, [26] AFP: «0005» no cabe en los 2 caracteres del "
                              "campo; se leyó «05», el mismo valor.")
            << 5;
        // A rate's "." is its decimal point; written with the locale's, as
        // the notes say.
        QTest::newRow("rate with a period")
            << withPiece(3, "cot_pactada", "3.125") << separator << separator << 0
            << QStringLiteral("Aviso: 1 valor con decimales tiene «.» como separador decimal; se "
                              "escribe con «,», el de la configuración regional.")
            << 5;
        QTest::newRow("byte-order mark, position")
            << QByteArray("\xEF\xBB\xBF" + file(pos)) << position << separator << 0
            << QStringLiteral("Aviso: el archivo empieza con la marca de UTF-8 (BOM)") << 5;
        QTest::newRow("byte-order mark, separator")
            << QByteArray("\xEF\xBB\xBF" + file(sep)) << separator << separator << 0
            << QStringLiteral("Aviso: el archivo empieza con la marca de UTF-8 (BOM)") << 5;
        QTest::newRow("UTF-8 names")
            << cp1252::decode(withPiece(2, "ape_pat", "MU\xD1OZ").toStdString()).toUtf8()
            << separator << separator << 1 << QStringLiteral("El archivo está escrito en UTF-8")
            << 5;
    }

    // convert refuses a file whose data would not arrive as it stood,
    // listing why; --force writes it all the same, saying the same; check
    // finds the same. Nothing is dropped, replaced or filled in silently.
    void hostileFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(int, lines);
        const QString in = tmp_.filePath(QStringLiteral("hostil.txt"));
        const QString out = tmp_.filePath(QStringLiteral("salida-hostil.txt"));
        QFile::remove(out);
        QVERIFY(writeAll(in, bytes));
        const QString es = QStringLiteral("es_CL.UTF-8");
        const QStringList args{QStringLiteral("convert"),
                               QStringLiteral("--from"),
                               from,
                               QStringLiteral("--to"),
                               to,
                               in,
                               out};

        const Run refused = run(args, es);
        QCOMPARE(refused.status, status);
        QVERIFY2(refused.err.contains(said), qPrintable(refused.err));
        QCOMPARE(QFile::exists(out), status == 0);
        if (status != 0 && lines >= 0) QVERIFY(refused.err.contains(QLatin1String("--force")));

        // (-1: a file that does not load at all.)
        const Run forced = run(QStringList(args) << QStringLiteral("--force"), es);
        QCOMPARE(forced.status, lines < 0 ? 1 : 0);
        QVERIFY2(forced.err.contains(said), qPrintable(forced.err));
        QCOMPARE(readAll(out).count("\r\n"), std::max(lines, 0));
        // What --force writes is what loading the file and writing it gives.
        if (lines >= 0) {
            numtext::setDecimalSeparator(',');
            RxMem table;
            loadDeclaration(
                in, from == QLatin1String("position") ? FileForm::Position : FileForm::Separator,
                table);
            const QString expected = tmp_.filePath(QStringLiteral("esperado.txt"));
            writeDeclaration(
                expected,
                to == QLatin1String("position") ? FileForm::Position : FileForm::Separator, table);
            QCOMPARE(readAll(out), readAll(expected));
        }

        // The form-breaking values are checked in the checks' own words.
        if (to == from || !said.contains(QLatin1String("columnas y no"))) {
            const Run checked =
                run({QStringLiteral("check"), QStringLiteral("--from"), from, in}, es);
            QCOMPARE(checked.status, status);
            if (!said.contains(QStringLiteral("se leería")))
                QVERIFY2((checked.out + checked.err).contains(said), qPrintable(checked.out));
        }
    }

    // A blank arrives as it stood: by position it is written blank in its
    // own column, nothing moves, and only the check of the line says the
    // check digit is missing.
    void emptyCheckDigitWrittenBlank() {
        QList<QByteArray> lines = baseLines(FileForm::Separator);
        QList<QByteArray> pieces = lines[0].split(';');
        pieces[field("dv")] = "";
        lines[0] = pieces.join(';');
        const QString in = tmp_.filePath(QStringLiteral("sin-dv.csv"));
        const QString out = tmp_.filePath(QStringLiteral("sin-dv.txt"));
        QVERIFY(writeAll(in, lines.join("\r\n") + "\r\n"));
        const QString es = QStringLiteral("es_CL.UTF-8");
        const Run converted =
            run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("separator"),
                 QStringLiteral("--to"), QStringLiteral("position"), in, out},
                es);
        QVERIFY2(converted.status == 0, qPrintable(converted.err));
        const QList<QByteArray> written = readAll(out).split('\n');
        const QList<QByteArray> expected = [] {
            QList<QByteArray> l = baseLines(FileForm::Position);
            l[0][kFields[std::size_t(field("dv"))].start - 1] = ' ';
            return l;
        }();
        QCOMPARE(written[0].chopped(1), expected[0]);
        const Run checked =
            run({QStringLiteral("check"), QStringLiteral("--from"), QStringLiteral("position"), out},
                es);
        QCOMPARE(checked.status, 1);
        QVERIFY2(checked.out.contains(QStringLiteral("línea 1, [2] DV: falta el dígito verificador")),
                 qPrintable(checked.out));
    }

    // Beyond 20 notes a count stands for the rest.
    void manyNotesCounted() {
        QList<QByteArray> lines = baseLines(FileForm::Separator);
        for (int i = 0; i < 30; ++i)
            lines << lines[0];
        for (QByteArray& l : lines)
            l += ";SOBRA";
        const QString in = tmp_.filePath(QStringLiteral("muchas-sobras.csv"));
        QVERIFY(writeAll(in, lines.join("\r\n")));
        const Run r = run({QStringLiteral("convert"), QStringLiteral("--from"),
                           QStringLiteral("separator"), QStringLiteral("--to"),
                           QStringLiteral("position"), in, tmp_.filePath(QStringLiteral("x.txt"))},
                          QStringLiteral("es_CL.UTF-8"));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err.count(QLatin1String("106 campos")), 20);
        QVERIFY2(r.err.contains(QStringLiteral("… y 15 avisos más.")), qPrintable(r.err));
    }

    // A UTF-8 file read as UTF-8 is written in the code page, its fixed
    // columns counted in letters.
    void utf8Input() {
        QList<QByteArray> lines = baseLines(FileForm::Position);
        const int at = kFields[std::size_t(field("ape_pat"))].start - 1;
        QByteArray utf8 = "\xEF\xBB\xBF";
        for (QByteArray& l : lines) {
            QString text = cp1252::decode({l.constData(), std::size_t(l.size())});
            text.replace(at, 30, QStringLiteral("MUÑOZ").leftJustified(30, u' '));
            utf8 += text.toUtf8() + "\r\n";
            l = cp(text) + "\r\n";
        }
        const QString in = tmp_.filePath(QStringLiteral("utf8.txt"));
        QVERIFY(writeAll(in, utf8));
        const QString out = tmp_.filePath(QStringLiteral("cp1252.txt"));
        QStringList args = convertArgs(in, out);
        const Run asCodePage = run(args, QStringLiteral("es_CL.UTF-8"));
        QCOMPARE(asCodePage.status, 1);
        QVERIFY2(asCodePage.err.contains(QStringLiteral("UTF-8")), qPrintable(asCodePage.err));
        const Run r = run(args << QStringLiteral("--utf8"), QStringLiteral("es_CL.UTF-8"));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(readAll(out), lines.join());
    }

    void messagesSayWhatHappened_data() {
        QTest::addColumn<QByteArray>("bytes"); // of the input; empty: `link` names it
        QTest::addColumn<QString>("link");     // the input is a symbolic link to this
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // on standard output or error
        const QList<QByteArray> pos = baseLines(FileForm::Position);
        const auto file = [](const QList<QByteArray>& lines) {
            return lines.join("\r\n") + "\r\n";
        };
        // The lines with a surname of letters beyond ASCII, in UTF-8, and no
        // byte-order mark to tell it.
        QByteArray utf8;
        for (const QByteArray& l : pos) {
            QString text = cp1252::decode({l.constData(), std::size_t(l.size())});
            text.replace(kFields[std::size_t(field("ape_pat"))].start - 1, 30,
                         u"MUÑOZ IBÁÑEZ"_s.leftJustified(30, u' '));
            utf8 += text.toUtf8() + "\r\n";
        }
        const QString useUtf8 = u"repita la orden con --utf8"_s;
        for (const char* c : {"convert", "export", "check", "summary", "compare"})
            QTest::addRow("UTF-8 file, %s", c)
                << utf8 << QString() << QString::fromLatin1(c) << 1 << useUtf8;
        const QString text = QString::fromLatin1(file(pos));
        const auto utf16 = [&](bool little, bool mark) {
            QByteArray out = mark ? QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") : QByteArray();
            for (const QChar ch : text) {
                const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
                out.append(little ? lo : hi).append(little ? hi : lo);
            }
            return out;
        };
        const QString utf16Said = u"está escrito en UTF-16 (Unicode)"_s;
        QTest::newRow("UTF-16 with its mark, check")
            << utf16(true, true) << QString() << u"check"_s << 1 << utf16Said;
        QTest::newRow("UTF-16 with its mark, convert")
            << utf16(true, true) << QString() << u"convert"_s << 1 << utf16Said;
        QTest::newRow("UTF-16 big-endian without a mark, check")
            << utf16(false, false) << QString() << u"check"_s << 1 << utf16Said;
        {
            QList<QByteArray> lines = pos;
            lines[1][kFields[std::size_t(field("nacion"))].start - 1] = '\0';
            QTest::newRow("a NUL in a field is shown, not printed")
                << file(lines) << QString() << u"check"_s << 1 << u"«␀»"_s;
        }
        QTest::newRow("symbolic link loop")
            << QByteArray() << u"bucle"_s << u"check"_s << 1
            << u"es un enlace que no lleva a ningún archivo (forma un ciclo)."_s;
        QTest::newRow("link to nothing")
            << QByteArray() << u"/no-hay-carpeta/nomina.txt"_s << u"convert"_s << 1
            << u"es un enlace a «/no-hay-carpeta/nomina.txt», que no existe."_s;
        {
            QList<QByteArray> lines = pos;
            lines[3].insert(0, "\x1A");
            QTest::newRow("Ctrl+Z after line 3, counted as the file's")
                << file(lines) << QString() << u"check"_s << 1
                << u"\n1 problema del archivo en su conjunto.\n"_s;
            lines[0].replace(kFields[std::size_t(field("dv"))].start - 1, 1, "X");
            QTest::newRow("Ctrl+Z and a line's problem")
                << file(lines) << QString() << u"check"_s << 1
                << u"\n2 problemas: 1 en 1 línea y 1 del archivo en su conjunto.\n"_s;
        }
    }

    // What went wrong is said in words that tell the user what to do, and
    // the terminal never gets the file's control bytes.
    void messagesSayWhatHappened() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, link);
        QFETCH(QString, command);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString in = folder.filePath(u"entrada.txt"_s);
        if (link.isEmpty()) {
            QVERIFY(writeAll(in, bytes));
        } else {
            const QString target = link.startsWith(u'/') ? link : folder.filePath(link);
#ifdef Q_OS_UNIX
            if (!link.startsWith(u'/')) QVERIFY(QFile::link(in, target)); // each names the other
#endif
            QVERIFY(QFile::link(target, in));
        }
        QStringList args{command, u"--from"_s, u"position"_s, in};
        if (command == u"convert"_s) args << u"--to"_s << u"separator"_s;
        if (command == u"convert"_s || command == u"export"_s || command == u"compare"_s)
            args << folder.filePath(command == u"export"_s ? u"salida.xlsx"_s : u"salida.csv"_s);
        if (command == u"compare"_s) args.last() = in;
        const Run r = run(args, u"es_CL.UTF-8"_s);
        QCOMPARE(r.status, status);
        const QString all = r.out + r.err;
        QVERIFY2(all.contains(said), qPrintable(all));
        static const QRegularExpression control(u"[\\x00-\\x08\\x0B-\\x1F\\x7F]"_s);
        QVERIFY2(!all.contains(control), all.toUtf8().toPercentEncoding(" \n").constData());
    }

#ifdef Q_OS_UNIX
    void outputIsTheInput_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reach"); // how the output names the input
        const QStringList commands{QStringLiteral("convert"), QStringLiteral("export")};
        const QStringList reaches{QStringLiteral("same name"), QStringLiteral("symbolic link"),
                                  QStringLiteral("hard link"), QStringLiteral("other spelling")};
        for (const QString& command : commands)
            for (const QString& reach : reaches)
                QTest::addRow("%s, %s", qPrintable(command), qPrintable(reach)) << command << reach;
    }

    // Writing over the file being read would destroy it, whatever name
    // reaches it: refused before anything is written.
    void outputIsTheInput() {
        QFETCH(QString, command);
        QFETCH(QString, reach);
        QTemporaryDir folder;
        const QString in = folder.filePath(QStringLiteral("entrada.txt"));
        const QByteArray original = readAll(dataFile("dos-lineas-coma.txt"));
        QVERIFY(writeAll(in, original));
        QString out = in;
        if (reach == QLatin1String("symbolic link")) {
            out = folder.filePath(QStringLiteral("enlace.txt"));
            QVERIFY(QFile::link(in, out));
        } else if (reach == QLatin1String("hard link")) {
            out = folder.filePath(QStringLiteral("otro-nombre.txt"));
            QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(out).constData()),
                     0);
        } else if (reach == QLatin1String("other spelling")) {
            out = folder.path() + QStringLiteral("/./sub/../entrada.txt");
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        }
        const Run r = run(commandArgs(command, in, out));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("es el mismo archivo que se está leyendo")),
                 qPrintable(r.err));
        QCOMPARE(readAll(in), original);
        QVERIFY(QFileInfo(in).isFile() && !QFileInfo(in).isSymLink());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 out == in || reach == QLatin1String("other spelling") ? 1 : 2);
    }

    void readOnlyTargetRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("convert") << QStringLiteral("convert");
        QTest::newRow("export") << QStringLiteral("export");
    }

    // A read-only file is not replaced, even for root, whom the system lets
    // write anything: it keeps its bytes and its mode.
    void readOnlyTargetRefused() {
        QFETCH(QString, command);
        QTemporaryDir folder;
        const QString out = folder.filePath(QStringLiteral("protegido.xlsx"));
        QVERIFY(writeAll(out, "no tocar"));
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const Run r = run(commandArgs(command, dataFile("dos-lineas-coma.txt"), out));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("No se pudo crear %1 «%2»: el archivo es de solo lectura.\n")
                            .arg(command == QLatin1String("export") ? QStringLiteral("la planilla")
                                                                    : QStringLiteral("el archivo"),
                                 out));
        QCOMPARE(readAll(out), QByteArray("no tocar"));
        QCOMPARE(statOf(out).st_mode & 07777, mode_t(0444));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void replacedFileKeepsItsAttributes_data() {
        readOnlyTargetRefused_data();
    }

    // The new file takes the place of the old one with the old one's mode,
    // and, where the user may give files away (root), its owner and group.
    void replacedFileKeepsItsAttributes() {
        QFETCH(QString, command);
        QTemporaryDir folder;
        const QString out = folder.filePath(QStringLiteral("compartido"));
        QVERIFY(writeAll(out, "anterior"));
        const QByteArray name = QFile::encodeName(out);
        QCOMPARE(::chmod(name.constData(), 0660), 0);
        const bool root = ::geteuid() == 0;
        if (root) QCOMPARE(::chown(name.constData(), 4321, 8765), 0);
        const struct stat before = statOf(out);
        const Run r = run(commandArgs(command, dataFile("dos-lineas-coma.txt"), out),
                          QStringLiteral("es_CL.UTF-8"));
        QVERIFY2(r.status == 0 && r.err.isEmpty(), qPrintable(r.err));
        const struct stat after = statOf(out);
        QVERIFY(after.st_ino != before.st_ino || readAll(out) != "anterior");
        QCOMPARE(after.st_mode & 07777, mode_t(0660));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        if (!root) qInfo("not root: owner and group stay the user's own, as tested");
    }

    void outputsThatLeadNowhere_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("link"); // the target of the output link; empty: no name
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        for (const char* command : {"convert", "export"}) {
            const QString c = QString::fromLatin1(command);
            QTest::addRow("%s, link into a missing folder", command)
                << c << QStringLiteral("/no-hay-carpeta/destino") << 1
                << QStringLiteral(
                       "es un enlace a «/no-hay-carpeta/destino», cuya carpeta no existe.");
            QTest::addRow("%s, link loop", command)
                << c << QStringLiteral("salida") << 1
                << QStringLiteral("es un enlace que no lleva a ningún archivo (forma un ciclo).");
            QTest::addRow("%s, empty name", command)
                << c << QString() << 2 << QStringLiteral("falta el nombre del archivo de salida.");
        }
    }

    // An output name that cannot lead to a file says why in words, not as a
    // vague failure; an empty name is a usage mistake.
    void outputsThatLeadNowhere() {
        QFETCH(QString, command);
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QString out;
        if (!link.isEmpty()) {
            out = folder.filePath(QStringLiteral("salida"));
            QCOMPARE(
                ::symlink(QFile::encodeName(link).constData(), QFile::encodeName(out).constData()),
                0);
        }
        const Run r = run(commandArgs(command, dataFile("dos-lineas-coma.txt"), out));
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("QSaveFile")) &&
                     !r.err.contains(QLatin1String("QFile")),
                 qPrintable(r.err));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 link.isEmpty() ? 0 : 1);
    }

    void exportOnAFullDisk_data() {
        QTest::addColumn<qint64>("limit");
        // The worksheet's part is cut short while the packed file still fits.
        QTest::newRow("worksheet cut short") << qint64(256 * 1024);
        // The packed file itself cannot be written.
        QTest::newRow("workbook cut short") << qint64(4096);
    }

    // Files that stop growing (a disk that fills up) never give a workbook
    // that looks made: the export fails in Spanish, with none of the
    // library's own messages, and leaves nothing behind.
    void exportOnAFullDisk() {
        QFETCH(qint64, limit);
        QTemporaryDir folder;
        RxMem table;
        generateDeclaration(table, 3000, 5);
        const QString in = folder.filePath(QStringLiteral("muchas.txt"));
        writeDeclaration(in, FileForm::Position, table);
        const QString out = folder.filePath(QStringLiteral("llena.xlsx"));
        const Run r = run(exportArgs(in, out), QStringLiteral("C.UTF-8"), 0, limit);
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.err.startsWith(QStringLiteral("No se pudo escribir la planilla «%1»: ").arg(out)),
            qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("disco esté lleno")), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(!r.err.contains(QLatin1String("ERROR")) && !r.err.contains(QLatin1String("Zip")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("muchas.txt")});
    }
#endif

    void failuresExitWithOne() {
        const QString missing = tmp_.filePath(QStringLiteral("no-hay.txt"));
        const QString out = tmp_.filePath(QStringLiteral("no-creado.txt"));
        Run r =
            run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("position"),
                 QStringLiteral("--to"), QStringLiteral("separator"), missing, out});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains(missing));
        QVERIFY(r.err.contains(QStringLiteral("no existe")));
        QVERIFY(!QFile::exists(out));

        const QString bad = tmp_.filePath(QStringLiteral("mala.txt"));
        QVERIFY(writeAll(bad, readAll(dataFile("dos-lineas-coma.txt")) + "\r\n" +
                                  readAll(dataFile("dos-lineas-coma.txt"))));
        r = run({QStringLiteral("convert"), QStringLiteral("--from"), QStringLiteral("position"),
                 QStringLiteral("--to"), QStringLiteral("separator"), bad, out});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Línea 3")), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
