#pragma once

#include <QString>
#include <exception>
#include <string>

namespace solvanta {

// At most `max` characters of a value or a line for a message, with "…" when
// it was cut, so that a message box always fits on the screen. Control
// characters (a NUL, a tab, an escape) are shown by their picture ("␀"),
// never sent as they are to a terminal or a message box.
inline QString excerpt(QStringView text, qsizetype max = 80) {
    qsizetype cut = text.size();
    if (cut > max) {
        cut = max;
        if (text[cut - 1].isHighSurrogate()) --cut;
    }
    QString out = text.left(cut).toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
        else if (u >= 0x80 && u < 0xA0)
            c = QChar(char16_t(0xFFFD));
    }
    return cut < text.size() ? out + QChar(0x2026) : out;
}

// Every failure the engine reports carries the Spanish text the user should
// see. Windows show message(); the command line prints it.
class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that is not a number of the kind the target needs.
class ConversionError : public Error {
public:
    using Error::Error;
};

// An argument outside the range a helper accepts (a text too long, a missing
// replacement character).
class RangeError : public Error {
public:
    using Error::Error;
};

// A field name the declaration line does not have.
class FieldError : public Error {
public:
    using Error::Error;
};

// An operation the table cannot do in its present state (no current line,
// a line that no longer exists).
class TableError : public Error {
public:
    using Error::Error;
};

// Reading or writing a file failed; the message names the file.
class IoError : public Error {
public:
    using Error::Error;
};

// A file was not written because the data would not arrive as it stood;
// the message lists what.
class DataLossError : public Error {
public:
    using Error::Error;
};

} // namespace solvanta

namespace solvanta {

// The user stopped a long operation; nothing to report.
class Cancelled : public Error {
public:
    Cancelled() : Error(QStringLiteral("Operación cancelada.")) {}
};

} // namespace solvanta
