// Reading a spreadsheet back as a declaration: its columns matched to the
// fields by their titles, each cell read into its field as typing it would
// be, what cannot be taken noted with its cell's address, and the round trip
// from the program's own workbook back to the same file, byte for byte.

#include "Generator.h"
#include "TestUtil.h"
#include "engine/files/DeclarationFile.h"
#include "engine/files/LineChecks.h"
#include "engine/files/SheetImport.h"
#include "engine/files/SpreadsheetExport.h"
#include "engine/model/CodeLists.h"
#include "engine/model/FieldTable.h"
#include "engine/model/PlainCells.h"
#include "engine/model/RxMem.h"
#include "engine/model/TypedCell.h"
#include "engine/util/CodePage.h"
#include "engine/util/DateText.h"
#include "engine/util/Errors.h"
#include "engine/util/NumberText.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace solvanta;
using namespace testutil;
using namespace Qt::StringLiterals;

namespace {

SheetCell text(const QString& t) {
    SheetCell c;
    c.type = t.isEmpty() ? SheetCell::Type::Empty : SheetCell::Type::Text;
    c.text = t;
    return c;
}

SheetCell number(double v, SheetCell::Type type = SheetCell::Type::Number) {
    SheetCell c;
    c.type = type;
    c.number = v;
    return c;
}

std::vector<SheetCell> row(const QStringList& texts) {
    std::vector<SheetCell> out;
    for (const QString& t : texts)
        out.push_back(text(t));
    return out;
}

// A sheet in memory, as a reader gives it.
class RowsOf : public SheetRows {
public:
    explicit RowsOf(std::vector<std::vector<SheetCell>> rows) : rows_(std::move(rows)) {}
    bool next(std::vector<SheetCell>& cells) override {
        if (at_ == rows_.size()) return false;
        cells = rows_[at_++];
        return true;
    }
    qint64 rowNumber() const override { return qint64(at_); }
    QString sheetName() const override { return u"Hoja1"_s; }
    qint64 bytesRead() const override { return qint64(at_); }
    qint64 bytesTotal() const override { return qint64(rows_.size()); }

private:
    std::vector<std::vector<SheetCell>> rows_;
    std::size_t at_ = 0;
};

int firstFieldShaped(TextShape shape) {
    for (int f = 0; f < kFieldCount; ++f)
        if (kFields[std::size_t(f)].kind == Kind::Text && textShapeOf(f) == shape) return f;
    return -1;
}

// What a load said; empty when it said nothing (codes that got the zeros of
// their lists' widths are the same codes, and are not told).
QString notesSaid(const LoadReport& report) {
    return report.noteCount == 0 ? QString() : describeNotes(report);
}

// Whether the separator form's lines `again` hold what `original` holds,
// field by field, but for codes that got the zeros of their list's width
// ("8" written "08"); the first difference otherwise.
QString differsButForCodeZeros(const QByteArray& again, const QByteArray& original) {
    const QList<QByteArray> a = again.split('\n'), o = original.split('\n');
    if (a.size() != o.size()) return u"%1 lines, not %2"_s.arg(a.size()).arg(o.size());
    for (qsizetype line = 0; line < a.size(); ++line) {
        const QList<QByteArray> af = a[line].split(';'), of = o[line].split(';');
        if (af.size() != of.size()) return u"line %1: %2 fields"_s.arg(line + 1).arg(af.size());
        for (qsizetype f = 0; f < af.size(); ++f) {
            const int width = f < kFieldCount ? codeWidthOfField(int(f)) : 0;
            if (af[f] == of[f] ||
                (width > 0 && of[f].size() < width && af[f] == of[f].rightJustified(width, '0')))
                continue;
            return u"line %1, field %2: «%3», not «%4»"_s.arg(line + 1).arg(f + 1).arg(
                QString::fromLatin1(af[f]), QString::fromLatin1(of[f]));
        }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(solvanta::SheetCell)

class TestSheetImport : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

private slots:
    void init() {
        numtext::setDecimalSeparator(',');
        datetext::setFormat(u"dd-MM-yyyy"_s);
    }

    // Titles as the export writes them, as people retype them, or the
    // fields' names, in any order; what matches nothing is listed, and so
    // are the fields no column holds.
    void matchColumns_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("fields"); // per column; -1 unused
        QTest::addColumn<QStringList>("unused");
        QTest::addColumn<int>("missing");
        const int afp = field("impo_afp"), rut = field("rut"), pat = field("ape_pat");
        QTest::newRow("the listing's titles") << QStringList{fieldTitle(rut), fieldTitle(afp)}
                                              << QList<int>{rut, afp} << QStringList() << 103;
        QTest::newRow("case, accents and blanks aside")
            << QStringList{u" [27]IMPO. AFP "_s, u"[3] apellido   paterno"_s}
            << QList<int>{afp, pat} << QStringList() << 103;
        QTest::newRow("field names, any order") << QStringList{u"ape_pat"_s, u"Impo_AFP"_s}
                                                << QList<int>{pat, afp} << QStringList() << 103;
        QTest::newRow("title without its number")
            << QStringList{u"Impo. afp"_s} << QList<int>{afp} << QStringList() << 104;
        QTest::newRow("unknown and repeated")
            << QStringList{u"rut"_s, u"Observaciones"_s, u"RUT"_s, u"impo_afp"_s}
            << QList<int>{rut, -1, -1, afp} << QStringList{u"Observaciones"_s, u"RUT"_s} << 103;
    }

    void matchColumns() {
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, unused);
        QFETCH(int, missing);
        const SheetColumns c = solvanta::matchColumns(row(titles));
        QVERIFY(c.titled);
        QVERIFY(c.refusal.isEmpty());
        QCOMPARE(QList<int>(c.fieldOf.begin(), c.fieldOf.end()), fields);
        QCOMPARE(c.unused, unused);
        QCOMPARE(int(c.missing.size()), missing);
        QVERIFY(c.question().contains(u"Campos que faltan (quedan vacíos): "_s));
        QCOMPARE(c.question().contains(u"Columnas que no se usan: "_s), !unused.isEmpty());
    }

    // Titles that two fields share (the short name "dv" of [2] and of
    // [104]) go to those fields in their order: to the first of them after
    // the field of the column before, else to the first still free; a
    // bracketed number decides by itself where the rest of the title agrees.
    // The load's notes say which column went where when the title alone did
    // not tell.
    void titlesSharedByFields_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("fields"); // per column; -1 unused
        QTest::addColumn<QStringList>("unused");
        QTest::addColumn<QStringList>("notices"); // each in one note, as many notes
        const int rut = field("rut"), dv = field("dv"), payer = field("rut_pag_subs"),
                  payerDv = field("dv_pag_subs");
        QStringList shortNames;
        QList<int> all;
        for (int f = 0; f < kFieldCount; ++f) {
            shortNames << QString::fromLatin1(kFields[std::size_t(f)].name);
            all << f;
        }
        shortNames[payerDv] = u"dv"_s; // as the field's label says
        QTest::newRow("short names in field order")
            << shortNames << all << QStringList()
            << QStringList{u"Hoja1!B1: la columna «dv» se tomó como [2] DV por su orden"_s,
                           u"Hoja1!CZ1: la columna «dv» se tomó como [104] dv por su orden"_s};
        QTest::newRow("the payer's first")
            << QStringList{u"rut_pag_subs"_s, u"dv"_s, u"rut"_s, u"dv"_s}
            << QList<int>{payer, payerDv, rut, dv} << QStringList()
            << QStringList{u"Hoja1!B1: la columna «dv» se tomó como [104] dv"_s,
                           u"Hoja1!D1: la columna «dv» se tomó como [2] DV"_s};
        // The other "dv" has a title of its own: nothing was guessed.
        QTest::newRow("the other by its number")
            << QStringList{u"rut"_s, u"[104] dv"_s, u"dv"_s} << QList<int>{rut, payerDv, dv}
            << QStringList() << QStringList();
        QTest::newRow("the other by its number, as the workbook writes it")
            << QStringList{u"[104]DV"_s, u"dv"_s} << QList<int>{payerDv, dv} << QStringList()
            << QStringList();
        QTest::newRow("the other by its name, after")
            << QStringList{u"rut_pag_subs"_s, u"dv"_s, u"dv_pag_subs"_s}
            << QList<int>{payer, dv, payerDv} << QStringList() << QStringList();
        QTest::newRow("the other by its name")
            << QStringList{u"dv"_s, u"dv_pag_subs"_s} << QList<int>{dv, payerDv} << QStringList()
            << QStringList();
        QTest::newRow("the number alone")
            << QStringList{u"rut"_s, u"[104]"_s} << QList<int>{rut, payerDv} << QStringList()
            << QStringList{u"Hoja1!B1: la columna «[104]» se tomó como [104] dv por su número"_s};
        QTest::newRow("a number the rest contradicts")
            << QStringList{u"[104] Rut"_s, u"dv"_s} << QList<int>{-1, dv}
            << QStringList{u"[104] Rut"_s}
            << QStringList{u"Hoja1!B1: la columna «dv» se tomó como [2] DV"_s};
        QTest::newRow("a third dv")
            << QStringList{u"dv"_s, u"dv"_s, u"dv"_s} << QList<int>{dv, payerDv, -1}
            << QStringList{u"dv"_s}
            << QStringList{u"Hoja1!A1: la columna «dv» se tomó como [2] DV"_s,
                           u"Hoja1!B1: la columna «dv» se tomó como [104] dv"_s};
    }

    void titlesSharedByFields() {
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, unused);
        QFETCH(QStringList, notices);
        QStringList values; // a RUT and check characters; the other fields empty
        for (qsizetype i = 0; i < titles.size(); ++i)
            values << (fields[i] == field("rut")                                       ? u"11"_s
                       : fields[i] == field("dv") || fields[i] == field("dv_pag_subs") ? u"K"_s
                                                                                       : QString());
        SheetImport sheet(std::make_unique<RowsOf>(
            std::vector<std::vector<SheetCell>>{row(titles), row(values)}));
        const SheetColumns& c = sheet.columns();
        QVERIFY(c.titled);
        QCOMPARE(QList<int>(c.fieldOf.begin(), c.fieldOf.end()), fields);
        QCOMPARE(c.unused, unused);
        RxMem t;
        const LoadReport report = sheet.load(t);
        QStringList told;
        for (const LoadNote& n : report.notes)
            if (n.kind == LoadNote::Notice && n.text.contains(u"se tomó como"_s)) told << n.text;
        QCOMPARE(told.size(), notices.size());
        for (const QString& notice : notices)
            QVERIFY2(!told.filter(notice).isEmpty(), qPrintable(told.join(u'\n')));
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (fields[i] >= 0) QCOMPARE(t.textAt(0, fields[i]), values[i]);
    }

    // A field no column holds is empty on every line, which no line said:
    // a loss the report names with the field, like a value that did not
    // arrive. A sheet without lines loses nothing.
    void missingColumnsNoted() {
        SheetImport sheet(std::make_unique<RowsOf>(std::vector<std::vector<SheetCell>>{
            row({u"rut"_s, u"impo_afp"_s}), {number(11), number(1000)}, {number(12), number(5)}}));
        RxMem t;
        const LoadReport report = sheet.load(t);
        QCOMPARE(report.lossCount, kFieldCount - 2);
        const auto dvNote = std::find_if(report.notes.begin(), report.notes.end(),
                                         [](const LoadNote& n) { return n.field == field("dv"); });
        QVERIFY(dvNote != report.notes.end());
        QCOMPARE(dvNote->line, 0);
        QCOMPARE(dvNote->kind, LoadNote::FilledIn);
        QCOMPARE(
            LoadReport::describe(*dvNote),
            u"[2] DV: ninguna columna de la planilla lo tiene; quedó vacío en las 2 líneas."_s);
        SheetImport titles(std::make_unique<RowsOf>(
            std::vector<std::vector<SheetCell>>{row({u"rut"_s, u"impo_afp"_s})}));
        QCOMPARE(titles.load(t).noteCount, 0);
    }

    // Without titles: 105 columns are the fields in order, after asking;
    // anything else cannot be read, and says why.
    void untitledSheets() {
        // A line whose value reads as a field's title ("AFP") is no row of
        // titles.
        QVERIFY(!solvanta::matchColumns(row({u"12345678"_s, u"5"_s, u"AFP"_s, u"MUÑOZ"_s})).titled);
        std::vector<SheetCell> line;
        for (int f = 0; f < kFieldCount; ++f)
            line.push_back(number(f + 1));
        SheetColumns c = solvanta::matchColumns(line);
        QVERIFY(!c.titled && c.fieldOrder && c.refusal.isEmpty());
        QCOMPARE(c.fieldOf.size(), std::size_t(kFieldCount));
        QVERIFY(c.question().contains(u"105 columnas"_s));
        line.resize(50);
        c = solvanta::matchColumns(line);
        QVERIFY(c.refusal.contains(u"no tiene los títulos"_s));
        c = solvanta::matchColumns(row({u""_s, u""_s}));
        QVERIFY(c.refusal.contains(u"vacía"_s));
    }

    // A cell into a field, as typing its value would give it.
    void cellValue_data() {
        QTest::addColumn<SheetCell>("cell");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("expected"); // the field's text; empty: refused
        QTest::newRow("code number without its zero") << number(5) << u"nom_AFP"_s << u"05"_s;
        QTest::newRow("code text without its zero") << text(u"5"_s) << u"nom_AFP"_s << u"05"_s;
        QTest::newRow("text in lower case") << text(u"muñoz"_s) << u"ape_pat"_s << u"MUÑOZ"_s;
        QTest::newRow("code with its zero") << text(u"05"_s) << u"nom_AFP"_s << u"05"_s;
        QTest::newRow("period as a number") << number(32024) << u"remu_desde"_s << u"032024"_s;
        QTest::newRow("period as a date")
            << number(45366, SheetCell::Type::Date) << u"remu_desde"_s << u"032024"_s;
        QTest::newRow("amount with thousands")
            << text(u"1.234.567"_s) << u"impo_afp"_s << u"1234567"_s;
        QTest::newRow("amount as a number") << number(1234567) << u"impo_afp"_s << u"1234567"_s;
        QTest::newRow("decimals in a decimal field")
            << number(3.75) << u"cot_pactada"_s << u"3,75"_s;
        QTest::newRow("bad amount") << text(u"12,3,4"_s) << u"impo_afp"_s << QString();
        QTest::newRow("decimals in whole pesos") << number(1234.5) << u"impo_afp"_s << QString();
        QTest::newRow("formula error") << [] {
            SheetCell c;
            c.type = SheetCell::Type::Error;
            c.text = u"#DIV/0!"_s;
            return c;
        }() << u"impo_afp"_s << QString();
        QTest::newRow("text too long") << text(QString(60, u'A')) << u"ape_pat"_s << QString();
    }

    void cellValue() {
        QFETCH(SheetCell, cell);
        QFETCH(QString, fieldName);
        QFETCH(QString, expected);
        const int f = field(qPrintable(fieldName));
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ConversionError, sheetCellValue(cell, f));
            return;
        }
        const std::vector<TypedCell> values = sheetCellValue(cell, f);
        QCOMPARE(values.front().field, f);
        QCOMPARE(values.front().text, expected);
    }

    // A real date into a date field becomes the field's date text; a RUT
    // written as people write it fills its check field too.
    void datesAndRuts() {
        const int date = firstFieldShaped(TextShape::Date);
        QVERIFY(date >= 0);
        QCOMPARE(sheetCellValue(number(45366.5, SheetCell::Type::Date), date).front().text,
                 u"15-03-2024"_s);
        const std::vector<TypedCell> rut = sheetCellValue(text(u"12.345.678-5"_s), field("rut"));
        QCOMPARE(rut.size(), std::size_t(2));
        QCOMPARE(rut[1].field, field("dv"));
        QCOMPARE(rut[1].text, u"5"_s);
    }

    // The rows after the titles become lines; a cell that cannot be taken
    // leaves its field empty and is noted with its address, in the report
    // and on the cell; rows without values are left out and counted.
    void loadNotesBadCells() {
        std::vector<std::vector<SheetCell>> rows{
            row({u"rut"_s, u"Nota"_s, u"impo_afp"_s}),
            {number(11), text(u"x"_s), number(1000)},
            {},
            {number(12), text(u"y"_s), text(u"12,3,4"_s)},
        };
        SheetImport sheet(std::make_unique<RowsOf>(rows));
        QCOMPARE(sheet.columns().unused, QStringList{u"Nota"_s});
        RxMem t;
        const LoadReport report = sheet.load(t);
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.textAt(0, field("impo_afp")), u"1000"_s);
        QCOMPARE(t.textAt(1, field("rut")), u"12"_s);
        QCOMPARE(t.textAt(1, field("impo_afp")), QString()); // never a silent 0
        QVERIFY(!t.recordAt(1).hasValue(field("impo_afp")));
        // One cell lost on the lines; the others are the file's: the 103
        // fields no column holds, and the values under "Nota".
        QCOMPARE(report.lossCount, 1 + 103 + 1);
        QVERIFY(std::any_of(report.notes.begin(), report.notes.end(), [](const LoadNote& n) {
            return n.line == 0 && n.kind == LoadNote::Dropped &&
                   n.text == u"Hoja1!B1: la columna «Nota» no es de ningún campo; sus 2 valores "
                             u"no se cargaron."_s;
        }));
        const LoadNote& note = report.notes.front();
        QCOMPARE(note.line, 2);
        QCOMPARE(note.field, field("impo_afp"));
        QVERIFY2(note.text.startsWith(u"Hoja1!C4: «12,3,4»"_s), qPrintable(note.text));
        QCOMPARE(t.notesOf(t.bookmarkAt(1)).size(), std::size_t(1));
        QVERIFY(report.notes.back().text.contains(u"1 fila sin valores"_s));
        QVERIFY(!t.hasUnsavedChanges());
        QVERIFY(!t.canUndo());
    }

    // A cell beyond the titles, or under a column without a title, goes
    // to no field: it is noted with its address, on the field of the
    // nearest titled column before it. In a workbook a row that ends early
    // only leaves its last cells empty.
    void cellsWithoutATitle() {
        SheetImport sheet(std::make_unique<RowsOf>(std::vector<std::vector<SheetCell>>{
            row({u"rut"_s, u""_s, u"impo_afp"_s}),
            {number(11), text(u""_s), number(1000), text(u"PISO 2"_s)},
            {number(12), text(u"x"_s), number(5)},
            {number(13)},
            {number(14), text(u""_s), number(7), text(u""_s), text(u""_s)},
        }));
        RxMem t;
        const LoadReport report = sheet.load(t);
        QCOMPARE(t.recordCount(), 4);
        QStringList lines;
        for (const LoadNote& n : report.notes)
            if (n.line > 0) lines << LoadReport::describe(n);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(u"línea 1, [27] Impo. afp: Hoja1!D2: "_s),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(u"«PISO 2»"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"línea 2, [1] Rut: Hoja1!B3: "_s), qPrintable(lines[1]));
        QCOMPARE(t.notesOf(t.bookmarkAt(0)).size(), std::size_t(1));
        QCOMPARE(t.notesOf(t.bookmarkAt(1)).size(), std::size_t(1));
        QVERIFY(t.notesOf(t.bookmarkAt(2)).empty());
        QVERIFY(t.notesOf(t.bookmarkAt(3)).empty());
    }

    // A .csv keeps no types: a period the sheet made a number of gets its
    // month's zero back. Other cells are taken as typed: a code without its
    // zeros gets them, letters in lower case become capitals, and the load
    // tells of each, once a field, with how many values and an example.
    void csvCellsAsTyped() {
        const QString csv = tmp_.filePath(u"nomina.csv"_s);
        writeAll(csv, "remu_desde;remu_hasta;nom_AFP;inst_apvi;ape_pat;[2] DV\r\n"
                      "32024;000000;5;0;Muñoz;k\r\n"
                      "122024;0;05;000;32024;K\r\n"
                      "122024;0;8;7;rojas;5\r\n");
        RxMem t;
        const LoadReport report = SheetImport(csv).load(t);
        const QStringList expected[] = {
            {u"032024"_s, u"000000"_s, u"05"_s, u"000"_s, u"MUÑOZ"_s, u"K"_s},
            {u"122024"_s, u"0"_s, u"05"_s, u"000"_s, u"32024"_s, u"K"_s},
            {u"122024"_s, u"0"_s, u"08"_s, u"007"_s, u"ROJAS"_s, u"5"_s}};
        const char* names[] = {"remu_desde", "remu_hasta", "nom_AFP", "inst_apvi", "ape_pat", "dv"};
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 6; ++k)
                QCOMPARE(t.textAt(row, field(names[k])), expected[row][k]);
        // Besides the fields no column holds, only notices.
        QCOMPARE(report.lossCount, kFieldCount - 6);
        QStringList notes;
        for (const LoadNote& n : report.notes) {
            QCOMPARE(n.line, 0);
            if (n.kind == LoadNote::FilledIn) continue;
            QCOMPARE(n.kind, LoadNote::Notice);
            notes << LoadReport::describe(n);
        }
        QCOMPARE(notes, (QStringList{
                            u"Aviso: [2] DV: 1 valor tenía minúsculas y se guardó en mayúsculas "
                            u"(«k» quedó «K»)."_s,
                            u"Aviso: [3] Apellido Paterno: 2 valores tenían minúsculas y se "
                            u"guardaron en mayúsculas (como «Muñoz», que quedó «MUÑOZ»)."_s,
                        }));
        QCOMPARE(sheetCellValue(text(u"32024"_s), field("remu_desde"), true).front().text,
                 u"032024"_s);
        QCOMPARE(sheetCellValue(text(u"32024"_s), field("remu_desde")).front().text, u"32024"_s);
    }

    // An empty sheet, or one with titles and no line: the first cannot be
    // read, and says so; the second gives no lines.
    void emptySheets() {
        SheetImport empty(std::make_unique<RowsOf>(std::vector<std::vector<SheetCell>>{}));
        QVERIFY(empty.columns().refusal.contains(u"vacía"_s));
        RxMem t;
        QVERIFY_THROWS_EXCEPTION(IoError, empty.load(t));
        QVERIFY(!t.isActive());
        SheetImport titles(std::make_unique<RowsOf>(
            std::vector<std::vector<SheetCell>>{row({u"rut"_s, u"impo_afp"_s})}));
        const LoadReport report = titles.load(t);
        QVERIFY(t.isActive());
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(report.lines, 0);
    }

    // An export corrected in LibreOffice Calc and saved there (made by
    // bench/make-calc-fixture.sh): Calc took the zeros from codes and
    // periods, the blanks from the ends of texts, and made dates of dates.
    // Written again, the file is the original with the two edits.
    void workbookSavedByCalc() {
        RxMem original;
        loadDeclaration(dataFile("dos-lineas-coma.txt"), FileForm::Position, original);
        original.moveTo(0);
        original.edit();
        original.setText(field("ape_pat"), u"CALC EDITADO"_s);
        original.post();
        original.moveTo(1);
        original.edit();
        original.setNumber(field("impo_afp"), 777777);
        original.post();
        SheetImport sheet(dataFile("calc-editado.xlsx"));
        QVERIFY2(sheet.columns().question().isEmpty(), qPrintable(sheet.columns().question()));
        RxMem back;
        const LoadReport report = sheet.load(back);
        QVERIFY2(report.noteCount == 0, qPrintable(describeNotes(report)));
        const QString expected = tmp_.filePath(u"esperado.txt"_s);
        const QString written = tmp_.filePath(u"de-calc.txt"_s);
        writeDeclaration(expected, FileForm::Position, original);
        writeDeclaration(written, FileForm::Position, back);
        QCOMPARE(readAll(written), readAll(expected));
    }

    // The program's own workbook, read back without changes, gives the same
    // lines: written in either form, the same bytes as the file it came from,
    // but for the codes the table held without their zeros ("8" for the AFP
    // "08", as the position form's load keeps it and a separated file may
    // hold it): the field rule gives them their zeros, and the load says so.
    void roundTripThroughTheWorkbook_data() {
        QTest::addColumn<int>("form");
        QTest::newRow("position") << int(FileForm::Position);
        QTest::newRow("separator") << int(FileForm::Separator);
    }

    void roundTripThroughTheWorkbook() {
        QFETCH(int, form);
        RxMem generated;
        generateDeclaration(generated, 300, 7);
        const QString original = tmp_.filePath(u"original.txt"_s);
        writeDeclaration(original, FileForm(form), generated);
        RxMem loaded;
        loadDeclaration(original, FileForm(form), loaded);
        const QString book = tmp_.filePath(u"libro.xlsx"_s);
        exportWorkbook(book, loaded);

        SheetImport sheet(book);
        QCOMPARE(sheet.sheetName(), u"Hoja1"_s); // as a spreadsheet in Spanish names it
        QVERIFY(sheet.columns().titled);
        QVERIFY2(sheet.columns().question().isEmpty(), qPrintable(sheet.columns().question()));
        RxMem back;
        const LoadReport report = sheet.load(back);
        // The generated lines hold codes without their zeros, which come
        // back with them: the same codes, nothing to tell.
        const QString said = notesSaid(report);
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(back.recordCount(), 300);
        const QString again = tmp_.filePath(u"de-vuelta.txt"_s);
        writeDeclaration(again, FileForm(form), back);
        if (FileForm(form) == FileForm::Position) {
            QCOMPARE(readAll(again), readAll(original));
        } else {
            const QString difference = differsButForCodeZeros(readAll(again), readAll(original));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // Lines beyond a worksheet's rows go on in the export's further sheets,
    // each under the same titles; they all come back, in order, and only
    // they: not the summary. Notes name the sheet of their cell.
    void workbookOfSeveralSheets() {
        RxMem generated;
        generateDeclaration(generated, 25, 3);
        const QString original = tmp_.filePath(u"original.txt"_s);
        writeDeclaration(original, FileForm::Position, generated);
        const QString book = tmp_.filePath(u"hojas.xlsx"_s);
        QCOMPARE(exportWorkbook(book, generated, nullptr, 10).sheets, 3);
        SheetImport sheet(book);
        QVERIFY2(sheet.columns().question().isEmpty(), qPrintable(sheet.columns().question()));
        RxMem back;
        const LoadReport report = sheet.load(back);
        QCOMPARE(back.recordCount(), 25);
        QCOMPARE(report.lines, 25);
        const QString again = tmp_.filePath(u"de-vuelta.txt"_s);
        writeDeclaration(again, FileForm::Position, back);
        QCOMPARE(readAll(again), readAll(original));
        QVERIFY2(describeNotes(report).contains(u"Hoja2"_s) &&
                     describeNotes(report).contains(u"Hoja3"_s),
                 qPrintable(describeNotes(report)));
        QVERIFY(!report.losesData());
    }

    // A file of separated lines under a row of titles, as a .csv: read back,
    // it gives the same lines as the file itself, in either encoding, but
    // for its codes without their zeros, which get them (and the load says
    // so).
    void roundTripThroughACsv_data() {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("Windows-1252") << false;
        QTest::newRow("UTF-8") << true;
    }

    void roundTripThroughACsv() {
        QFETCH(bool, utf8);
        RxMem generated;
        generateDeclaration(generated, 300, 11);
        const QString original = tmp_.filePath(u"original.csv"_s);
        writeDeclaration(original, FileForm::Separator, generated);
        QStringList titles;
        for (int f = 0; f < kFieldCount; ++f)
            titles << fieldTitle(f);
        const QByteArray lines = readAll(original);
        const QString csv = tmp_.filePath(u"planilla.csv"_s);
        writeAll(
            csv,
            utf8 ? (titles.join(u';') + u"\r\n"_s + cp1252::decode(lines.toStdString())).toUtf8()
                 : QByteArray::fromStdString(cp1252::encode(titles.join(u';'))) + "\r\n" + lines);
        QVERIFY(!utf8 || readAll(csv).contains("\xC3")); // letters beyond ASCII, in UTF-8

        SheetImport sheet(csv);
        QVERIFY(sheet.columns().titled);
        RxMem back;
        const LoadReport report = sheet.load(back);
        QVERIFY2(!report.losesData(), qPrintable(describeNotes(report)));
        const QString others = notesSaid(report);
        QVERIFY2(others.isEmpty(), qPrintable(others));
        for (const FileForm form : {FileForm::Separator, FileForm::Position}) {
            const QString expected = tmp_.filePath(u"esperado.txt"_s);
            const QString again = tmp_.filePath(u"de-vuelta.txt"_s);
            writeDeclaration(expected, form, generated);
            writeDeclaration(again, form, back);
            if (form == FileForm::Position) {
                QCOMPARE(readAll(again), readAll(expected));
            } else {
                const QString difference =
                    differsButForCodeZeros(readAll(again), readAll(expected));
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
        }
    }

    // The plain cells a load puts straight into the line end up as typing
    // them would leave them, in every field; what the straight way does not
    // take goes the typing way.
    void plainCellsAsTyped() {
        const QStringList samples{
            u""_s,
            u"0"_s,
            u"5"_s,
            u"05"_s,
            u"123"_s,
            u"0012"_s,
            u"12345678"_s,
            u"123456789"_s,
            u"9876543210123"_s,
            u"1234567890123456"_s,
            u"2,4"_s,
            u"2,40"_s,
            u"0,1"_s,
            u"1,234"_s,
            u"123456789,12"_s,
            u"12,"_s,
            u",5"_s,
            u"2.4"_s,
            u"1.234.567"_s,
            u"-5"_s,
            u" 5"_s,
            u"5 "_s,
            u"ABC"_s,
            u"muñoz é"_s,
            u"MUÑOZ"_s,
            u"pérez y ÿ µ ß"_s,
            u"sucursal norte"_s,
            u"abcdefghijklmnopqrstuvwxyz{}`@[]"_s,
            u"k"_s,
            u"7"_s,
            u"007"_s,
            u"12 "_s,
            u"afp"_s,
            u"€"_s,
            u"a\tb"_s,
            u"12345678K"_s,
            u"1e5"_s,
            u"0000000012"_s,
            u"SUCURSAL 37 LAS CONDES PONIENTE"_s,
            QString(40, u'X'),
        };
        RxMem t;
        t.open();
        for (const bool utf8 : {false, true}) {
            const PlainCells plain(utf8);
            for (int f = 0; f < kFieldCount; ++f) {
                for (const QString& sample : samples) {
                    std::string bytes = utf8 ? sample.toStdString() : cp1252::encode(sample);
                    const std::size_t size = bytes.size();
                    bytes.append(PlainCells::kPlainSlack, '9');
                    t.append();
                    RecordRef line = t.pending();
                    RuleChanges straightChanges;
                    const bool taken =
                        plain.put(line, f, std::string_view(bytes.data(), size), straightChanges);
                    t.post();
                    if (!taken) continue;
                    const RecordView straight = t.recordAt(t.recordCount() - 1);
                    t.append();
                    RuleChanges typedChanges;
                    try {
                        for (const TypedCell& v : sheetCellValue(text(sample), f)) {
                            t.setTextOrClear(v.field, v.text);
                            typedChanges.capitals = typedChanges.capitals || v.changed.capitals;
                            typedChanges.zeros = typedChanges.zeros || v.changed.zeros;
                        }
                    } catch (const ConversionError& e) {
                        QFAIL(qPrintable(u"%1 «%2»: taken straight, refused typed: %3"_s.arg(
                            fieldTitle(f), sample, e.message())));
                    }
                    // Both ways tell the same of what the field rule changed.
                    QVERIFY2(straightChanges.capitals == typedChanges.capitals &&
                                 straightChanges.zeros == typedChanges.zeros,
                             qPrintable(u"%1 «%2»: changes straight %3%4, typed %5%6"_s
                                            .arg(fieldTitle(f), sample)
                                            .arg(straightChanges.capitals)
                                            .arg(straightChanges.zeros)
                                            .arg(typedChanges.capitals)
                                            .arg(typedChanges.zeros)));
                    t.post();
                    const RecordView typed = t.recordAt(t.recordCount() - 1);
                    for (int g = 0; g < kFieldCount; ++g)
                        QVERIFY2(sameFieldValue(straight.data(), typed.data(), g),
                                 qPrintable(u"%1 «%2»: %3 straight «%4», typed «%5»"_s.arg(
                                     fieldTitle(f), sample, fieldTitle(g), straight.text(g),
                                     typed.text(g))));
                }
            }
        }
    }
};

QTEST_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
