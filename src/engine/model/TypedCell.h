#pragma once

#include <QString>

#include <vector>

namespace solvanta {

// What the field rule changed in a value besides its way of writing it:
// letters put in capitals, a code given the zeros of its list's width. A
// load from a sheet tells the user of such changes.
struct RuleChanges {
    bool capitals = false;
    bool zeros = false;
};

// A value as the user gives it (typed into a cell of the listing, pasted,
// replaced, assigned, chosen in the record editor, read from a sheet's
// cell), turned into the form the table stores it in. This is the one field
// rule every way a value enters the table goes through:
// - numbers as people write them (thousands grouped, "." or "," for the
//   decimals where that is clear), stored as the number;
// - a RUT with its dots and check character, which goes into the check
//   field too;
// - text in capitals, as the keys of the listing and of the record editor
//   type it ("ñ" gives "Ñ");
// - a code of a numbered list with the zeros of the list's width ("2" is
//   the payment type "02"), so that both file forms write it whole;
// - a text longer than its field refused, blanks at its end aside.
// An empty cell is an empty text, or a number cell without a value.
// Reading a declaration file is no such way: a file's bytes load as they
// stand.
struct TypedCell {
    int field;
    QString text;          // as RxMem::setText and RxMem::setCells take it
    RuleChanges changed{}; // what the rule changed in the value given
};
// Throws ConversionError ("[27] Impo. afp: «1,2,3» no es un número") when
// the field cannot take the value.
std::vector<TypedCell> readTypedCell(int field, const QString& typed);

} // namespace solvanta
