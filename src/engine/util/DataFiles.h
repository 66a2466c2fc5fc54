#pragma once

#include <QString>

// Where the files the program ships with (the code table, the help page) are
// found. Beside the program when they are there: a build folder, a copy
// unpacked anywhere, an installation on Windows. Otherwise in the data folder
// of an installation in a prefix, found from the program's folder as
// the installation laid it out (/usr/bin/solvanta-editor reads
// /usr/share/solvanta-editor), so the program finds its files wherever the
// prefix is.
namespace solvanta::datafiles {

// The data folder of an installation whose program is in `programFolder`.
QString dataFolder(const QString& programFolder);

// The file `name` of a program in `programFolder`: beside the program when it
// is there, else in the data folder when it is there. When neither has it,
// the path it should have: in the data folder when that folder exists (an
// installation that lost the file), beside the program otherwise.
QString find(const QString& programFolder, const QString& name);

// The same for the running program.
QString find(const QString& name);

} // namespace solvanta::datafiles
