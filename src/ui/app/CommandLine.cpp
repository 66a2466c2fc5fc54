#include "CommandLine.h"

#include "engine/codes/CodeNames.h"
#include "engine/files/Compare.h"
#include "engine/files/DeclarationFile.h"
#include "engine/files/LineChecks.h"
#include "engine/files/OutputTarget.h"
#include "engine/files/SheetImport.h"
#include "engine/files/SpreadsheetExport.h"
#include "engine/files/Summary.h"
#include "engine/model/Record.h"
#include "engine/model/RxMem.h"
#include "engine/util/Errors.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

using namespace solvanta;

namespace {

const char* const kUsage =
    "Uso:\n"
    "  solvanta-editor [OPCIONES DE QT] [ARCHIVO]\n"
    "      Abre el editor; con ARCHIVO, lo carga de inmediato en el formato que\n"
    "      muestran sus primeras líneas (si no se reconoce, pregunta cuál es).\n"
    "      Toma las opciones de Qt, en cualquier lugar, como todo programa hecho\n"
    "      con Qt: -style ESTILO (por ejemplo Fusion), -stylesheet ARCHIVO.qss,\n"
    "      -platform NOMBRE, -reverse (de derecha a izquierda), -qwindowgeometry\n"
    "      ANCHOxALTO+X+Y, -qwindowtitle TÍTULO, entre otras.\n"
    "  solvanta-editor convert --from position|separator --to position|separator\n"
    "                          [--force] [--utf8] ENTRADA SALIDA\n"
    "      Carga ENTRADA en el formato indicado por --from y escribe SALIDA en el\n"
    "      formato indicado por --to, igual que el editor. position = 105 campos por\n"
    "      posición; separator = 105 campos por separador (;).\n"
    "  solvanta-editor convert --from xlsx|csv --to position|separator [--force]\n"
    "                          PLANILLA SALIDA\n"
    "      Lee la primera hoja de PLANILLA y las que le siguen con los mismos títulos\n"
    "      (.xlsx de Excel, LibreOffice Calc o del botón «Excel»; o .csv separado por\n"
    "      coma, punto y coma o tabulador) y escribe sus filas como líneas de SALIDA.\n"
    "      La fila 1 nombra los campos de cada columna («[27] Impo. afp» o «impo_afp»,\n"
    "      en cualquier orden); sin títulos, la hoja debe tener las 105 columnas en el\n"
    "      orden de los campos. Cada celda se lee como si se escribiera en el listado.\n"
    "  solvanta-editor export --from position|separator [--force] [--utf8] ENTRADA SALIDA.xlsx\n"
    "      Carga ENTRADA y escribe todas sus líneas en la planilla SALIDA.xlsx, igual\n"
    "      que el botón «Excel» del editor: la fila 1 con los títulos de los 105\n"
    "      campos y una fila por línea (más de 1.048.575 líneas siguen en otra hoja).\n"
    "  solvanta-editor check --from position|separator|xlsx|csv [--utf8] ARCHIVO\n"
    "      Revisa cada línea de ARCHIVO y muestra lo que Solvanta rechazaría: RUT y\n"
    "      dígito verificador, códigos que no están en las tablas, períodos y fechas\n"
    "      imposibles, valores que romperían el formato, y lo que no se pudo leer tal\n"
    "      como está. Estado de salida 0 si no hay problemas, 1 si los hay o si el\n"
    "      archivo no se pudo leer.\n"
    "  solvanta-editor summary --from position|separator|xlsx|csv [--csv] [--utf8] ARCHIVO\n"
    "      Muestra el resumen de ARCHIVO, como la ventana «Resumen»: líneas y\n"
    "      trabajadores, y los montos por institución (AFP, ahorro voluntario, salud,\n"
    "      cajas de compensación, mutuales, seguro de cesantía, ex cajas,\n"
    "      asignación familiar), con la cantidad de líneas de cada total. Las tasas\n"
    "      no se suman. Con --csv, en CSV separado por «;».\n"
    "  solvanta-editor compare --from position|separator|xlsx|csv [--csv] [--utf8]\n"
    "                          ANTERIOR NUEVO\n"
    "      Compara NUEVO con ANTERIOR (el del mes pasado): las líneas se reconocen por\n"
    "      el RUT y el tipo de línea, estén donde estén. Muestra las líneas nuevas, las\n"
    "      que ya no están y los montos que cambiaron (anterior, nuevo, diferencia y\n"
    "      porcentaje), la mayor diferencia primero, y los totales por institución\n"
    "      lado a lado. Estado de salida 0 si no hay diferencias, 1 si las hay.\n"
    "  solvanta-editor --help | --version\n"
    "      Muestra esta ayuda, o la versión.\n"
    "\n"
    "  Las opciones de una orden van en cualquier orden, antes, entre o después de\n"
    "  los archivos; su valor sigue a un espacio o a «=» (--from=position). Lo que\n"
    "  sigue a «--» es siempre un archivo.\n"
    "  summary y compare terminan con estado 1 si algún valor no se pudo leer tal\n"
    "  como está (sus totales no lo incluyen), y lo dicen.\n"
    "  convert y export no escriben nada (estado de salida 1) si algún dato no\n"
    "  llegaría tal como está en ENTRADA: un valor que no se pudo leer y se tomó\n"
    "  como 0, un número de más de 15 cifras, un texto más largo que su campo, texto\n"
    "  que sobra o campos que faltan en una línea, una línea por posición de otro\n"
    "  largo que 861 caracteres, lo que sigue a un Ctrl+Z, o un valor que el formato\n"
    "  de SALIDA no puede llevar; de una planilla,\n"
    "  una celda que no se pudo leer o que no está bajo ningún título, una fila más\n"
    "  corta que los títulos, un campo que ninguna columna tiene o una columna que\n"
    "  ningún campo toma. Muestran hasta 20 de ellos.\n"
    "  Con --force escriben de todos modos, como el editor después de preguntar, cada\n"
    "  valor en sus columnas y sin correr ningún campo, y los muestran igual. --utf8\n"
    "  lee ENTRADA como UTF-8 y pasa sus letras a Windows-1252, la codificación de los\n"
    "  archivos de declaración.\n"
    "\n"
    "Los números se escriben con el separador decimal de la configuración regional\n"
    "(LC_ALL, LC_NUMERIC, LANG). Estado de salida: 0 si todo salió bien, 1 si falló\n"
    "la carga o la escritura, 2 si los argumentos no son válidos.\n";

const char* const kNoMemory = "No hay memoria suficiente para completar la operación.\n";

ExitCode usageError(QTextStream& err, const QString& why) {
    err << "solvanta-editor: " << why << "\n\n" << kUsage;
    err.flush();
    return ExitCode::Usage;
}

// ---- reading the arguments ---------------------------------------------------
//
// Options are read by QCommandLineParser, a single dash like a double one
// ("-style", "--from"), as Qt's own options are written. The first argument
// that is no option decides: a command takes the arguments after it, its
// options in any order; anything else starts the editor, which takes Qt's
// options anywhere and at most one file.

const QStringList& commands() {
    static const QStringList names{QStringLiteral("convert"), QStringLiteral("export"),
                                   QStringLiteral("check"), QStringLiteral("summary"),
                                   QStringLiteral("compare")};
    return names;
}

// The options that QApplication takes out of the arguments itself, as any
// Qt program does (those of QGuiApplication, QApplication and the X11
// platform), and whether each takes a value.
struct QtOption {
    const char* name;
    bool value;
};
constexpr QtOption kQtOptions[] = {
    {"style", true},           {"stylesheet", true},
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},
};

// An option as the parser is told of it: its name, and whether it takes a
// value.
struct Option {
    QString name;
    bool value = false;
};

QCommandLineOption parserOption(const Option& o) {
    return o.value ? QCommandLineOption(o.name, QString(), QStringLiteral("valor"))
                   : QCommandLineOption(o.name);
}

// The option an argument names: without its dashes and any "=value".
QString optionName(const QString& arg) {
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    if (const qsizetype eq = name.indexOf(u'='); eq >= 0) name.truncate(eq);
    return name;
}

// Why QCommandLineParser refused the arguments, in the command line's words:
// an option no one knows, one whose value is missing, or a value given to
// an option that takes none.
QString refusal(const QCommandLineParser& parser, const QStringList& args,
                const QList<Option>& options) {
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        for (const QString& a : args)
            if (a.startsWith(u'-') && a.size() > 1 && optionName(a) == unknown.first())
                return QStringLiteral("opción desconocida «%1».").arg(excerpt(a));
        return QStringLiteral("opción desconocida «-%1».").arg(excerpt(unknown.first()));
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) break;
        if (!a.startsWith(u'-') || a.size() == 1) continue;
        const QString name = optionName(a);
        const auto o = std::find_if(options.begin(), options.end(),
                                    [&](const Option& x) { return x.name == name; });
        if (o == options.end()) continue;
        const bool given = a.contains(u'=');
        if (o->value && !given) {
            if (i + 1 == args.size())
                return name == QLatin1String("from") || name == QLatin1String("to")
                           ? QStringLiteral("falta el formato después de %1.").arg(a)
                           : QStringLiteral("falta el valor después de %1.").arg(a);
            ++i; // its value
        } else if (!o->value && given) {
            return QStringLiteral("%1 no lleva valor.").arg(excerpt(a.left(a.indexOf(u'='))));
        }
    }
    return parser.errorText(); // not met: the parser's own words
}

// Parses `args` (program name excluded) with `options`; false, with why in
// `why`, when the parser refuses them.
bool parseWith(QCommandLineParser& parser, const QList<Option>& options, const QStringList& args,
               QString& why) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& o : options)
        parser.addOption(parserOption(o));
    if (parser.parse(QStringList{QStringLiteral("solvanta-editor")} + args)) return true;
    why = refusal(parser, args, options);
    return false;
}

QList<Option> qtOptions() {
    QList<Option> out;
    for (const QtOption& o : kQtOptions)
        out.push_back({QString::fromLatin1(o.name), o.value});
    return out;
}

// What the arguments ask for, before any command reads its own.
struct Invocation {
    enum Kind { Editor, Command, Help, Version, Wrong } kind = Editor;
    QString file;     // Editor: the file to open; empty for none
    QString command;  // Command: its name
    QStringList rest; // Command: the arguments after its name
    QString why;      // Wrong: the message
};

// A word that is not a command is a file to open when it names one that
// exists or looks like a path: a mistyped command ("convertir") stays a
// usage error.
bool looksLikeFile(const QString& a) {
    return !a.isEmpty() &&
           (QFileInfo::exists(a) || a.contains(u'/') || a.contains(u'\\') || a.contains(u'.'));
}

Invocation readInvocation(const QStringList& args) {
    Invocation inv;
    QList<Option> options = qtOptions();
    options.push_back({QStringLiteral("h")});
    options.push_back({QStringLiteral("help")});
    options.push_back({QStringLiteral("version")});
    QCommandLineParser top;
    // Up to the first argument that is no option: a command reads the rest.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parseWith(top, options, args, inv.why)) {
        inv.kind = Invocation::Wrong;
        return inv;
    }
    if (top.isSet(QStringLiteral("help")) || top.isSet(QStringLiteral("h")) ||
        top.isSet(QStringLiteral("version"))) {
        const bool help = !top.isSet(QStringLiteral("version"));
        inv.kind =
            args.size() == 1 ? (help ? Invocation::Help : Invocation::Version) : Invocation::Wrong;
        inv.why = help ? QStringLiteral("--help no lleva argumentos.")
                       : QStringLiteral("--version no lleva argumentos.");
        return inv;
    }
    const QStringList words = top.positionalArguments();
    if (!words.isEmpty() && commands().contains(words.first())) {
        inv.kind = Invocation::Command;
        inv.command = words.first();
        inv.rest = words.mid(1);
        return inv;
    }
    // The editor: Qt's options anywhere, at most one file.
    QCommandLineParser editor;
    if (!parseWith(editor, options, args, inv.why)) {
        inv.kind = Invocation::Wrong;
        return inv;
    }
    const QStringList files = editor.positionalArguments();
    if (files.isEmpty()) return inv;
    if (!looksLikeFile(files.first())) {
        inv.kind = Invocation::Wrong;
        inv.why = QStringLiteral("orden desconocida «%1».").arg(excerpt(files.first()));
    } else if (files.size() > 1) {
        inv.kind = Invocation::Wrong;
        inv.why =
            QStringLiteral("el editor abre un solo archivo, y se indicaron %1.").arg(files.size());
    } else {
        inv.file = files.first();
    }
    return inv;
}

// A spreadsheet read as a declaration: --from xlsx or csv.
enum class Sheet { None, Xlsx, Csv };

bool parseForm(const QString& text, FileForm& form) {
    if (text == QLatin1String("position")) {
        form = FileForm::Position;
        return true;
    }
    if (text == QLatin1String("separator")) {
        form = FileForm::Separator;
        return true;
    }
    return false;
}

// The declaration files a command reads as Windows-1252 that are written in
// UTF-8: whatever the command then says of them, the way to read them right
// is told last.
QStringList& utf8Inputs() {
    static QStringList files;
    return files;
}

void tellUtf8(QTextStream& err) {
    for (const QString& path : utf8Inputs())
        err << QStringLiteral("«%1» está escrito en UTF-8: para leerlo como tal, repita la orden "
                              "con --utf8.\n")
                   .arg(QDir::toNativeSeparators(path));
    err.flush();
}

// The options and files of convert, export and check: --from always, --to
// when `withTo`, --force when `withForce`, --utf8, and the files.
struct Request {
    FileForm from{}, to{};
    Sheet sheet = Sheet::None; // --from xlsx|csv
    bool force = false;
    FileEncoding encoding = FileEncoding::Windows1252;
    QStringList files;
};

std::optional<ExitCode> parseRequest(const QStringList& args, bool withTo, Request& r,
                                     QTextStream& err, qsizetype files = 2, bool withForce = true,
                                     bool withSheet = false) {
    QList<Option> options{{QStringLiteral("from"), true}, {QStringLiteral("utf8")}};
    if (withTo) options.push_back({QStringLiteral("to"), true});
    if (withForce) options.push_back({QStringLiteral("force")});
    QCommandLineParser parser;
    if (QString why; !parseWith(parser, options, args, why)) return usageError(err, why);
    const auto form = [&](const QString& name, FileForm& target) -> std::optional<ExitCode> {
        const QStringList given = parser.values(name);
        if (given.size() > 1)
            return usageError(err, QStringLiteral("--%1 se indicó dos veces.").arg(name));
        if (given.isEmpty()) return std::nullopt;
        const bool from = name == QLatin1String("from");
        const QString& text = given.first();
        if (from && withSheet && (text == QLatin1String("xlsx") || text == QLatin1String("csv")))
            r.sheet = text == QLatin1String("xlsx") ? Sheet::Xlsx : Sheet::Csv;
        else if (!parseForm(text, target))
            return usageError(
                err, from && withSheet
                         ? QStringLiteral("formato desconocido «%1»: use position, separator, "
                                          "xlsx o csv.")
                               .arg(excerpt(text))
                         : QStringLiteral("formato desconocido «%1»: use position o separator.")
                               .arg(excerpt(text)));
        return std::nullopt;
    };
    if (const auto bad = form(QStringLiteral("from"), r.from)) return bad;
    if (withTo)
        if (const auto bad = form(QStringLiteral("to"), r.to)) return bad;
    if (!parser.isSet(QStringLiteral("from")) || (withTo && !parser.isSet(QStringLiteral("to"))))
        return usageError(err, withTo ? QStringLiteral("indique --from y --to.")
                                      : QStringLiteral("indique --from."));
    r.force = withForce && parser.isSet(QStringLiteral("force"));
    if (parser.isSet(QStringLiteral("utf8"))) {
        // A workbook has no code page, and a .csv sheet's is recognized.
        if (r.sheet != Sheet::None)
            return usageError(err, QStringLiteral("--utf8 es para los archivos de declaración; "
                                                  "una planilla (--from xlsx o csv) se lee sin "
                                                  "él."));
        r.encoding = FileEncoding::Utf8;
    }
    r.files = parser.positionalArguments();
    if (r.files.size() != files)
        return usageError(
            err, files == 1 ? QStringLiteral("indique un archivo.")
                            : QStringLiteral("indique un archivo de entrada y uno de salida."));
    if (r.files.first().isEmpty())
        return usageError(err, files == 1
                                   ? QStringLiteral("falta el nombre del archivo.")
                                   : QStringLiteral("falta el nombre del archivo de entrada."));
    if (files == 2 && r.files[1].isEmpty())
        return usageError(err, QStringLiteral("falta el nombre del archivo de salida."));
    // The files read: the first, and for compare (two files, no output) both.
    if (r.sheet == Sheet::None && r.encoding == FileEncoding::Windows1252)
        for (qsizetype i = 0; i < (files == 2 && !withForce ? 2 : 1); ++i)
            if (looksLikeUtf8(r.files[i]) && !utf8Inputs().contains(r.files[i]))
                utf8Inputs() << r.files[i];
    return std::nullopt;
}

// The notes of a load that went on (with --force, or notices only), on
// standard error.
void printNotes(const LoadReport& report, const QString& path, QTextStream& err) {
    if (report.noteCount == 0) return;
    if (report.losesData())
        err << QStringLiteral("Aviso: «%1» se escribió con --force, aunque sus datos no llegan "
                              "tal como estaban:\n")
                   .arg(path);
    err << describeNotes(report) << '\n';
    err.flush();
}

// A warning when the file's first lines show the other form; the command
// goes on as told.
void warnAboutForm(const QString& path, FileForm form, QTextStream& err) {
    const auto seen = guessForm(path);
    if (!seen || *seen == form) return;
    err << QStringLiteral("Aviso: «%1» parece estar %2; se lee como se indicó.\n")
               .arg(path, *seen == FileForm::Position
                              ? QStringLiteral("por posición (--from position)")
                              : QStringLiteral("por separador (--from separator)"));
    err.flush();
}

// Runs the work; an engine error goes to standard error as a failure.
template <typename F> ExitCode run(QTextStream& err, F&& work) {
    try {
        std::forward<F>(work)();
    } catch (const Error& e) {
        err << e.message() << '\n';
        err.flush();
        return ExitCode::Failed;
    } catch (const std::bad_alloc&) {
        err << kNoMemory;
        err.flush();
        return ExitCode::Failed;
    }
    return ExitCode::Ok;
}

// The sheets of lines of a workbook, or a .csv, into the table. Columns no
// field takes lose their values: like any data that would not arrive, they
// stop the command unless `force`, before anything is read. What the load
// could not take (fields no column holds among it) is in its report; a sheet
// taken in field order is told on standard error.
LoadReport loadSheet(const Request& r, bool force, RxMem& table, QTextStream& err) {
    SheetImport sheet(r.sheet == Sheet::Xlsx ? openWorkbook(r.files[0]) : openCsv(r.files[0]));
    const SheetColumns& c = sheet.columns();
    if (!c.refusal.isEmpty())
        throw IoError(QStringLiteral("No se pudo leer «%1»: %2").arg(r.files[0], c.refusal));
    if (!c.unused.isEmpty() && !force)
        throw DataLossError(QStringLiteral("No se leyó «%1»: %2\nQuite esas columnas de la "
                                           "planilla, o léala de todos modos con --force.")
                                .arg(r.files[0], c.question()));
    if (c.fieldOrder) {
        err << QStringLiteral("Aviso: ") << c.question() << '\n';
        err.flush();
    }
    return sheet.load(table);
}

// The sheet's lines go through the same check as any write: what did not
// arrive as it stood, and what the output form cannot carry.
ExitCode convertSheet(const Request& r, QTextStream& err) {
    return run(err, [&] {
        RxMem table;
        LoadReport report = loadSheet(r, r.force, table, err);
        report.keep = 20;
        WriteOptions options;
        options.force = r.force;
        options.report = &report;
        writeDeclaration(r.files[1], r.to, table, nullptr, options);
        printNotes(report, r.files[1], err);
    });
}

ExitCode convert(const QStringList& args, QTextStream& err) {
    Request r;
    if (const auto bad = parseRequest(args, true, r, err, 2, true, true)) return *bad;
    if (r.sheet != Sheet::None) return convertSheet(r, err);
    warnAboutForm(r.files[0], r.from, err);
    return run(err, [&] {
        ConvertOptions options;
        options.encoding = r.encoding;
        options.force = r.force;
        printNotes(convertDeclaration(r.files[0], r.from, r.files[1], r.to, options), r.files[1],
                   err);
    });
}

ExitCode exportSheet(const QStringList& args, QTextStream& err) {
    Request r;
    if (const auto bad = parseRequest(args, false, r, err)) return *bad;
    warnAboutForm(r.files[0], r.from, err);
    return run(err, [&] {
        // Refused before the file is read: the workbook would take its place.
        const OutputTarget target(r.files[1], OutputKind::Workbook, r.files[0]);
        RxMem table;
        LoadOptions options;
        options.encoding = r.encoding;
        options.keptNotes = 20;
        const LoadReport report = loadDeclaration(r.files[0], r.from, table, nullptr, options);
        if (report.losesData() && !r.force)
            throw DataLossError(
                QStringLiteral("No se creó la planilla «%1»: los datos de «%2» no llegarían tal "
                               "como están.\n%3\nCorrija el archivo de entrada, o cree la "
                               "planilla de todos modos con --force.")
                    .arg(r.files[1], r.files[0], describeNotes(report)));
        const WorkbookSummary s = exportWorkbook(r.files[1], table);
        printNotes(report, r.files[1], err);
        if (s.sheets > 1)
            err << QStringLiteral("%1 líneas repartidas en %2 hojas.\n").arg(s.lines).arg(s.sheets);
    });
}

// The code-table file the checks read their lists from: the user's copy is
// named when it is used; a table that cannot be used is an error, told
// before any problem. False when the codes could not all be checked.
bool reportCodeTable(const LineChecker& checker, QTextStream& err) {
    if (checker.codeTableIsUserCopy())
        err << QStringLiteral("Tabla de códigos: copia del usuario «%1».\n")
                   .arg(QDir::toNativeSeparators(checker.codeTablePath()));
    if (!checker.codeTableProblem().isEmpty())
        err << QStringLiteral("Error: %1 %2\n")
                   .arg(checker.codeTableProblem(),
                        checker.codesUnchecked() ? QStringLiteral("No se revisaron los códigos.")
                        : checker.codeListsMissing()
                            ? QStringLiteral("No se revisaron los códigos "
                                             "de esas listas.")
                            : QStringLiteral("Se revisó sin esas líneas."));
    err.flush();
    return checker.codeTableProblem().isEmpty();
}

// The last line of check: how many problems, in how many lines, and how
// many concern the file as a whole rather than one line (what followed a
// Ctrl+Z, a UTF-8 file read as Windows-1252).
QString problemCount(qint64 problems, qint64 lines, qint64 ofFile, bool codesChecked) {
    if (problems == 0)
        return codesChecked ? QStringLiteral("Sin problemas.\n")
                            : QStringLiteral("Sin otros problemas.\n");
    const auto count = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    const QString inLines = QStringLiteral("en %1").arg(count(lines, "línea", "líneas"));
    const QString whole = QStringLiteral("del archivo en su conjunto");
    if (ofFile == 0)
        return QStringLiteral("%1 %2.\n").arg(count(problems, "problema", "problemas"), inLines);
    if (ofFile == problems)
        return QStringLiteral("%1 %2.\n").arg(count(problems, "problema", "problemas"), whole);
    return QStringLiteral("%1: %2 %3 y %4 %5.\n")
        .arg(count(problems, "problema", "problemas"))
        .arg(problems - ofFile)
        .arg(inLines)
        .arg(ofFile)
        .arg(whole);
}

// One line per problem on standard output, line by line as the file is
// read, then how many; 1 when there is any. What the loader could not take
// as it stood is a problem too, in place of what the checks say of that
// field; notices go to standard error. 1 also when the code-table file could
// not be used.
ExitCode check(const QStringList& args, QTextStream& out, QTextStream& err) {
    Request r;
    if (const auto bad = parseRequest(args, false, r, err, 1, false, true)) return *bad;
    if (r.sheet == Sheet::None) warnAboutForm(r.files[0], r.from, err);
    qint64 problems = 0, lines = 0, fileProblems = 0;
    bool codesChecked = true;
    LoadReport report;
    const ExitCode read = run(err, [&] {
        const LineChecker checker;
        codesChecked = reportCodeTable(checker, err);
        LoadOptions options;
        options.encoding = r.encoding;
        options.keptNotes = 0; // the lines' notes are printed as they come
        std::vector<LineProblem> found;
        QStringList whole; // what is said of the whole line
        const auto checkLine = [&](qint64 lineNo, const RecordView& record,
                                   const std::vector<LoadNote>& notes) {
            found.clear();
            whole.clear();
            checker.check(record, int(lineNo), found);
            for (const LoadNote& n : notes) {
                // A value taken as the same value is no problem; a line of
                // the wrong length is one of the whole line.
                if (n.kind == LoadNote::Notice) {
                    err << LoadReport::describe(n) << '\n';
                    continue;
                }
                if (n.field < 0) {
                    whole << LoadReport::describe(n);
                    continue;
                }
                found.erase(
                    std::remove_if(found.begin(), found.end(),
                                   [&](const LineProblem& p) { return p.field == n.field; }),
                    found.end());
                found.push_back({int(lineNo), n.field, n.text, excerpt(record.text(n.field)),
                                 LineProblem::None});
            }
            if (found.empty() && whole.isEmpty()) return;
            std::stable_sort(
                found.begin(), found.end(),
                [](const LineProblem& a, const LineProblem& b) { return a.field < b.field; });
            for (const QString& w : whole)
                out << w << '\n';
            for (const LineProblem& p : found)
                out << LineChecker::describe(p) << '\n';
            problems += qint64(found.size() + std::size_t(whole.size()));
            ++lines;
        };
        if (r.sheet == Sheet::None) {
            readDeclaration(r.files[0], r.from, options, checkLine, report);
            return;
        }
        // A sheet is read whole first; each line's notes are on its cells.
        RxMem table;
        report = loadSheet(r, true, table, err);
        report.notes.erase(std::remove_if(report.notes.begin(), report.notes.end(),
                                          [](const LoadNote& n) { return n.line != 0; }),
                           report.notes.end());
        std::vector<LoadNote> notes;
        for (int row = 0; row < table.recordCount(); ++row) {
            notes.clear();
            for (const RxMem::CellNote& n : table.notesOf(table.bookmarkAt(row)))
                notes.push_back({row + 1, n.field, LoadNote::Replaced, n.problem});
            checkLine(row + 1, table.recordAt(row), notes);
        }
    });
    if (read != ExitCode::Ok) return read;
    // What concerns the file as a whole comes last.
    for (const LoadNote& n : report.notes) {
        if (n.kind == LoadNote::Notice) {
            err << LoadReport::describe(n) << '\n';
            continue;
        }
        out << LoadReport::describe(n) << '\n';
        ++problems;
        ++fileProblems;
    }
    out << problemCount(problems, lines, fileProblems, codesChecked);
    out.flush();
    err.flush();
    return problems == 0 && codesChecked ? ExitCode::Ok : ExitCode::Failed;
}

// One file whole into the table, in the form the request names; what could
// not be read as it stood goes to standard error. True when all of it was.
bool loadWhole(const Request& r, const QString& path, RxMem& table, QTextStream& err) {
    LoadReport report;
    if (r.sheet != Sheet::None) {
        Request one = r;
        one.files = QStringList{path};
        report = loadSheet(one, true, table, err);
    } else {
        warnAboutForm(path, r.from, err);
        LoadOptions options;
        options.encoding = r.encoding;
        options.keptNotes = 20;
        report = loadDeclaration(path, r.from, table, nullptr, options);
    }
    if (report.noteCount == 0) return true;
    if (report.losesData())
        err << QStringLiteral("Aviso: en «%1» hay valores que no se pudieron leer tal como están; "
                              "los totales no los incluyen:\n")
                   .arg(path);
    err << describeNotes(report) << '\n';
    err.flush();
    return !report.losesData();
}

// --csv, taken out of the arguments.
bool takeCsv(QStringList& args) {
    return args.removeAll(QStringLiteral("--csv")) > 0;
}

ExitCode summary(QStringList args, QTextStream& out, QTextStream& err) {
    const bool csv = takeCsv(args);
    Request r;
    if (const auto bad = parseRequest(args, false, r, err, 1, false, true)) return *bad;
    bool whole = true;
    const ExitCode read = run(err, [&] {
        RxMem table;
        whole = loadWhole(r, r.files[0], table, err);
        const CodeNames names;
        if (!names.problem().isEmpty())
            err << QStringLiteral("Aviso: %1 Los códigos se muestran sin nombre.\n")
                       .arg(names.problem());
        const Summary s = summarize(table, names);
        out << (csv ? summaryCsv(s) : summaryText(s, QFileInfo(r.files[0]).fileName()));
        out.flush();
        err.flush();
    });
    if (read != ExitCode::Ok) return read;
    return whole ? ExitCode::Ok : ExitCode::Failed;
}

ExitCode compare(QStringList args, QTextStream& out, QTextStream& err) {
    const bool csv = takeCsv(args);
    Request r;
    if (const auto bad = parseRequest(args, false, r, err, 2, false, true)) return *bad;
    bool whole = true, same = true;
    const ExitCode read = run(err, [&] {
        RxMem before, after;
        whole = loadWhole(r, r.files[0], before, err);
        whole = loadWhole(r, r.files[1], after, err) && whole;
        const CodeNames names;
        const Comparison c = compareTables(before, after, names);
        same = c.lines.empty();
        out << (csv ? comparisonCsv(c, before, after)
                    : comparisonText(c, before, after, QFileInfo(r.files[0]).fileName(),
                                     QFileInfo(r.files[1]).fileName()));
        out.flush();
        err.flush();
    });
    if (read != ExitCode::Ok) return read;
    return whole && same ? ExitCode::Ok : ExitCode::Failed;
}

ExitCode dispatch(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) return usageError(err, QStringLiteral("falta la orden."));
    const Invocation inv = readInvocation(args);
    switch (inv.kind) {
    case Invocation::Wrong:
        return usageError(err, inv.why);
    case Invocation::Help:
        out << kUsage;
        out.flush();
        return ExitCode::Ok;
    case Invocation::Version:
        out << "solvanta-editor " << SOLVANTA_VERSION << '\n';
        out.flush();
        return ExitCode::Ok;
    case Invocation::Editor:
        // The editor's arguments start the windows, not the command line.
        return usageError(err, QStringLiteral("falta la orden."));
    case Invocation::Command:
        break;
    }
    const QString& cmd = inv.command;
    const QStringList& rest = inv.rest;
    const ExitCode done = cmd == QLatin1String("convert")   ? convert(rest, err)
                          : cmd == QLatin1String("export")  ? exportSheet(rest, err)
                          : cmd == QLatin1String("check")   ? check(rest, out, err)
                          : cmd == QLatin1String("summary") ? summary(rest, out, err)
                                                            : compare(rest, out, err);
    tellUtf8(err);
    return done;
}

} // namespace

std::optional<QString> editorStart(const QStringList& args) {
    const Invocation inv = readInvocation(args);
    if (inv.kind != Invocation::Editor) return std::nullopt;
    return inv.file;
}

// Memory can run out outside the work itself too (the form's warning, the
// list of problems): that ends in the same message, never in an abort.
ExitCode runCommandLine(const QStringList& args, QTextStream& out, QTextStream& err) {
    try {
        return dispatch(args, out, err);
    } catch (const std::bad_alloc&) {
        err << kNoMemory;
        err.flush();
        return ExitCode::Failed;
    }
}
