#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace solvanta::datafiles {

QString dataFolder(const QString& programFolder) {
    return QDir::cleanPath(programFolder + QLatin1Char('/') +
                           QLatin1String(SOLVANTA_DATA_FROM_PROGRAM));
}

QString find(const QString& programFolder, const QString& name) {
    const QString beside = QDir(programFolder).filePath(name);
    const QString data = dataFolder(programFolder);
    const QString installed = QDir(data).filePath(name);
    if (QFileInfo::exists(beside)) return beside;
    if (QFileInfo::exists(installed) || QFileInfo(data).isDir()) return installed;
    return beside;
}

QString find(const QString& name) {
    return find(QCoreApplication::applicationDirPath(), name);
}

} // namespace solvanta::datafiles
