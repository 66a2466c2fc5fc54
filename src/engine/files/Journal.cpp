#include "Journal.h"

#include "engine/model/Record.h"
#include "engine/util/Errors.h"
#include "engine/util/FileReasons.h"
#include "engine/util/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <cstring>
#include <set>
#include <unordered_map>

namespace solvanta {

namespace {

constexpr char kMagic[8] = {'S', 'L', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr std::uint8_t kHeaderEntry = 0x48; // 'H'
// An entry this large reaches the disk at once.
constexpr std::size_t kLarge = 64 * 1024;
// No entry of a journal this program writes is larger: a length beyond it is
// damage, not an entry.
constexpr std::uint32_t kMaxEntry = 1u << 30;

// CRC-32 (the polynomial of zip and PNG), eight bytes a step with eight
// tables ("slicing by 8"): a mass change's entry of megabytes is checked in
// about a millisecond.
std::uint32_t crc32(const std::byte* data, std::size_t n) {
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    const auto byte = [&](std::size_t i) { return std::to_integer<std::uint32_t>(data[i]); };
    std::uint32_t c = 0xFFFFFFFFu;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint32_t lo =
            c ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        const std::uint32_t hi =
            byte(i + 4) | byte(i + 5) << 8 | byte(i + 6) << 16 | byte(i + 7) << 24;
        c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
            tables[4][lo >> 24] ^ tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^
            tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
    }
    for (; i < n; ++i)
        c = tables[0][(c ^ byte(i)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// An entry begins with its length (4 bytes) and its type (1 byte).
constexpr std::size_t kEntryHead = 5;

// Little-endian numbers and blocks into a buffer, and back. An entry's
// payload is put after room for the entry's head, so the entry is written
// from the same buffer.
struct Out {
    std::vector<std::byte> bytes = std::vector<std::byte>(kEntryHead);
    void putBytes(const void* p, std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        if (n) std::memcpy(bytes.data() + at, p, n);
    }
    template <typename T> void put(T v) { putBytes(&v, sizeof(T)); }
    template <typename T> void putAll(const std::vector<T>& v) {
        put(std::uint32_t(v.size()));
        putBytes(v.data(), v.size() * sizeof(T));
    }
    void putText(const QString& t) {
        const QByteArray utf8 = t.toUtf8();
        put(std::uint32_t(utf8.size()));
        putBytes(utf8.constData(), std::size_t(utf8.size()));
    }
};

struct In {
    const std::byte* p;
    std::size_t left;
    bool ok = true;
    template <typename T> T get() {
        T v{};
        if (left < sizeof(T)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        left -= sizeof(T);
        return v;
    }
    template <typename T> std::vector<T> getAll() {
        const std::uint32_t n = get<std::uint32_t>();
        if (!ok || std::size_t(n) * sizeof(T) > left) {
            ok = false;
            return {};
        }
        std::vector<T> v(n);
        if (n) std::memcpy(v.data(), p, n * sizeof(T));
        p += n * sizeof(T);
        left -= n * sizeof(T);
        return v;
    }
    QString getText() {
        const std::vector<char> utf8 = getAll<char>();
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
};

Out stepBytes(const HistoryStep& step, const RxMem& table) {
    Out o;
    o.bytes.reserve(kEntryHead + step.bytes() + table.lineBytes() + 64);
    o.put(std::uint8_t(step.kind));
    o.put(std::uint8_t(step.joined));
    o.put(std::int32_t(step.field));
    o.putAll(step.fields);
    o.putAll(step.lineSlots);
    o.putAll(step.rows);
    o.putAll(step.before);
    o.putAll(step.after);
    // A new line is only a place in the history: its bytes go with it.
    std::vector<std::byte> lines;
    if (step.kind == HistoryStep::Kind::Insert)
        for (const std::int32_t row : step.rows) {
            const RecordView added = table.recordAt(row);
            lines.insert(lines.end(), added.data(), added.data() + table.lineBytes());
        }
    o.putAll(lines);
    return o;
}

[[noreturn]] void notAJournal(const QString& path, const QString& why) {
    throw IoError(QStringLiteral("No se pudo leer el registro de correcciones «%1»: %2")
                      .arg(shownPath(path), why));
}

} // namespace

FileIdentity FileIdentity::of(const QString& path) {
    FileIdentity id;
    id.path = QFileInfo(path).absoluteFilePath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return id;
    id.size = f.size();
    id.modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    // A quick hash of every byte (FNV-1a over eight bytes at a time): enough
    // to know whether the file changed, read at the speed of the disk cache.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    constexpr qint64 kBlock = 1 << 20;
    std::vector<char> buf(kBlock);
    for (;;) {
        const qint64 n = f.read(buf.data(), kBlock);
        if (n < 0) {
            id.size = -1;
            return id;
        }
        if (n == 0) break;
        qint64 i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, buf.data() + i, 8);
            h = (h ^ w) * 0x100000001b3ULL;
        }
        for (; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(buf[std::size_t(i)])) * 0x100000001b3ULL;
    }
    id.hash = h;
    return id;
}

JournalWriter::JournalWriter(const QString& path, const JournalHeader& header) : path_(path) {
    QString error;
    fd_ = platform::createPrivateFile(path, error);
    if (fd_ < 0)
        throw IoError(QStringLiteral("No se pudo crear el registro de correcciones «%1»: %2")
                          .arg(shownPath(path), error));
    Out o;
    o.putText(header.file.path);
    o.put(header.file.size);
    o.put(header.file.modified);
    o.put(header.file.hash);
    o.put(std::uint8_t(header.form));
    o.put(std::uint8_t(header.sheet));
    o.put(header.processId);
    o.put(header.started.toMSecsSinceEpoch());
    o.putAll(header.lineSlots);
    o.put(std::uint8_t(header.utf8));
    if (!platform::writeAll(fd_, kMagic, sizeof kMagic, error)) {
        platform::closeFile(fd_);
        QFile::remove(path);
        throw IoError(QStringLiteral("No se pudo escribir el registro de correcciones «%1»: %2")
                          .arg(shownPath(path), error));
    }
    append(JournalEntry::Type(kHeaderEntry), std::move(o.bytes), true);
    writer_ = std::thread([this] { writeLoop(); });
    sync();
    // A journal without its header would never be read back.
    if (const QString why = failure(); !why.isEmpty()) {
        remove();
        throw IoError(why);
    }
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join(); // every entry written first
    if (fd_ >= 0) {
        platform::syncData(fd_);
        platform::closeFile(fd_);
    }
}

void JournalWriter::append(JournalEntry::Type type, std::vector<std::byte>&& entry, bool large) {
    if (fd_ < 0) return;
    // length and type here; the checksum of type and payload, and the
    // write, on the thread
    const std::uint32_t length = std::uint32_t(entry.size() - 4);
    std::memcpy(entry.data(), &length, 4);
    entry[4] = std::byte(type);
    {
        std::lock_guard lock(mutex_);
        if (!failure_.isEmpty()) return;
        urgent_ = urgent_ || large || entry.size() >= kLarge;
        queue_.push_back(std::move(entry));
    }
    wake_.notify_all();
}

void JournalWriter::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return stop_ || urgent_ || !queue_.empty(); };
        if (dirty_)
            wake_.wait_until(lock, dirtySince_ + std::chrono::seconds(1), ready);
        else
            wake_.wait(lock, ready);
        while (!queue_.empty()) {
            std::vector<std::byte> entry = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            const std::uint32_t sum = crc32(entry.data() + 4, entry.size() - 4);
            entry.resize(entry.size() + 4);
            std::memcpy(entry.data() + entry.size() - 4, &sum, 4);
            QString error;
            const bool written = platform::writeAll(fd_, entry.data(), entry.size(), error);
            lock.lock();
            writing_ = false;
            if (!written) {
                // The journal stops here: what follows would not read back.
                failure_ =
                    QStringLiteral("No se pudo escribir el registro de correcciones «%1»: %2.")
                        .arg(shownPath(path_), error);
                queue_.clear();
                if (const std::function<void()> told = onFailure_) {
                    lock.unlock();
                    told();
                    lock.lock();
                }
            }
            if (!dirty_) dirtySince_ = std::chrono::steady_clock::now();
            dirty_ = true;
        }
        written_.notify_all();
        if (dirty_ && (urgent_ || stop_ ||
                       std::chrono::steady_clock::now() >= dirtySince_ + std::chrono::seconds(1))) {
            dirty_ = urgent_ = false;
            lock.unlock();
            platform::syncData(fd_);
            lock.lock();
        }
        if (stop_ && queue_.empty()) return;
    }
}

void JournalWriter::drain(std::unique_lock<std::mutex>& lock) {
    written_.wait(lock, [this] { return (queue_.empty() && !writing_) || !writer_.joinable(); });
}

void JournalWriter::sync() {
    if (fd_ < 0) return;
    {
        std::unique_lock lock(mutex_);
        drain(lock);
    }
    platform::syncData(fd_);
}

void JournalWriter::onFailure(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onFailure_ = std::move(handler);
}

QString JournalWriter::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void JournalWriter::recorded(const HistoryStep& step, const RxMem& table) {
    append(JournalEntry::Type::Step, stepBytes(step, table).bytes, false);
}

void JournalWriter::undone() {
    append(JournalEntry::Type::Undo, Out().bytes, false);
}

void JournalWriter::redone() {
    append(JournalEntry::Type::Redo, Out().bytes, false);
}

void JournalWriter::remove() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear(); // the file goes: nothing left to write
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (fd_ >= 0) platform::closeFile(fd_);
    fd_ = -1;
    QFile::remove(path_);
}

JournalReading readJournal(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) notAJournal(path, readFailure(path));
    const QByteArray all = f.readAll();
    if (all.size() < qsizetype(sizeof kMagic) || std::memcmp(all.constData(), kMagic, 8) != 0)
        notAJournal(path, QStringLiteral("no es un registro de correcciones de este programa."));
    JournalReading r;
    const auto* p = reinterpret_cast<const std::byte*>(all.constData()) + 8;
    std::size_t left = std::size_t(all.size()) - 8;
    bool first = true;
    // The lines each step touched, and how many steps stand (the others were
    // undone), as the history has them: what the journal's changes come to.
    struct Touched {
        std::vector<std::uint32_t> lines;
        bool joined;
    };
    std::vector<Touched> steps;
    std::size_t standing = 0;
    while (left > 0) {
        std::uint32_t length = 0;
        if (left < 4) {
            r.torn = true;
            break;
        }
        std::memcpy(&length, p, 4);
        if (length == 0 || length > kMaxEntry || left < 4 + std::size_t(length) + 4) {
            r.torn = true;
            break;
        }
        std::uint32_t sum = 0;
        std::memcpy(&sum, p + 4 + length, 4);
        if (crc32(p + 4, length) != sum) {
            r.torn = true;
            break;
        }
        const auto type = std::to_integer<std::uint8_t>(p[4]);
        In in{p + 5, length - 1};
        if (first) {
            if (type != kHeaderEntry) notAJournal(path, QStringLiteral("le falta su encabezado."));
            JournalHeader& h = r.header;
            h.file.path = in.getText();
            h.file.size = in.get<qint64>();
            h.file.modified = in.get<qint64>();
            h.file.hash = in.get<quint64>();
            h.form = FileForm(in.get<std::uint8_t>());
            h.sheet = in.get<std::uint8_t>() != 0;
            h.processId = in.get<qint64>();
            h.started = QDateTime::fromMSecsSinceEpoch(in.get<qint64>());
            if (in.left > 0) h.lineSlots = in.getAll<std::uint32_t>();
            if (in.left > 0) h.utf8 = in.get<std::uint8_t>() != 0;
            if (!in.ok) notAJournal(path, QStringLiteral("su encabezado está dañado."));
            first = false;
        } else {
            JournalEntry e;
            e.type = JournalEntry::Type(type);
            if (e.type == JournalEntry::Type::Step) {
                HistoryStep& s = e.step;
                s.kind = HistoryStep::Kind(in.get<std::uint8_t>());
                s.joined = in.get<std::uint8_t>() != 0;
                s.field = in.get<std::int32_t>();
                s.fields = in.getAll<std::int16_t>();
                s.lineSlots = in.getAll<std::uint32_t>();
                s.rows = in.getAll<std::int32_t>();
                s.before = in.getAll<std::byte>();
                s.after = in.getAll<std::byte>();
                e.lines = in.getAll<std::byte>();
            } else if (e.type != JournalEntry::Type::Undo && e.type != JournalEntry::Type::Redo) {
                in.ok = false;
            }
            if (!in.ok) {
                r.torn = true;
                break;
            }
            switch (e.type) {
            case JournalEntry::Type::Step:
                steps.resize(standing);
                steps.push_back({e.step.lineSlots, e.step.joined});
                ++standing;
                break;
            case JournalEntry::Type::Undo:
                while (standing > 0 && steps[--standing].joined) {
                }
                break;
            case JournalEntry::Type::Redo:
                if (standing < steps.size()) ++standing;
                while (standing < steps.size() && steps[standing].joined)
                    ++standing;
                break;
            }
            r.entries.push_back(std::move(e));
        }
        p += 4 + length + 4;
        left -= 4 + std::size_t(length) + 4;
    }
    if (first)
        notAJournal(path, r.torn ? QStringLiteral("se cortó o se dañó antes del final de su "
                                                  "encabezado.")
                                 : QStringLiteral("está vacío."));
    std::set<std::uint32_t> touched;
    for (std::size_t i = 0; i < standing; ++i)
        touched.insert(steps[i].lines.begin(), steps[i].lines.end());
    r.linesTouched = int(touched.size());
    return r;
}

QString journalFileOf(const QString& path) {
    QFile f(path);
    if (isSpecialFile(path) || !f.open(QIODevice::ReadOnly)) return {};
    // The magic, the header entry's head, and its first field: the name.
    const QByteArray head = f.read(qint64(sizeof kMagic + kEntryHead) + 4 + 64 * 1024);
    if (head.size() < qsizetype(sizeof kMagic + kEntryHead) ||
        std::memcmp(head.constData(), kMagic, sizeof kMagic) != 0 ||
        std::to_integer<std::uint8_t>(std::byte(head[qsizetype(sizeof kMagic) + 4])) !=
            kHeaderEntry)
        return {};
    In in{reinterpret_cast<const std::byte*>(head.constData()) + sizeof kMagic + kEntryHead,
          std::size_t(head.size()) - sizeof kMagic - kEntryHead};
    const std::vector<char> name = in.getAll<char>();
    if (!in.ok || name.empty()) return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(name.data(), qsizetype(name.size())));
    return utf8.hasError() ? QString() : text;
}

HistoryStep inverseStep(const HistoryStep& step) {
    HistoryStep back = step;
    switch (step.kind) {
    case HistoryStep::Kind::Line:
    case HistoryStep::Kind::Cells:
        std::swap(back.before, back.after);
        break;
    case HistoryStep::Kind::Insert:
        back.kind = HistoryStep::Kind::Delete;
        break;
    case HistoryStep::Kind::Delete:
        back.kind = HistoryStep::Kind::Insert;
        break;
    case HistoryStep::Kind::Field:
        // Each line its old value back: cells of the one field.
        back.kind = HistoryStep::Kind::Cells;
        back.fields.assign(step.lineSlots.size(), std::int16_t(step.field));
        back.before.clear();
        for (std::size_t i = 0; i < step.lineSlots.size(); ++i)
            back.before.insert(back.before.end(), step.after.begin(), step.after.end());
        back.after = step.before;
        break;
    }
    return back;
}

void replayJournal(const JournalReading& journal, RxMem& table) {
    const auto refuse = [] {
        throw TableError(QStringLiteral("El registro de correcciones no corresponde a las "
                                        "líneas del archivo."));
    };
    // The journal names lines by the places its table kept them in: the
    // file's lines in order, or as its header says; lines added then get
    // new places here, which may differ from the first time.
    std::unordered_map<std::uint32_t, std::uint32_t> places;
    const std::vector<std::uint32_t>& filed = journal.header.lineSlots;
    if (!filed.empty()) {
        if (filed.size() != std::size_t(table.recordCount())) refuse();
        for (std::size_t row = 0; row < filed.size(); ++row)
            if (!places.emplace(filed[row], table.lineSlots()[row]).second) refuse();
    }
    const auto place = [&](std::uint32_t slot) {
        if (const auto it = places.find(slot); it != places.end()) return it->second;
        if (!filed.empty() || !table.hasSlot(slot)) refuse();
        return slot;
    };
    for (const JournalEntry& e : journal.entries) {
        switch (e.type) {
        case JournalEntry::Type::Undo:
            if (!table.undo().done) refuse();
            break;
        case JournalEntry::Type::Redo:
            if (!table.redo().done) refuse();
            break;
        case JournalEntry::Type::Step: {
            HistoryStep step = e.step;
            if (step.kind == HistoryStep::Kind::Insert) {
                const std::vector<std::uint32_t> was = step.lineSlots;
                const std::vector<std::uint32_t> now =
                    table.applyRecorded(std::move(step), e.lines);
                if (was.size() != now.size()) refuse();
                for (std::size_t i = 0; i < was.size(); ++i)
                    places[was[i]] = now[i];
                break;
            }
            for (std::uint32_t& slot : step.lineSlots)
                slot = place(slot);
            table.applyRecorded(std::move(step), {});
            break;
        }
        }
    }
}

} // namespace solvanta
