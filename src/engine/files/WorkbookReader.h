#pragma once

#include "SheetRows.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace solvanta {

// How much of a workbook the reader accepts before it gives up: the bytes
// unpacked from the zip, counted as they come out (the sizes the zip declares
// can lie), and the shared texts it keeps in memory for the whole sheet.
//
// The bytes a workbook may unpack grow with the rows it gives: a worksheet is
// nearly all rows, and the program's own export writes at most about 8 KiB of
// XML for a row of 105 cells (every text at its longest, every character
// escaped), 3.7 KiB for a usual one. Each row read with a cell allows
// `bytesPerRow` more, twice that most, so the export reads back however many
// lines it wrote, while a zip that unpacks far beyond its rows (a zip bomb) is
// refused once it passes them.
struct WorkbookLimits {
    qint64 unpackedBytes = qint64(2) << 30; // 2 GiB, all parts together, besides the rows'
    qint64 bytesPerRow = 16 << 10;          // more for each row with a cell
    qint64 sharedChars = 100'000'000;       // characters of all shared texts
    qint64 sharedCount = 50'000'000;        // number of shared texts
};

// openWorkbook() with other limits than the usual ones (tests use small ones
// to check the refusal without unpacking gigabytes).
std::unique_ptr<SheetRows> openWorkbook(const QString& path, const WorkbookLimits& limits);

} // namespace solvanta
