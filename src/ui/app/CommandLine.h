#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

// Exit status of the command line.
enum class ExitCode { Ok = 0, Failed = 1, Usage = 2 };

// Runs the command given by the arguments (program name excluded): one of
// the commands (convert, export, check, summary, compare), --help or
// --version. Messages go to err, help and version to out; wrong arguments
// are told with the usage.
ExitCode runCommandLine(const QStringList& args, QTextStream& out, QTextStream& err);

// The arguments (program name excluded) start the editor when they name no
// command nor --help or --version: Qt's own options (-style, -platform, ...)
// anywhere, which QApplication takes itself, and at most one file, which is
// returned (empty for none). None when they are for runCommandLine, wrong
// ones included.
std::optional<QString> editorStart(const QStringList& args);
