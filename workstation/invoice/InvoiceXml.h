#pragma once
// The e-invoice XML document (root `issuance`) of one invoice, built from one plain value:
// the invoice's header, parties, documents and lines (TDM::ReadInvoiceForXml reads it).
// No database; any thread.

#include <QByteArray>
#include <QDate>
#include <QString>
#include "AppError.h"
#include "InvoiceForXml.h"

// Default namespace that the root declares: the e-invoice schema's namespace.
inline constexpr char16_t InvoiceXmlNamespace[] = u"http://www.w3schools.com";

// An invoice whose document cannot be written: a required value is missing, the type has
// no document form, or a text holds a character that XML cannot carry. The message is
// Russian and meant for the user as it stands.
class InvoiceXmlError : public AppError {
public:
    using AppError::AppError;
};

// Builds the complete document of the invoice and returns its bytes: UTF-8 without a
// byte-order mark, declaration `<?xml version="1.0"?>`, four blanks of indentation per level,
// line feeds, a text-only element on one line, an element without value as `<name/>`, a
// final line feed.
// `dopUnn`: recipients' branch codes may be written. `issued`: the date written as
// `dateIssuance`; an invalid date means today on the local clock.
// Throws InvoiceXmlError (type 3 or unknown type, a missing date, a character not allowed
// in XML).
QByteArray BuildInvoiceXML(const InvoiceForXml& invoice, bool dopUnn, const QDate& issued = QDate());

// The text with leading and trailing blanks and control characters (U+0000..U+0020) removed.
QString TrimBlanksAndControls(const QString& text);
