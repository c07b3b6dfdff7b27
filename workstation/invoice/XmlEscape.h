#pragma once
// The one escaper of the values that the program writes into its own XML files (the
// e-invoice document and the status request file), both written by hand.

#include <QString>
#include <QStringView>
#include <optional>

// Where a value stands: between tags or inside an attribute's quotes.
enum class XmlPlace { Text, Attribute };

// Appends `value` to `out` with `&`, `<` and `>` as entity references, `"` as `&quot;` in
// an attribute, CR always as `&#13;`, and TAB and LF in an attribute as `&#9;` and `&#10;`:
// a reader gets each value back unchanged (it would fold raw ones into blanks or LF).
// Returns the first character that XML 1.0 cannot carry at all (a control character other
// than TAB, LF and CR, a lone surrogate, U+FFFE, U+FFFF); `out` is then left incomplete and
// the caller refuses the document.
[[nodiscard]] std::optional<char32_t> appendXmlEscaped(QString& out, QStringView value, XmlPlace place);
