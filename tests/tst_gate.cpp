// Every way a declaration is written goes through one check: what did not
// arrive as it stood, and what the output form cannot carry. One table walks
// every input form (position, separator, .csv, .xlsx), output form and path
// (the command line's convert and export, the listing's "Crear Archivo"),
// with one small fixture per kind of fault: without --force (or with Cancel
// to the question) nothing is written; with it, the file is written with
// every other field where it was and nothing else changed.

#include "Generator.h"
#include "ListingFixture.h"
#include "RunProgram.h"
#include "ScriptedDialogs.h"
#include "XlsxReader.h"
#include "engine/files/DeclarationFile.h"
#include "engine/util/NumberText.h"
#include "engine/util/Platform.h"
#include "ui/listing/UnitDespSolvanta.h"
#include "ui/listing/UnitSelFormato.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

#include <functional>
#include <optional>

using namespace solvanta;
using namespace testutil;
using namespace Qt::StringLiterals;

namespace {

enum class Input { Position, Separator, Csv, Xlsx };
enum class Path { Convert, Export, Window };

const char* nameOf(Input i) {
    switch (i) {
    case Input::Position:
        return "position";
    case Input::Separator:
        return "separator";
    case Input::Csv:
        return "csv";
    case Input::Xlsx:
        return "xlsx";
    }
    return "";
}

bool isSheet(Input i) {
    return i == Input::Csv || i == Input::Xlsx;
}

constexpr int kLines = 5;
constexpr int kFaultyLine = 2; // 1-based

// The input before it is written to a file: a position file's lines, or the
// other forms' cells line by line (a sheet adds the row of titles and its
// own cell types).
struct Fixture {
    QList<QByteArray> lines;         // position
    QList<QList<QByteArray>> cells;  // separator, .csv, .xlsx
    QList<QByteArray> titles;        // .csv, .xlsx
    std::optional<int> numberColumn; // .xlsx: one cell of the faulty line written as a number
    double number = 0;
};

// A kind of fault, as it may stand in each input form.
struct Fault {
    const char* name;
    QList<Input> inputs;
    bool positionOnly = false; // a value only the position form cannot carry
    bool sheetQuestion = false; // asked before a sheet loads
    std::function<void(Input, Fixture&)> apply;
    QList<int> fields; // of the faulty line, that may differ once forced
    bool everyLine = false; // the fields differ on every line
};

QByteArray& cellOf(Fixture& f, const char* field) {
    return f.cells[kFaultyLine - 1][testutil::field(field)];
}

void putColumns(Fixture& f, const char* name, const QByteArray& columns) {
    const FieldDef& def = kFields[std::size_t(testutil::field(name))];
    f.lines[kFaultyLine - 1].replace(def.start - 1, def.width,
                                     columns.leftJustified(def.width, ' ', true));
}

const QList<Input> kAll{Input::Position, Input::Separator, Input::Csv, Input::Xlsx};
const QList<Input> kNotPosition{Input::Separator, Input::Csv, Input::Xlsx};

// clang-format off
const QList<Fault>& faults() {
    static const QList<Fault> all{
        {"an amount that is no number", kAll, false, false,
         [](Input in, Fixture& f) {
             if (in == Input::Position) putColumns(f, "impo_afp", "0012A345");
             else cellOf(f, "impo_afp") = "12A345";
         }, {field("impo_afp")}},
        {"a number of sixteen digits", kNotPosition, false, false,
         [](Input in, Fixture& f) {
             if (in == Input::Xlsx) { // as a spreadsheet keeps it: a number cell
                 f.numberColumn = field("cot_obli_afp");
                 f.number = 1e20;
             } else {
                 cellOf(f, "cot_obli_afp") = "9999999999999999";
             }
         }, {field("cot_obli_afp")}},
        {"a surname longer than its field", kNotPosition, false, false,
         [](Input, Fixture& f) { cellOf(f, "ape_pat") = QByteArray(100, 'P'); },
         {field("ape_pat")}},
        {"a line that ends where a field does", {Input::Position, Input::Separator, Input::Csv},
         false, false,
         [](Input in, Fixture& f) {
             if (in == Input::Position) f.lines[kFaultyLine - 1].truncate(841);
             else f.cells[kFaultyLine - 1].removeLast();
         }, {field("centro_costo")}},
        {"text after the last field", kAll, false, false,
         [](Input in, Fixture& f) {
             if (in == Input::Position) f.lines[kFaultyLine - 1] += "SOBRA";
             else f.cells[kFaultyLine - 1] << "SOBRA";
         }, {}},
        {"a column missing", {Input::Csv, Input::Xlsx}, false, true,
         [](Input, Fixture& f) {
             const int dv = field("dv");
             f.titles.removeAt(dv);
             for (QList<QByteArray>& row : f.cells)
                 row.removeAt(dv);
         }, {field("dv")}, true},
        {"nine digits in eight columns", kNotPosition, true, false,
         [](Input, Fixture& f) { cellOf(f, "impo_afp") = "123456789"; }, {field("impo_afp")}},
        {"a negative amount", kNotPosition, true, false,
         [](Input, Fixture& f) { cellOf(f, "impo_afp") = "-1234"; }, {field("impo_afp")}},
    };
    return all;
}
// clang-format on

const Fault& faultNamed(const QString& name) {
    for (const Fault& f : faults())
        if (name == QLatin1String(f.name)) return f;
    qFatal("no fault %s", qPrintable(name));
}

// An .xlsx of the rows: the titles, then every cell as text (as a person
// types a code or an amount into a cell kept as text), but the one number
// cell of the fixture.
bool writeWorkbook(const QString& path, const Fixture& f) {
    const ClassicLocale numbers; // the library writes numbers with printf
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Hoja1");
    const auto put = [&](int row, int column, const QByteArray& cp1252) {
        const QByteArray utf8 = cp1252::decode({cp1252.constData(), std::size_t(cp1252.size())})
                                    .toUtf8();
        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                               nullptr);
    };
    for (int c = 0; c < f.titles.size(); ++c)
        put(0, c, f.titles[c]);
    for (int r = 0; r < f.cells.size(); ++r)
        for (int c = 0; c < f.cells[r].size(); ++c) {
            if (r == kFaultyLine - 1 && f.numberColumn == c) {
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), f.number, nullptr);
                continue;
            }
            if (!f.cells[r][c].isEmpty()) put(r + 1, c, f.cells[r][c]);
        }
    return workbook_close(book) == LXW_NO_ERROR;
}

// A line's fields as written in the form: by columns, or by ";".
QList<QByteArray> fieldsOf(const QByteArray& line, FileForm form) {
    if (form == FileForm::Separator) return line.split(';');
    QList<QByteArray> out;
    for (const FieldDef& def : kFields)
        out << line.mid(def.start - 1, def.width);
    return out;
}

// The lines of a file the program wrote, without their CR LF.
QList<QByteArray> linesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

} // namespace

class TestGate : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    DialogScript d;
    QList<QByteArray> clean_[2]; // the clean lines, written in each form

    QString path(const QString& name) const { return tmp_.filePath(name); }

    // The clean lines in the input's own form, for a fault to change.
    Fixture fixtureFor(Input in) const {
        Fixture f;
        if (in == Input::Position) {
            f.lines = clean_[0];
            return f;
        }
        for (const QByteArray& line : clean_[1])
            f.cells << line.split(';');
        if (isSheet(in))
            for (const FieldDef& def : kFields)
                f.titles << QByteArray(cp1252::encode(def.labelText().toString()).c_str());
        return f;
    }

    QString writeInput(Input in, const Fixture& f, const QString& name = u"entrada"_s) {
        const QString p = path(name + QLatin1String(in == Input::Xlsx  ? ".xlsx"
                                                    : in == Input::Csv ? ".csv"
                                                                       : ".txt"));
        QFile::remove(p);
        if (in == Input::Xlsx) {
            if (!writeWorkbook(p, f)) return {};
            return p;
        }
        QList<QByteArray> lines = f.lines;
        if (in != Input::Position) {
            if (in == Input::Csv) lines << f.titles.join(';');
            for (const QList<QByteArray>& row : f.cells)
                lines << row.join(';');
        }
        QByteArray bytes = lines.join("\r\n") + "\r\n";
        // A .csv as spreadsheets save it, in UTF-8.
        if (in == Input::Csv)
            bytes = cp1252::decode({bytes.constData(), std::size_t(bytes.size())}).toUtf8();
        return writeAll(p, bytes) ? p : QString();
    }

    // The command line's arguments that write `file` of the input form to
    // `target`: a conversion to the form, or the export.
    static QStringList commandArgs(Input in, FileForm out, bool toBook, const QString& file,
                                   const QString& target) {
        const QString from = QString::fromLatin1(nameOf(in));
        if (toBook) return {u"export"_s, u"--from"_s, from, file, target};
        return {u"convert"_s, u"--from"_s, from, u"--to"_s,
                out == FileForm::Position ? u"position"_s : u"separator"_s, file, target};
    }

    // What the same path writes of the clean lines in the input's form (a
    // sheet's codes get their zeros, a position file's lose them by
    // separator): what every field the fault is not about must be.
    // (Written once for each input, output and path, which many rows share.)
    QString cleanOutput(Input in, FileForm out, bool toBook) {
        const QString name = u"limpia-%1-%2%3"_s.arg(int(in)).arg(int(out)).arg(
            toBook ? u".xlsx"_s : u".txt"_s);
        const QString target = path(name);
        if (QFile::exists(target)) return target;
        const QString file = writeInput(in, fixtureFor(in), u"limpia"_s);
        const Run r = runProgram(QStringLiteral(SOLVANTA_EDITOR_EXE),
                                 commandArgs(in, out, toBook, file, target), u"es_CL.UTF-8"_s);
        if (r.status != 0) qWarning("%s", qPrintable(r.err));
        return r.status == 0 ? target : QString();
    }

    // Every line as the clean one but the faulty line's (or every line's)
    // fields the fault is about, each in its own place.
    void checkInPlace(const QByteArray& written, FileForm form, const Fault& fault,
                      const QList<QByteArray>& clean) {
        const QList<QByteArray> lines = linesOf(written);
        QCOMPARE(lines.size(), clean.size());
        for (int l = 0; l < lines.size(); ++l) {
            if (form == FileForm::Position) QCOMPARE(lines[l].size(), kPositionLineLength);
            const bool faulty = fault.everyLine || l == kFaultyLine - 1;
            if (!faulty) {
                QCOMPARE(lines[l], clean[l]);
                continue;
            }
            const QList<QByteArray> got = fieldsOf(lines[l], form);
            const QList<QByteArray> want = fieldsOf(clean[l], form);
            QCOMPARE(got.size(), kFieldCount);
            for (int f = 0; f < kFieldCount; ++f)
                if (!fault.fields.contains(f))
                    QVERIFY2(got[f] == want[f],
                             qPrintable(u"line %1, %2: «%3», not «%4»"_s.arg(l + 1)
                                            .arg(fieldTitle(f), QString::fromLatin1(got[f]),
                                                 QString::fromLatin1(want[f]))));
        }
    }

    // "Crear Archivo" in the form, answering the question `answer`; the
    // bytes written.
    QByteArray createFile(TFrmSolvanta& l, FileForm form, ui::Button answer) {
        const QString out = path(u"creado.txt"_s);
        QFile::remove(out);
        d().expectAsk(u"no llegar"_s, answer);
        if (answer == ui::Button::Ok) d().expectSave(out);
        const ModalAction modal = whenModal([form](QWidget* w) {
            qobject_cast<TFrmSelFormato*>(w)->setItemIndex(form == FileForm::Position ? 0 : 1);
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        l.createFile();
        return readAll(out);
    }

private slots:
    void init() { d.start(); }
    void cleanup() { d.finish(); }

    void initTestCase() {
        numtext::setDecimalSeparator(',');
        RxMem table;
        generateDeclaration(table, kLines, 17);
        for (const FileForm form : {FileForm::Position, FileForm::Separator}) {
            const QString p = path(u"limpio"_s);
            writeDeclaration(p, form, table);
            clean_[int(form)] = linesOf(readAll(p));
        }
    }

    void everyPathThroughOneCheck_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("fault");
        for (const Fault& fault : faults())
            for (const Input in : fault.inputs)
                for (const FileForm out : {FileForm::Position, FileForm::Separator}) {
                    if (fault.positionOnly && out != FileForm::Position) continue;
                    for (const Path path : {Path::Convert, Path::Export, Path::Window}) {
                        // The export reads declaration files; it has one output.
                        if (path == Path::Export &&
                            (isSheet(in) || fault.positionOnly || out != FileForm::Position))
                            continue;
                        const char* p = path == Path::Convert  ? "convert"
                                        : path == Path::Export ? "export"
                                                               : "Crear Archivo";
                        QTest::addRow("%s, %s to %s, %s", fault.name, nameOf(in),
                                      path == Path::Export ? "xlsx"
                                      : out == FileForm::Position ? "position"
                                                                  : "separator",
                                      p)
                            << int(in) << int(out) << int(path) << QString::fromLatin1(fault.name);
                    }
                }
    }

    void everyPathThroughOneCheck() {
        QFETCH(int, input);
        QFETCH(int, output);
        QFETCH(int, path);
        QFETCH(QString, fault);
        const Input in = Input(input);
        const FileForm out = FileForm(output);
        const Fault& f = faultNamed(fault);
        Fixture fixture = fixtureFor(in);
        f.apply(in, fixture);
        const QString file = writeInput(in, fixture);
        QVERIFY(!file.isEmpty());
        const QString es = u"es_CL.UTF-8"_s;
        const bool toBook = Path(path) == Path::Export;
        const QString cleanWritten = cleanOutput(in, out, toBook);
        QVERIFY(!cleanWritten.isEmpty());
        const QList<QByteArray> clean = linesOf(readAll(cleanWritten));

        if (Path(path) == Path::Window) {
            Document document;
            TFrmSolvanta l(document);
            if (isSheet(in) && f.sheetQuestion) d().expectAsk(QString(), ui::Button::Ok);
            // What the load did not take as it stood; a value only the
            // position form cannot carry loads as it is.
            if (!f.positionOnly) d().expectInform(QString());
            if (isSheet(in))
                l.loadSheet(file);
            else
                l.load(file, in == Input::Position ? FileForm::Position : FileForm::Separator);
            QVERIFY2(d().done(), qPrintable(d().problems()));
            showGrid(l);
            QCOMPARE(createFile(l, out, ui::Button::Cancel), QByteArray());
            QVERIFY2(d().done(), qPrintable(d().problems()));
            const QByteArray written = createFile(l, out, ui::Button::Ok);
            QVERIFY2(d().done(), qPrintable(d().problems()));
            checkInPlace(written, out, f, clean);
            return;
        }

        const QString target = this->path(toBook ? u"salida.xlsx"_s : u"salida.txt"_s);
        QFile::remove(target);
        QStringList args = commandArgs(in, out, toBook, file, target);
        const Run refused = runProgram(QStringLiteral(SOLVANTA_EDITOR_EXE), args, es);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"--force"_s), qPrintable(refused.err));
        QVERIFY(!QFile::exists(target));
        const Run forced =
            runProgram(QStringLiteral(SOLVANTA_EDITOR_EXE), args << u"--force"_s, es);
        QVERIFY2(forced.status == 0, qPrintable(forced.err));
        // Forced, the same notes are told.
        const QString firstNote = refused.err.section(u'\n', 1, 1);
        QVERIFY2(forced.err.contains(firstNote), qPrintable(forced.err));
        if (!toBook) {
            checkInPlace(readAll(target), out, f, clean);
            return;
        }
        // The workbook: every other cell of the faulty line as the clean
        // line's, in its own column.
        const XlsxBook book = readXlsx(target);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const XlsxSheet want = readXlsx(cleanWritten).sheets.value(0);
        const XlsxSheet got = book.sheets.value(0);
        QCOMPARE(got.rowCount(), want.rowCount());
        for (int c = 0; c < kFieldCount; ++c) {
            if (f.fields.contains(c)) continue;
            QCOMPARE(got.cell(kFaultyLine, c).text, want.cell(kFaultyLine, c).text);
            QCOMPARE(got.cell(kFaultyLine, c).number, want.cell(kFaultyLine, c).number);
        }
    }
};

QTEST_MAIN(TestGate)
#include "tst_gate.moc"
