#include "PlainCells.h"

#include "CodeLists.h"
#include "engine/util/CodePage.h"
#include "engine/util/NumberText.h"

#include <algorithm>

namespace solvanta {

PlainCells::PlainCells(bool utf8) : utf8_(utf8), separator_(numtext::decimalSeparator()) {
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldDef& d = kFields[std::size_t(f)];
        const int codeWidth = codeWidthOfField(f);
        Way way = Way::Text;
        if (d.value == Value::Rut)
            way = d.kind == Kind::Text ? Way::RutText : Way::RutNumber;
        else if (d.kind == Kind::Number)
            way = takesDecimals(d) ? Way::Decimal : Way::Number;
        else if (d.kind == Kind::Integer)
            way = Way::Integer;
        else if (codeWidth > 0)
            way = Way::Code;
        plans_[std::size_t(f)] = {recordLayout().fieldSlots[std::size_t(f)],
                                  static_cast<unsigned char>(d.size), way,
                                  static_cast<unsigned char>(codeWidth)};
    }
    // The capitals the field rule gives (cp1252::upper), byte by byte.
    for (int b = 0; b < 256; ++b)
        upper_[std::size_t(b)] = cp1252::fromUnicode(
            cp1252::upper(cp1252::toUnicode(static_cast<unsigned char>(b))).unicode());
}

// A code of digits alone, with the zeros in front its list's width asks for;
// anything else takes the typing way.
bool PlainCells::putCode(std::byte* record, const Plan& p, std::string_view bytes,
                         RuleChanges& changed) const {
    if (!bytes.empty() && (bytes.size() > p.size || !cellbytes::digits(bytes.data(), bytes.size())))
        return false;
    if (bytes.size() >= p.codeWidth || bytes.empty()) {
        slot::putText(record, p.slot, p.size, bytes);
        return true;
    }
    char code[256];
    const std::size_t zeros = p.codeWidth - bytes.size();
    std::fill_n(code, zeros, '0');
    std::copy(bytes.begin(), bytes.end(), code + zeros);
    slot::putText(record, p.slot, p.size, std::string_view(code, p.codeWidth));
    changed.zeros = true;
    return true;
}

// Printable characters the table's code page holds as they are: ASCII, and
// the Latin-1 letters (ñ, á, Ñ...), which Windows-1252 has at the same codes
// as Unicode. In UTF-8 those letters take two bytes each.
bool PlainCells::putLetters(std::byte* record, const Plan& p, std::string_view bytes,
                            RuleChanges& changed) const {
    char out[256];
    std::size_t n = 0;
    bool small = false;
    const auto keep = [&](unsigned char c) {
        const char capital = upper_[c];
        small = small || capital != char(c);
        out[n++] = capital;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (n == p.size) return false;
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c <= 0x7E) || (!utf8_ && c >= 0xA0)) {
            keep(c);
        } else if (utf8_ && (c == 0xC2 || c == 0xC3) && i + 1 < bytes.size()) {
            const auto d = static_cast<unsigned char>(bytes[++i]);
            const unsigned code = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
            if ((d & 0xC0) != 0x80 || code < 0xA0) return false;
            keep(static_cast<unsigned char>(code));
        } else {
            return false;
        }
    }
    slot::putText(record, p.slot, p.size, std::string_view(out, n));
    changed.capitals = changed.capitals || small;
    return true;
}

} // namespace solvanta
