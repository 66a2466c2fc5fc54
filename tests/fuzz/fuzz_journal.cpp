// libFuzzer harness: the journal of changes, which a crash or a power cut
// may leave in any state. The input is read two ways:
//   - as a journal file: readJournal gives its entries or throws IoError;
//   - as a list of changes (steps, undos, redos) made again on a table of a
//     few lines with replayJournal, which makes them or throws TableError.
// The second way reaches the checks of each change, which bytes read as a
// file seldom pass their checksums to reach. Whatever is made, every cell
// of every line must read within its field, and the history must undo and
// redo to its ends; anything else thrown, a crash or a sanitizer report is
// a finding.

#include "FuzzSupport.h"
#include "engine/files/Journal.h"
#include "engine/model/FieldTable.h"
#include "engine/model/Record.h"
#include "engine/model/RxMem.h"
#include "engine/util/Errors.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

using namespace solvanta;

constexpr int kLines = 4;

// The input's bytes taken one at a time; zeros once they run out.
struct Bytes {
    const std::uint8_t* p;
    std::size_t left;
    unsigned next() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    unsigned below(unsigned limit) { return (next() | next() << 8) % limit; }
    std::vector<std::byte> image(std::size_t size) {
        std::vector<std::byte> v(size);
        for (std::byte& b : v)
            b = std::byte(next());
        return v;
    }
};

// Mostly the sizes a change of this program has, so that the checks past
// the sizes are reached too; sometimes any size.
std::size_t sizeFor(Bytes& in, std::size_t plausible) {
    return in.next() % 8 == 0 ? in.below(1200) : plausible;
}

JournalReading changesOf(Bytes& in, std::size_t lineBytes) {
    JournalReading r;
    while (in.left > 0 && r.entries.size() < 24) {
        JournalEntry e;
        const unsigned type = in.next() % 5;
        if (type == 3) {
            e.type = JournalEntry::Type::Undo;
        } else if (type == 4) {
            e.type = JournalEntry::Type::Redo;
        } else {
            HistoryStep& s = e.step;
            s.kind = HistoryStep::Kind(in.next() % 6); // 5: no such kind
            s.joined = in.next() % 2;
            s.field = int(in.below(kFieldCount + 2)) - 1;
            const unsigned n = in.next() % 4;
            std::size_t images = 0;
            for (unsigned i = 0; i < n; ++i) {
                s.lineSlots.push_back(in.below(kLines + 8));
                s.rows.push_back(std::int32_t(in.below(kLines + 4)) - 1);
                const int field = in.next() % 16 == 0 ? int(in.below(kFieldCount + 2)) - 1
                                                      : int(in.below(kFieldCount));
                s.fields.push_back(std::int16_t(field));
                if (field >= 0 && field < kFieldCount) images += fieldImageSize(field);
            }
            if (in.next() % 8 == 0) s.fields.resize(in.next() % 4);
            if (in.next() % 8 == 0) s.rows.resize(in.next() % 4);
            std::size_t before = images, after = images;
            if (s.kind == HistoryStep::Kind::Line) {
                before = after = lineBytes;
            } else if (s.kind == HistoryStep::Kind::Field && s.field >= 0 &&
                       s.field < kFieldCount) {
                before = n * fieldImageSize(s.field);
                after = fieldImageSize(s.field);
            }
            s.before = in.image(sizeFor(in, before));
            s.after = in.image(sizeFor(in, after));
            if (s.kind == HistoryStep::Kind::Insert) e.lines = in.image(sizeFor(in, n * lineBytes));
        }
        r.entries.push_back(std::move(e));
    }
    return r;
}

// Every cell of every line reads within its field.
void readEveryCell(const RxMem& table) {
    for (int row = 0; row < table.recordCount(); ++row) {
        const RecordView line = table.recordAt(row);
        for (int f = 0; f < kFieldCount; ++f)
            FUZZ_CHECK(line.text(f).size() <= 64,
                       QStringLiteral("line %1, field %2").arg(row).arg(f));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const QString path = fuzz::scratchFile("registro.jrn");
    fuzz::writeFile(path, bytes);
    try {
        const JournalReading read = readJournal(path);
        FUZZ_CHECK(read.linesTouched >= 0, fuzz::shown(bytes));
    } catch (const IoError& e) {
        FUZZ_CHECK(!e.message().isEmpty(), fuzz::shown(bytes));
    } catch (const std::exception& e) {
        fuzz::failed(__FILE__, __LINE__, "reading a journal throws only IoError",
                     QString::fromUtf8(e.what()) + u'\n' + fuzz::shown(bytes));
    }

    RxMem table;
    table.open();
    {
        RxMem::Fill fill(table);
        for (int i = 0; i < kLines; ++i) {
            table.append();
            table.setText(0, QString::number(1000000 + i));
            table.setText(4, QStringLiteral("NOMBRE"));
            table.post();
        }
    }
    Bytes in{data, size};
    const JournalReading changes = changesOf(in, table.lineBytes());
    try {
        replayJournal(changes, table);
    } catch (const TableError& e) {
        FUZZ_CHECK(!e.message().isEmpty(), fuzz::shown(bytes));
    } catch (const std::exception& e) {
        fuzz::failed(__FILE__, __LINE__, "making a journal's changes throws only TableError",
                     QString::fromUtf8(e.what()) + u'\n' + fuzz::shown(bytes));
    }
    readEveryCell(table);
    for (int i = 0; i < 64 && table.canUndo(); ++i)
        table.undo();
    readEveryCell(table);
    FUZZ_CHECK(table.recordCount() == kLines || table.canUndo(), fuzz::shown(bytes));
    for (int i = 0; i < 64 && table.canRedo(); ++i)
        table.redo();
    readEveryCell(table);
    return 0;
}
