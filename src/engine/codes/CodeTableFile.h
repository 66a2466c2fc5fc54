#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The code-table file: an INI-style text file whose sections are the code
// lists the windows offer. Every call opens the file, does its work and
// closes it; nothing is cached, so a saved change is seen by the next read.
//
// A section is the lines below a "[name]" header up to the next header;
// names compare without regard to letter case. A line of a section holding
// "=" with text before it is an entry; its key is the text before the first
// "=", without the blanks around it. Blank lines and lines beginning with
// ";" are comments. Any other line is not read: a line without "=", or
// without a key before it, and a title without its "]", which ends the
// section above it and starts none, so the lines under it belong to no
// list. Such lines are reported (readChecked) and written back as they
// stood. The file is Windows-1252 text, or UTF-16LE when it begins with
// that byte-order mark; it is rewritten in the same encoding with CR LF line
// ends, through a temporary file, so a failed write leaves it as it was. A
// file that does not read as text is never rewritten.
namespace solvanta {

class CodeTableFile {
public:
    // The program's file: Solvanta.cfg where the program's files are (beside
    // the running executable, or in the installation's data folder: see
    // datafiles::find), or the user's copy of it. When the file's folder (or
    // the file) cannot be written, as for a program installed in a system
    // folder, the first change writes the whole file, changed, to the user's
    // copy instead; the copy is used, for reading and writing, while the
    // program's file stays unwritable. A copy beside a writable program's
    // file is left alone.
    //
    // The copy remembers, in comment lines before its first section, each
    // list as it was taken from the program's file. A list of the copy that
    // still holds what was taken is read from the program's file as it is
    // now, so a newer program's lists reach the user; a list the user changed
    // stays the user's, and so does one the user erased. A list the copy
    // never had is read from the program's file. Both paths are formed anew
    // on every call.
    CodeTableFile();
    // A file at a fixed path, read and written there and nowhere else.
    explicit CodeTableFile(QString path);
    // The program's file at `programPath` with its user copy at `userPath`:
    // what the default constructor does, on paths of the caller's choosing.
    static CodeTableFile withUserCopy(QString programPath, QString userPath);

    // The file that reads go to now.
    QString path() const;
    // Whether reads go to the user's copy now.
    bool usesUserCopy() const;

    // Solvanta.cfg of the running program: beside the executable, or in the
    // installation's data folder (datafiles::find).
    static QString programPath();
    // Solvanta.cfg in the user's configuration folder
    // (QStandardPaths::AppConfigLocation); empty when the platform has none.
    static QString userCopyPath();

    // Decides whether a file can be written at a path: its folder accepts new
    // files and, when the file exists, the file itself is writable. The real
    // check asks the file system; tests may put another (permission bits stop
    // nothing for root). An empty function puts the real check back.
    using WritableCheck = std::function<bool(const QString& path)>;
    static void setWritableCheck(WritableCheck check);

    // The keys of the section, in file order; empty when the file or the
    // section is missing or cannot be read.
    QStringList readSection(const QString& section) const;
    // Several sections from one reading of the file, in the order asked.
    QList<QStringList> readSections(const QStringList& sections) const;

    // Sections read as readSections does, and whether they can be trusted.
    struct Reading {
        QList<QStringList> lists; // in the order asked
        // Empty when the file was read, has every section asked for and
        // every line of it reads; otherwise sentences for the user naming
        // the file and what is wrong: it is missing, a folder, unreadable,
        // empty, not text, lacks sections (named), or has lines that are
        // not read (named by their numbers).
        QString problem;
        // The file can be used, without the sections or lines named.
        bool partly = false;
        QStringList missing; // the sections asked for that the file lacks
        // The file is there but does not read as text (or cannot be read at
        // all): every change to it is refused, since writing it would
        // replace what it holds by what could be made of it.
        bool refusesChanges = false;
        // Sections asked for that the file lacks because their title line
        // is broken ("[Isapres" without "]"): their codes stand under it,
        // unread. Saving such a list anew would start a second one.
        QStringList brokenTitles;
    };
    Reading readChecked(const QStringList& sections) const;

    // The writes below throw IoError naming the file and the reason when the
    // file cannot be written, or when it exists but cannot be read (writing
    // it then would lose every other section).

    // Removes the section, header and entries.
    void eraseSection(const QString& section);

    // Replaces the value of the key (letter case ignored) in place, or adds
    // key=value at the end of the section, adding the section at the end of
    // the file and creating the file as needed.
    void writeEntry(const QString& section, const QString& key, const QString& value);

    // Erases the section, then writes every entry with its 0-based position
    // as value, all in one rewrite of the file. An empty list leaves no
    // section at all.
    void replaceSection(const QString& section, const QStringList& entries);

    // A list saved by saveSection: what the file holds now, and what was
    // taken from another's save, each in a sentence for the user.
    struct SavedList {
        QStringList entries;
        QStringList notes; // "Se agregó «05 Habitat».": empty when nothing was merged
    };
    // Saves a list read as `readAs` and changed into `entries`. While the
    // file's section is still `readAs`, as replaceSection. When another
    // window or program saved the section since, the changes made here are
    // made on the section as the file holds it now, entries matched by
    // their code (by number in numbered lists): what the other added,
    // changed or deleted is kept, and where both changed one code this
    // list's entry stays; the notes say what came from the other and what
    // of it was not kept. The file's lock is held from reading to writing.
    SavedList saveSection(const QString& section, const QStringList& readAs,
                          const QStringList& entries);

private:
    QString programFile() const;
    QString userFile() const;
    // Where a change goes: the fixed file, the program's file, or the user's
    // copy (made now from the program's file when `fresh`).
    enum class Target { Fixed, Program, Copy, FreshCopy };
    Target target() const;
    // Reads the lines a change starts from, lets `edit` change them, and
    // writes them to the target when it says it changed them.
    void changeLines(const std::function<bool(QStringList&)>& edit);

    QString path_;        // a fixed file; empty for the program's file
    QString programPath_; // the program's file and its user copy; empty:
    QString userPath_;    // the real places, formed anew on every call
};

} // namespace solvanta
