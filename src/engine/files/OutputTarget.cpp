#include "OutputTarget.h"

#include "engine/util/Errors.h"
#include "engine/util/FileReasons.h"
#include "engine/util/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace solvanta {
namespace {

// More links in a row than this are taken for a loop, as the system does.
constexpr int kMaxLinks = 40;

[[noreturn]] void refuse(const QString& path, OutputKind kind, const QString& why) {
    throw IoError(OutputTarget::failurePrefix(path, kind) + why);
}

} // namespace

QString OutputTarget::failurePrefix(const QString& path, OutputKind kind) {
    return (kind == OutputKind::File ? QStringLiteral("No se pudo crear el archivo «%1»: ")
                                     : QStringLiteral("No se pudo crear la planilla «%1»: "))
        .arg(shownPath(path));
}

OutputTarget::OutputTarget(const QString& path, OutputKind kind, const QString& input) {
    if (path.isEmpty())
        throw IoError(kind == OutputKind::File
                          ? QStringLiteral("No se pudo crear el archivo: falta su nombre.")
                          : QStringLiteral("No se pudo crear la planilla: falta su nombre."));

    // Follow the links to the file that will really be written.
    QString file = QFileInfo(path).absoluteFilePath();
    for (int links = 0;; ++links) {
        const QFileInfo info(file);
        if (!info.isSymLink()) break;
        if (links == kMaxLinks)
            refuse(path, kind,
                   QStringLiteral("es un enlace que no lleva a ningún archivo (forma un ciclo)."));
        const QString next = info.symLinkTarget();
        if (!QFileInfo(QFileInfo(next).absolutePath()).isDir())
            refuse(path, kind,
                   QStringLiteral("es un enlace a «%1», cuya carpeta no existe.")
                       .arg(shownPath(next)));
        file = next;
    }
    file_ = QDir::cleanPath(file);

    const auto target = platform::fileStatus(file_);
    if (!target) return;
    if (!input.isEmpty()) {
        const auto source = platform::fileStatus(input);
        if (source && platform::sameFile(*source, *target))
            throw OutputIsInput(failurePrefix(path, kind) +
                                QStringLiteral("es el mismo archivo que se está leyendo («%1»); "
                                               "escribirlo lo destruiría. Elija otro nombre.")
                                    .arg(shownPath(input)));
    }
    if (!target->regular) return; // folders and devices: the writing says why
    if (!target->writable) refuse(path, kind, QStringLiteral("el archivo es de solo lectura."));
    replaces_ = true;
    replaced_ = *target;
}

void OutputTarget::giveAttributesTo(const QString& newFile) const {
    if (replaces_) platform::giveOwnerAndMode(newFile, replaced_);
}

} // namespace solvanta
