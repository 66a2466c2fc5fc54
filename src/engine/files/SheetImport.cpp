#include "SheetImport.h"

#include "LineChecks.h"
#include "engine/model/CodeLists.h"
#include "engine/model/FieldTable.h"
#include "engine/model/PlainCells.h"
#include "engine/model/Record.h"
#include "engine/model/RxMem.h"
#include "engine/model/TypedCell.h"
#include "engine/util/DateText.h"
#include "engine/util/Errors.h"
#include "engine/util/NumberText.h"
#include "engine/util/StrUtil.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace solvanta {

namespace {

constexpr int kProgressEvery = 1024; // rows between progress reports

// A title as columns are matched by it: without case, accents or blanks.
QString titleKey(const QString& title) {
    QString key = searchKey(title);
    key.removeIf([](QChar c) { return c.isSpace(); });
    return key;
}

// Every way a column may name a field, and the fields it names: the
// listing's title ("[27] Impo. afp"), the workbook's ("[27]Impo. afp"), each
// without its number ("Impo. afp"), and the field's name ("impo_afp"). A
// few name two fields ("dv" is [2]'s and [104]'s): those are taken in the
// fields' order.
const QHash<QString, QList<int>>& titleKeys() {
    static const QHash<QString, QList<int>> keys = [] {
        QHash<QString, QList<int>> out;
        const auto add = [&](const QString& key, int field) {
            if (key.isEmpty()) return;
            QList<int>& fields = out[key];
            if (!fields.contains(field)) fields.append(field);
        };
        const auto withAndWithout = [&](const QString& title, int field) {
            add(titleKey(title), field);
            if (title.startsWith(u'[')) add(titleKey(title.mid(title.indexOf(u']') + 1)), field);
        };
        for (int f = 0; f < kFieldCount; ++f) {
            withAndWithout(fieldTitle(f), f);
            withAndWithout(kFields[std::size_t(f)].labelText().toString(), f);
            add(titleKey(QString::fromLatin1(kFields[std::size_t(f)].name)), f);
        }
        return out;
    }();
    return keys;
}

// The field of a title that starts with its number ("[104] dv", "[104]"):
// the number's, when the rest is nothing or names that field too; -1
// otherwise.
int fieldByNumber(const QString& title) {
    const QString t = title.trimmed();
    const qsizetype close = t.indexOf(u']');
    if (!t.startsWith(u'[') || close < 2) return -1;
    bool ok = false;
    const int number = QStringView(t).mid(1, close - 1).trimmed().toInt(&ok);
    if (!ok || number < 1 || number > kFieldCount) return -1;
    const QString rest = titleKey(t.mid(close + 1));
    return rest.isEmpty() || titleKeys().value(rest).contains(number - 1) ? number - 1 : -1;
}

QString listed(const QStringList& items) {
    constexpr qsizetype kShown = 12;
    QString out = items.mid(0, kShown).join(QStringLiteral(", "));
    if (items.size() > kShown) out += QStringLiteral(" y %1 más").arg(items.size() - kShown);
    return out;
}

// How many characters a code of a numbered list or a period has, when a
// number put there lost the zeros it starts with (5 for the code "05",
// 32024 for the period "032024"); 0 for other fields.
int zerosWidth(int field) {
    if (const int width = codeWidthOfField(field); width > 0) return width;
    return textShapeOf(field) == TextShape::Period ? kFields[std::size_t(field)].size : 0;
}

// A number cell gets those zeros back: a number has none to lose, the
// sheet took them. A text keeps its own; the field rule gives a code its
// zeros, and the load tells of it.
QString withZeros(int field, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return text;
    const int width = zerosWidth(field);
    return t.size() < width ? t.rightJustified(width, u'0') : text;
}

// A .csv keeps no types: a text of digits there may be a number the sheet
// made of a period, and lost the zero of a month before October: "32024"
// is no period, and gets it back. Other texts are taken as typed: the field
// rule gives a code ("4") its zeros ("04") and letters their capitals, and
// the load's report counts them.
bool periodWithoutZero(int field, std::string_view digits) {
    return textShapeOf(field) == TextShape::Period &&
           digits.size() + 1 == std::size_t(kFields[std::size_t(field)].size) &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}
constexpr std::size_t kMaxPeriod = 16;

// The reason of a refusal without the field's title before it: the note
// names the field already.
QString reasonOf(const ConversionError& e, int field) {
    const QString prefix = fieldTitle(field) + QStringLiteral(": ");
    return e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
}

// A number as typed: whole ones without separators, others with the
// decimal separator the program reads.
QString typedNumber(double v) {
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return QString::number(qint64(v));
    char buf[numtext::kMaxNumberText];
    const int n = numtext::format(v, numtext::decimalSeparator(), buf);
    return QString::fromLatin1(buf, n);
}

} // namespace

std::vector<TypedCell> sheetCellValue(const SheetCell& cell, int field, bool untyped) {
    const FieldDef& f = kFields[std::size_t(field)];
    const auto typed = [&](const QString& text) {
        try {
            return readTypedCell(field, text);
        } catch (const ConversionError& e) {
            throw ConversionError(reasonOf(e, field));
        }
    };
    switch (cell.type) {
    case SheetCell::Type::Empty:
        return {{field, QString()}};
    case SheetCell::Type::Error:
        throw ConversionError(QStringLiteral("la celda tiene el error «%1».").arg(cell.text));
    case SheetCell::Type::Uncalculated:
        throw ConversionError(QStringLiteral("la celda tiene una fórmula sin su resultado (el "
                                             "programa que la escribió no la calculó)."));
    case SheetCell::Type::Text:
        // As typed: a text keeps its zeros, and has no others added, unless
        // the file keeps no types and it was a period.
        if (untyped && periodWithoutZero(field, cell.text.toStdString()))
            return typed(u'0' + cell.text);
        return typed(cell.text);
    case SheetCell::Type::Date:
        if (f.kind == Kind::Text) {
            if (!std::isfinite(cell.number) || cell.number < 1 || cell.number > 2958465)
                throw ConversionError(QStringLiteral("«%1» no es una fecha.").arg(cell.number));
            const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(cell.number)));
            if (textShapeOf(field) == TextShape::Period)
                return typed(QStringLiteral("%1%2")
                                 .arg(date.month(), 2, 10, QLatin1Char('0'))
                                 .arg(date.year(), 4, 10, QLatin1Char('0')));
            return typed(datetext::write(date));
        }
        [[fallthrough]]; // a number the sheet shows as a date
    case SheetCell::Type::Number:
    case SheetCell::Type::Bool:
        if (!std::isfinite(cell.number))
            throw ConversionError(QStringLiteral("la celda no tiene un número."));
        return typed(f.kind == Kind::Text ? withZeros(field, typedNumber(cell.number))
                                          : typedNumber(cell.number));
    }
    return {{field, QString()}};
}

QString SheetColumns::question() const {
    if (!refusal.isEmpty()) return {};
    QStringList parts;
    if (fieldOrder)
        parts << QStringLiteral("La primera fila no tiene los títulos de los campos, pero la hoja "
                                "tiene 105 columnas: se tomarán en el orden de los campos, de "
                                "«%1» a «%2».")
                     .arg(fieldTitle(0), fieldTitle(kFieldCount - 1));
    if (!unused.isEmpty())
        parts << QStringLiteral("Columnas que no se usan: %1.").arg(listed(unused));
    if (!missing.empty()) {
        QStringList names;
        for (const int f : missing)
            names << fieldTitle(f);
        parts << QStringLiteral("Campos que faltan (quedan vacíos): %1.").arg(listed(names));
    }
    return parts.join(QStringLiteral("\n\n"));
}

SheetColumns matchColumns(const std::vector<SheetCell>& firstRow) {
    SheetColumns c;
    c.fieldOf.assign(firstRow.size(), -1);
    std::vector<bool> held(kFieldCount, false);
    int filled = 0;
    const auto take = [&](std::size_t column, int field) {
        if (field < 0 || held[std::size_t(field)]) return false;
        held[std::size_t(field)] = true;
        c.fieldOf[column] = field;
        return true;
    };
    // Titles that name one field first, then those that name it by number,
    // so that a title fields share goes to one no other column names.
    std::vector<QList<int>> named(firstRow.size());
    for (std::size_t i = 0; i < firstRow.size(); ++i) {
        const SheetCell& cell = firstRow[i];
        if (cell.type == SheetCell::Type::Empty) continue;
        ++filled;
        if (cell.type == SheetCell::Type::Text) named[i] = titleKeys().value(titleKey(cell.text));
        if (named[i].size() == 1) take(i, named[i].front());
    }
    for (std::size_t i = 0; i < firstRow.size(); ++i)
        if (firstRow[i].type == SheetCell::Type::Text && named[i].size() != 1 &&
            take(i, fieldByNumber(firstRow[i].text)))
            c.guesses.push_back({int(i), firstRow[i].text.trimmed(), c.fieldOf[i], true});
    // A title fields share: the first of them after the field of the column
    // before, else the first still free. Told, unless the fields it could
    // also be have columns titled for them alone ("dv" beside "dv_pag_subs").
    const std::vector<bool> sure = held;
    int before = -1;
    for (std::size_t i = 0; i < firstRow.size(); ++i) {
        if (c.fieldOf[i] < 0 && named[i].size() > 1) {
            int field = -1;
            for (const int f : named[i])
                if (field < 0 && !held[std::size_t(f)] && f > before) field = f;
            for (const int f : named[i])
                if (field < 0 && !held[std::size_t(f)]) field = f;
            if (take(i, field) && std::any_of(named[i].begin(), named[i].end(), [&](int f) {
                    return f != field && !sure[std::size_t(f)];
                }))
                c.guesses.push_back({int(i), firstRow[i].text.trimmed(), field, false});
        }
        if (c.fieldOf[i] >= 0) before = c.fieldOf[i];
    }
    std::sort(c.guesses.begin(), c.guesses.end(),
              [](const SheetColumns::Guess& a, const SheetColumns::Guess& b) {
                  return a.column < b.column;
              });
    int matched = 0;
    for (std::size_t i = 0; i < firstRow.size(); ++i) {
        const SheetCell& cell = firstRow[i];
        if (c.fieldOf[i] >= 0) {
            ++matched;
        } else if (cell.type != SheetCell::Type::Empty) {
            c.unused << (cell.type == SheetCell::Type::Text ? cell.text.trimmed()
                                                            : typedNumber(cell.number));
            c.unusedColumns.push_back(int(i));
        }
    }
    // Titles: at least half the row names fields. A line whose code happens
    // to read as some field's name is no row of titles.
    if (matched > 0 && 2 * matched >= filled) {
        c.titled = true;
        for (int f = 0; f < kFieldCount; ++f)
            if (!held[std::size_t(f)]) c.missing.push_back(f);
        return c;
    }
    c.unused.clear();
    c.unusedColumns.clear();
    c.guesses.clear();
    // No titles: a row of exactly the 105 fields is a line.
    int width = int(firstRow.size());
    while (width > 0 && firstRow[std::size_t(width) - 1].type == SheetCell::Type::Empty)
        --width;
    if (filled > 0 && width == kFieldCount) {
        c.fieldOrder = true;
        for (int f = 0; f < kFieldCount; ++f)
            c.fieldOf[std::size_t(f)] = f;
        return c;
    }
    c.fieldOf.clear();
    c.refusal = filled == 0
                    ? QStringLiteral("la hoja está vacía: su primera fila no tiene nada.")
                    : QStringLiteral("la primera fila no tiene los títulos de los campos (como "
                                     "«%1» o «%2»), y la hoja no tiene 105 columnas para tomarlas "
                                     "en el orden de los campos.")
                          .arg(fieldTitle(0), QString::fromLatin1(kFields[0].name));
    return c;
}

namespace {

// What the field rule changed in the cells of a load, by field: counted, with
// the first such value and what it became, and told in the load's report.
class RuleCounts {
public:
    // `was` and `now` give the first value's texts, asked for only then.
    template <typename Was, typename Now>
    void count(int field, RuleChanges changed, const Was& was, const Now& now) {
        if (!changed.capitals) return;
        Count& c = counts_[std::size_t(field)];
        if (c.values++ == 0) {
            c.was = was();
            c.now = now();
        }
    }

    // A notice a field whose letters became capitals, in field order. (A
    // code given its zeros is the same code, as the line checks and the
    // position form take it: nothing to tell, and an unchanged workbook of
    // the program's own comes back without a word.)
    void report(LoadReport& report) const {
        for (int f = 0; f < kFieldCount; ++f)
            if (const Count& c = counts_[std::size_t(f)]; c.values > 0)
                report.add({0, f, LoadNote::Notice, sentence(f, c)});
    }

private:
    struct Count {
        qint64 values = 0;
        QString was, now;
    };
    static QString sentence(int field, const Count& c) {
        return c.values == 1
                   ? QStringLiteral("%1: 1 valor tenía minúsculas y se guardó en mayúsculas "
                                    "(«%2» quedó «%3»).")
                         .arg(fieldTitle(field), c.was, c.now)
                   : QStringLiteral("%1: %2 valores tenían minúsculas y se guardaron en "
                                    "mayúsculas (como «%3», que quedó «%4»).")
                         .arg(fieldTitle(field))
                         .arg(c.values)
                         .arg(c.was, c.now);
    }
    std::array<Count, kFieldCount> counts_{};
};

std::unique_ptr<SheetRows> openByExtension(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
               ? openWorkbook(path)
               : openCsv(path);
}

} // namespace

bool readsAsSheet(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) return true;
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0) return false;
    try {
        const std::unique_ptr<SheetRows> rows = openCsv(path);
        std::vector<SheetCell> first;
        return rows->next(first) && matchColumns(first).titled;
    } catch (const Error&) {
        return false; // the load says what is wrong with it
    }
}

SheetImport::SheetImport(const QString& path) : SheetImport(openByExtension(path)) {}

SheetImport::SheetImport(std::unique_ptr<SheetRows> rows) : rows_(std::move(rows)) {
    hasFirst_ = rows_->next(first_);
    if (!hasFirst_) {
        columns_.refusal = QStringLiteral("la hoja está vacía.");
        return;
    }
    columns_ = matchColumns(first_);
}

namespace {

// The same row: cell for cell, the empty cells at its end aside.
bool sameRow(const std::vector<SheetCell>& a, const std::vector<SheetCell>& b) {
    const auto width = [](const std::vector<SheetCell>& r) {
        std::size_t n = r.size();
        while (n > 0 && r[n - 1].type == SheetCell::Type::Empty)
            --n;
        return n;
    };
    const std::size_t n = width(a);
    if (n != width(b)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i].type != b[i].type || a[i].text != b[i].text || a[i].number != b[i].number)
            return false;
    return true;
}

QString counted(qint64 n) {
    return QLocale(QLocale::Spanish, QLocale::Chile).toString(n);
}

// A cell's value as a note quotes it.
QString shownValue(const SheetCell& cell) {
    switch (cell.type) {
    case SheetCell::Type::Text:
    case SheetCell::Type::Error:
        return excerpt(cell.text, 40);
    case SheetCell::Type::Uncalculated:
        return QStringLiteral("(fórmula)");
    case SheetCell::Type::Empty:
        return QString();
    default:
        return typedNumber(cell.number);
    }
}

} // namespace

LoadReport SheetImport::load(RxMem& table, Progress* progress) {
    if (!columns_.refusal.isEmpty()) throw IoError(columns_.refusal);
    LoadReport report;
    const QString firstSheet = rows_->sheetName();
    const bool untyped = !rows_->typed();
    // A row of a .csv has all its cells: one that ends before the titles
    // lost its end.
    const bool everyCell = rows_->keepsEveryCell();
    const std::size_t columns = columns_.fieldOf.size();
    qint64 emptyRows = 0;
    std::vector<LoadNote> notes;

    // What each column is: a field's; one whose title names no field (its
    // values are counted, for a note of the file); or one without a title,
    // whose values are noted on their line, on the field of the nearest
    // column before it that has one (the first one, for columns before it).
    struct Column {
        int field;
        int unused;  // the column's place in columns_.unused; -1 when it has no title
        int near;    // where a value without a title is noted
        bool period; // an untyped file's period: periodWithoutZero
    };
    std::vector<Column> byColumn(columns);
    std::vector<int> unusedAt(columns, -1);
    for (std::size_t k = 0; k < columns_.unusedColumns.size(); ++k)
        unusedAt[std::size_t(columns_.unusedColumns[k])] = int(k);
    int lastField = -1;
    for (std::size_t i = 0; i < columns; ++i) {
        const int field = columns_.fieldOf[i];
        if (field >= 0) lastField = field;
        byColumn[i] = {field, unusedAt[i], lastField,
                       field >= 0 && untyped && textShapeOf(field) == TextShape::Period};
    }
    const auto firstField = std::find_if(columns_.fieldOf.begin(), columns_.fieldOf.end(),
                                         [](int f) { return f >= 0; });
    for (Column& c : byColumn)
        if (c.near < 0 && firstField != columns_.fieldOf.end()) c.near = *firstField;
    std::vector<qint64> unusedValues(columns_.unused.size(), 0);

    // The cells of a row that no title is over: the first, and how many.
    struct Stray {
        qint64 count = 0;
        std::size_t column = 0;
        SheetCell cell;
        int near = -1;
        bool beyond = false; // after the last column of titles
    } stray;
    const auto offField = [&](std::size_t column, const auto& cellOf) {
        if (column < columns && byColumn[column].unused >= 0) {
            ++unusedValues[std::size_t(byColumn[column].unused)];
            return;
        }
        if (stray.count++ == 0) {
            stray.column = column;
            stray.cell = cellOf();
            stray.near = column < columns ? byColumn[column].near : lastField;
            stray.beyond = column >= columns;
        }
    };
    const auto strayText = [&] {
        const QString at = cellAddress(rows_->sheetName(), rows_->rowNumber(), int(stray.column));
        QString text =
            stray.count == 1
                ? QStringLiteral("%1: «%2» no está bajo ningún título y no se cargó.")
                      .arg(at, shownValue(stray.cell))
                : QStringLiteral("%1: «%2» y %3 más no están bajo ningún título y no se "
                                 "cargaron.")
                      .arg(at, shownValue(stray.cell),
                           stray.count == 2
                               ? QStringLiteral("1 celda")
                               : QStringLiteral("%1 celdas").arg(counted(stray.count - 1)));
        if (stray.beyond && everyCell)
            text += QStringLiteral(" Si es el resto de un texto que tenía el separador, ese texto "
                                   "debe ir entre comillas.");
        return text;
    };

    // A cell the plain way cannot take: through the typing rules, and a
    // note when they refuse it.
    RuleCounts ruled;
    const auto take = [&](qint64 line, std::size_t column, int field, const SheetCell& cell) {
        try {
            for (const TypedCell& value : sheetCellValue(cell, field, untyped)) {
                table.setTextOrClear(value.field, value.text);
                ruled.count(
                    value.field, value.changed,
                    [&] { return cell.type == SheetCell::Type::Text ? cell.text : value.text; },
                    [&] { return value.text; });
            }
        } catch (const ConversionError& e) {
            notes.push_back(
                {line, field, LoadNote::Replaced,
                 QStringLiteral("%1: %2 Quedó vacío.")
                     .arg(cellAddress(rows_->sheetName(), rows_->rowNumber(), int(column)),
                          e.message())});
        }
    };
    const auto startRow = [&] {
        notes.clear();
        table.append();
        return ++report.lines;
    };
    // A row with fewer cells than titles, of a file that writes them all:
    // the fields of the columns it lacks got nothing.
    const auto cutShort = [&](qint64 line, std::size_t cells) {
        int first = -1;
        qint64 lacking = 0;
        for (std::size_t i = cells; i < columns; ++i)
            if (const int f = byColumn[i].field; f >= 0) {
                if (first < 0) first = f;
                ++lacking;
            }
        if (first < 0) return;
        notes.push_back(
            {line, first, LoadNote::FilledIn,
             QStringLiteral("%1: la fila tiene %2 celdas y los títulos %3; %4 quedaron vacíos.")
                 .arg(cellAddress(rows_->sheetName(), rows_->rowNumber(), int(cells)),
                      counted(qint64(cells)), counted(qint64(columns)),
                      lacking == 1 ? fieldTitle(first)
                                   : QStringLiteral("los %1 campos que faltan").arg(lacking))});
    };
    const auto endRow = [&](qint64 line) {
        if (stray.count > 0 && stray.near >= 0)
            notes.push_back({line, stray.near, LoadNote::Dropped, strayText()});
        table.post();
        for (LoadNote& n : notes) {
            table.noteCell(table.bookmark(), n.field, n.text);
            report.add(std::move(n));
        }
        if (progress && line % kProgressEvery == 0 &&
            !progress->update(rows_->bytesRead(), rows_->bytesTotal()))
            throw Cancelled();
    };
    // A row with no value for any field is no line; values it has in
    // columns no title is over are lost with it, and said so.
    const auto noLine = [&] {
        if (stray.count == 0) {
            ++emptyRows;
            return;
        }
        report.add({0, -1, LoadNote::Dropped,
                    strayText() + QStringLiteral(" Su fila no tiene otros valores y no se leyó.")});
    };

    const auto addRow = [&](const std::vector<SheetCell>& cells) {
        stray.count = 0;
        bool any = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].type == SheetCell::Type::Empty) continue;
            if (i < columns && columns_.fieldOf[i] >= 0)
                any = true;
            else
                offField(i, [&] { return cells[i]; });
        }
        if (!any) {
            noLine();
            return;
        }
        const qint64 line = startRow();
        for (std::size_t i = 0; i < cells.size() && i < columns; ++i)
            if (const int field = columns_.fieldOf[i];
                field >= 0 && cells[i].type != SheetCell::Type::Empty)
                take(line, i, field, cells[i]);
        if (everyCell && cells.size() < columns) cutShort(line, cells.size());
        endRow(line);
    };
    // A row of a text file: its plain cells go straight into the line.
    const PlainCells plain(rows_->utf8Bytes());
    const auto addBytes = [&](const std::vector<std::string_view>& cells) {
        stray.count = 0;
        const std::size_t n = std::min(cells.size(), columns);
        std::size_t i = 0;
        while (i < n && (byColumn[i].field < 0 || cells[i].empty()))
            ++i;
        if (i == n) {
            // No field's value: left out, unless it has values elsewhere.
            for (std::size_t k = 0; k < cells.size(); ++k)
                if (!cells[k].empty() && (k >= columns || byColumn[k].field < 0))
                    offField(k, [&] { return rows_->decodeCell(cells[k]); });
            noLine();
            return;
        }
        const qint64 line = startRow();
        RecordRef record = table.pending();
        char period[kMaxPeriod + PlainCells::kPlainSlack] = {};
        for (i = 0; i < n; ++i) {
            const Column c = byColumn[i];
            if (cells[i].empty()) continue;
            if (c.field < 0) {
                offField(i, [&] { return rows_->decodeCell(cells[i]); });
                continue;
            }
            std::string_view bytes = cells[i];
            if (c.period && bytes.size() < kMaxPeriod && periodWithoutZero(c.field, bytes)) {
                period[0] = '0';
                std::copy(bytes.begin(), bytes.end(), period + 1);
                bytes = std::string_view(period, bytes.size() + 1);
            }
            RuleChanges changed;
            if (!plain.put(record, c.field, bytes, changed))
                take(line, i, c.field, rows_->decodeCell(cells[i]));
            else if (changed.capitals)
                ruled.count(
                    c.field, changed, [&] { return rows_->decodeCell(cells[i]).text; },
                    [&] { return record.text(c.field); });
        }
        if (cells.size() != columns) {
            for (std::size_t k = columns; k < cells.size(); ++k)
                if (!cells[k].empty()) offField(k, [&] { return rows_->decodeCell(cells[k]); });
            if (cells.size() < columns) cutShort(line, cells.size());
        }
        endRow(line);
    };
    const auto readSheet = [&] {
        if (rows_->givesBytes()) {
            std::vector<std::string_view> cells;
            while (rows_->nextBytes(cells))
                addBytes(cells);
        } else {
            std::vector<SheetCell> cells;
            while (rows_->next(cells))
                addRow(cells);
        }
    };

    QStringList further; // sheets read after the first
    table.open();
    try {
        RxMem::Fill loaded(table);
        if (hasFirst_ && !columns_.titled) addRow(first_);
        readSheet();
        // The export goes on past a worksheet's rows in further sheets under
        // the same titles, before its "Resumen"; a sheet of other rows is
        // none of them.
        std::vector<SheetCell> titles;
        while (columns_.titled && rows_->nextSheet()) {
            if (rows_->sheetName() == QLatin1String("Resumen")) continue;
            if (!rows_->next(titles) || !sameRow(titles, first_)) continue;
            further << QStringLiteral("«%1»").arg(rows_->sheetName());
            readSheet();
        }
    } catch (...) {
        table.close();
        throw;
    }

    // What concerns the file as a whole.
    for (const SheetColumns::Guess& g : columns_.guesses) {
        const QString at = cellAddress(firstSheet, 1, g.column);
        if (g.byNumber) {
            report.add({0, -1, LoadNote::Notice,
                        QStringLiteral("%1: la columna «%2» se tomó como %3 por su número.")
                            .arg(at, g.title, fieldTitle(g.field))});
            continue;
        }
        QStringList shared;
        for (const int f : titleKeys().value(titleKey(g.title)))
            shared << fieldTitle(f);
        report.add(
            {0, -1, LoadNote::Notice,
             QStringLiteral("%1: la columna «%2» se tomó como %3 por su orden («%2» es el "
                            "título de %4).")
                 .arg(at, g.title, fieldTitle(g.field), shared.join(QStringLiteral(" y ")))});
    }
    if (!further.isEmpty())
        report.add(
            {0, -1, LoadNote::Notice,
             further.size() == 1
                 ? QStringLiteral("después de «%1» se leyó también la hoja %2, con los mismos "
                                  "títulos.")
                       .arg(firstSheet, further.front())
                 : QStringLiteral("después de «%1» se leyeron también las hojas %2 y %3, con "
                                  "los mismos títulos.")
                       .arg(firstSheet,
                            further.mid(0, further.size() - 1).join(QStringLiteral(", ")),
                            further.back())});
    if (report.lines > 0)
        for (const int f : columns_.missing)
            report.add(
                {0, f, LoadNote::FilledIn,
                 QStringLiteral("%1: ninguna columna de la planilla lo tiene; quedó vacío "
                                "en %2.")
                     .arg(fieldTitle(f),
                          report.lines == 1
                              ? QStringLiteral("la única línea")
                              : QStringLiteral("las %1 líneas").arg(counted(report.lines)))});
    for (std::size_t k = 0; k < unusedValues.size(); ++k)
        if (const qint64 n = unusedValues[k]; n > 0)
            report.add({0, -1, LoadNote::Dropped,
                        QStringLiteral("%1: la columna «%2» no es de ningún campo; %3 no se %4.")
                            .arg(cellAddress(firstSheet, 1, columns_.unusedColumns[k]),
                                 columns_.unused[qsizetype(k)],
                                 n == 1 ? QStringLiteral("su valor")
                                        : QStringLiteral("sus %1 valores").arg(counted(n)),
                                 n == 1 ? QStringLiteral("cargó") : QStringLiteral("cargaron"))});
    ruled.report(report);
    if (emptyRows > 0)
        report.add({0, -1, LoadNote::Notice,
                    emptyRows == 1
                        ? QStringLiteral("1 fila sin valores no se cargó.")
                        : QStringLiteral("%1 filas sin valores no se cargaron.").arg(emptyRows)});
    if (progress) progress->update(rows_->bytesTotal(), rows_->bytesTotal());
    if (!table.isEmpty()) table.first();
    return report;
}

} // namespace solvanta
