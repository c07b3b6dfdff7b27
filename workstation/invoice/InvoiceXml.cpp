/*
 * Turns one InvoiceForXml value into the bytes of an e-invoice document. BuildInvoiceXML picks the
 * type word, builds an in-memory Element tree section by section, and documentBytes serialises it.
 * Each section helper appends to the root in call order, so the order of calls in BuildInvoiceXML
 * is the element order in the file. Values pass through small formatters: a missing amount becomes
 * an empty element or a default Money, and a missing date throws InvoiceXmlError. Escaping happens
 * only while serialising, so a refused character surfaces after the whole tree is built.
 */
#include "InvoiceXml.h"

#include "UtilUnit.h"
#include "XmlEscape.h"

#include <algorithm>
#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace {

// ---- the document tree and its serialisation ------------------------------------------

// Written by hand rather than through a DOM writer: the bytes are fixed to the last blank
// (indentation, `<x/>` for an element without value, no encoding in the declaration).
struct Element {
    // Written without escaping, so it must already be a valid XML name.
    QString name;
    // Written in insertion order; the values are escaped, the names are not.
    std::vector<std::pair<QString, QString>> attributes;
    QString text;                 // used only while there are no children
    std::list<Element> children;  // a list: references to added children stay valid

    // Returns the new child so callers can fill nested elements in place. An omitted value leaves
    // an empty text, which serialises as `<name/>` if the child never gets children.
    Element& add(const QString& childName, const QString& value = QString())
    {
        children.push_back(Element{childName, {}, value, {}});
        return children.back();
    }
};

// A character that XML 1.0 cannot carry at all refuses the document rather than making it
// malformed.
void appendEscaped(QString& out, const QString& value, XmlPlace place, const QString& where)
{
    // A refusal yields the offending code point, shown as uppercase hex padded to four digits
    // (code point 0x1B gives "001B"). `where` is the attribute or element name, so the operator
    // can tell which value failed.
    if (const std::optional<char32_t> refused = appendXmlEscaped(out, value, place))
        throw InvoiceXmlError(QStringLiteral("Недопустимый символ с кодом U+%1 в значении «%2»")
                                  .arg(QString::number(uint(*refused), 16).toUpper().rightJustified(4, u'0'), where));
}

// Recursive writer. `level` is the depth: children are indented 4*(level+1) blanks and the closing
// tag 4*level, so under the root at level 0 the children sit at 4 blanks and grandchildren at 8.
void serialise(QString& out, const Element& e, int level)
{
    out += u'<';
    out += e.name;
    for (const auto& [name, value] : e.attributes) {
        out += u' ';
        out += name;
        out += u"=\"";
        appendEscaped(out, value, XmlPlace::Attribute, name);
        out += u'"';
    }
    // A leaf: `text` is used only here, so text set on an element that also has children is
    // dropped.
    if (e.children.empty()) {
        // An empty text and a missing value give the same `<name/>`.
        if (e.text.isEmpty()) {
            out += u"/>";
        } else {
            out += u'>';
            appendEscaped(out, e.text, XmlPlace::Text, e.name);
            out += u"</";
            out += e.name;
            out += u'>';
        }
        return;
    }
    out += u'>';
    // Each child starts on a new line, which keeps a text-only element on one line with its tags.
    for (const Element& child : e.children) {
        out += u'\n';
        out += QString(4 * (level + 1), u' ');
        serialise(out, child, level + 1);
    }
    out += u'\n';
    out += QString(4 * level, u' ');
    out += u"</";
    out += e.name;
    out += u'>';
}

// Declaration without an encoding, then the root, then a final line feed. toUtf8 adds no
// byte-order mark.
QByteArray documentBytes(const Element& root)
{
    QString out = QStringLiteral("<?xml version=\"1.0\"?>\n");
    serialise(out, root, 0);
    out += u'\n';
    return out.toUtf8();
}

// ---- value forms --------------------------------------------------------------------

QString amountText(Money m)
{
    return m.toShortestString();
}

// A missing amount gives an element without content.
QString amount(const std::optional<Money>& m) { return m ? amountText(*m) : QString(); }
// A missing amount is written as a default-constructed Money, not as an empty element.
QString amountOr0(const std::optional<Money>& m) { return amountText(m.value_or(Money())); }
QString negated(const std::optional<Money>& m) { return amountText(-m.value_or(Money())); }
// For returns a missing amount becomes the negated default Money; otherwise it becomes an empty
// element. So the same gap is written differently depending on `isReturn`.
QString signedAmount(const std::optional<Money>& m, bool isReturn) { return isReturn ? negated(m) : amount(m); }

// A missing date is refused: the portal would take a day-zero date as a real one.
QString date(const std::optional<QDate>& d, const QString& missing)
{
    // `missing` names the date in the message, so the operator knows which field to fill.
    if (!d)
        throw InvoiceXmlError(QStringLiteral("Не заполнена %1").arg(missing));
    return d->toString(QStringLiteral("yyyy-MM-dd"));
}

QString refundText(const std::optional<bool>& refund)
{
    // Three states: absent gives an empty element; otherwise "true" or "false".
    if (!refund)
        return {};
    return *refund ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- parts ----------------------------------------------------------------------------

// Consignors / consignees: one element per place with the same four children.
void addPlaces(Element& parent, const QString& itemName, const std::vector<InvoiceForXml::Place>& places)
{
    // Places are written in vector order. An empty vector leaves the parent without children,
    // written as `<consignors/>` or `<consignees/>`.
    for (const InvoiceForXml::Place& p : places) {
        Element& item = parent.add(itemName);
        item.add(QStringLiteral("countryCode"), p.countryCode);
        item.add(QStringLiteral("unp"), p.unp);
        item.add(QStringLiteral("name"), p.name);
        item.add(QStringLiteral("address"), p.address);
    }
}

// Type 3 and any unknown type give the empty text, which BuildInvoiceXML refuses.
QString documentTypeWord(qint64 type)
{
    switch (type) {
    case 1: return QStringLiteral("ORIGINAL");
    case 2: return QStringLiteral("ADDITIONAL");
    case 4: return QStringLiteral("ADD_NO_REFERENCE");
    default: return {};
    }
}

// ---- sections of the document -------------------------------------------------------

void addGeneral(Element& root, const InvoiceForXml& inv, const QString& typeWord, const QDate& issued)
{
    Element& general = root.add(QStringLiteral("general"));
    general.add(QStringLiteral("number"), inv.fullNumber);
    // An invalid `issued` means today on the local clock, so the issuance date can differ from the
    // transaction date.
    const QDate today = issued.isValid() ? issued : QDate::currentDate();
    general.add(QStringLiteral("dateIssuance"), today.toString(QStringLiteral("yyyy-MM-dd")));
    general.add(QStringLiteral("dateTransaction"), date(inv.dateTransaction, QStringLiteral("дата операции")));
    general.add(QStringLiteral("documentType"), typeWord);
    // Only type 2 refers to the initial invoice and asks for it to be sent. Type 4 is written
    // without a reference.
    if (inv.documentType == 2) {
        general.add(QStringLiteral("invoice"), inv.initialInvoice);
        general.add(QStringLiteral("sendToRecipient"), QStringLiteral("true"));
    }
}

// The provider with the vendor's invoice, the tax payment document and the declaration
// where the invoice has them.
void addProvider(Element& root, const InvoiceForXml& inv)
{
    const InvoiceForXml::Party& p = inv.provider;
    Element& provider = root.add(QStringLiteral("provider"));
    provider.add(QStringLiteral("providerStatus"), QStringLiteral("SELLER"));
    provider.add(QStringLiteral("dependentPerson"), p.dependentPerson);
    provider.add(QStringLiteral("residentsOfOffshore"), p.residentsOfOffshore);
    provider.add(QStringLiteral("specialDealGoods"), inv.specialDealGoods);
    provider.add(QStringLiteral("bigCompany"), p.bigCompany);
    provider.add(QStringLiteral("countryCode"), p.countryCode);
    provider.add(QStringLiteral("unp"), p.unp);
    // Omitted when 0 or 8000; otherwise passed through ZeroPad to four places. The recipient uses
    // a different exclusion.
    if (p.branchCode != 0 && p.branchCode != 8000)
        provider.add(QStringLiteral("branchCode"), ZeroPad(4, p.branchCode));
    provider.add(QStringLiteral("name"), p.name);
    provider.add(QStringLiteral("address"), p.address);
    // Vendor, tax document and declaration are optional. Each one present must carry its dates, or
    // the whole document is refused.
    if (inv.vendor) {
        Element& vendor = provider.add(QStringLiteral("vendor"));
        vendor.add(QStringLiteral("number"), inv.vendor->fullNumber);
        vendor.add(QStringLiteral("date"), date(inv.vendor->date, QStringLiteral("дата ЭСЧФ продавца")));
    }
    if (inv.taxes) {
        Element& taxes = provider.add(QStringLiteral("taxes"));
        taxes.add(QStringLiteral("number"), inv.taxes->number);
        taxes.add(QStringLiteral("date"),
                  date(inv.taxes->date, QStringLiteral("дата документа об уплате косвенных налогов")));
    }
    if (inv.declaration) {
        provider.add(QStringLiteral("declaration"), inv.declaration->number);
        provider.add(QStringLiteral("dateRelease"),
                     date(inv.declaration->dateRelease, QStringLiteral("дата выпуска товаров")));
        provider.add(QStringLiteral("dateActualExport"),
                     date(inv.declaration->dateActualExport, QStringLiteral("дата фактического вывоза товаров")));
    }
}

// `dopUnn`: the recipient's branch code may be written.
void addRecipient(Element& root, const InvoiceForXml& inv, bool dopUnn)
{
    const InvoiceForXml::Party& r = inv.recipient;
    Element& recipient = root.add(QStringLiteral("recipient"));
    recipient.add(QStringLiteral("recipientStatus"), QStringLiteral("CUSTOMER"));
    recipient.add(QStringLiteral("dependentPerson"), r.dependentPerson);
    recipient.add(QStringLiteral("residentsOfOffshore"), r.residentsOfOffshore);
    // Always an empty element for the recipient; only the provider carries the invoice's value.
    recipient.add(QStringLiteral("specialDealGoods"));
    recipient.add(QStringLiteral("bigCompany"), r.bigCompany);
    // An unknown recipient gets only its status and the three flags, with no identity fields.
    if (!inv.recipientKnown)
        return;
    recipient.add(QStringLiteral("countryCode"), r.countryCode);
    recipient.add(QStringLiteral("unp"), r.unp);
    // Written only when the caller allows it and the code is neither 0 nor 1. The provider instead
    // excludes 0 and 8000.
    if (dopUnn && r.branchCode != 0 && r.branchCode != 1)
        recipient.add(QStringLiteral("branchCode"), ZeroPad(4, r.branchCode));
    recipient.add(QStringLiteral("name"), r.name);
    recipient.add(QStringLiteral("address"), r.address);
}

void addSenderReceiver(Element& root, const InvoiceForXml& inv)
{
    Element& senderReceiver = root.add(QStringLiteral("senderReceiver"));
    addPlaces(senderReceiver.add(QStringLiteral("consignors")), QStringLiteral("consignor"), inv.consignors);
    addPlaces(senderReceiver.add(QStringLiteral("consignees")), QStringLiteral("consignee"), inv.consignees);
}

// One source document of the contract; `type`: the invoice's type.
void addDocument(Element& documents, const InvoiceForXml::Document& d, qint64 type)
{
    Element& document = documents.add(QStringLiteral("document"));
    Element& docType = document.add(QStringLiteral("docType"));
    docType.add(QStringLiteral("code"), QString::number(d.code));
    // For code 601 a non-blank additional value wins, and it is written untrimmed. A value made
    // only of blanks or controls falls back to `typeValue`.
    docType.add(QStringLiteral("value"), d.code == 601 && !TrimBlanksAndControls(d.additionalValue).isEmpty()
                                             ? d.additionalValue
                                             : d.typeValue);
    // The message carries the document's number so the faulty document can be found.
    document.add(QStringLiteral("date"), date(d.date, QStringLiteral("дата документа № %1").arg(d.number)));
    // Blank code and series exist only for codes 602 and 603. An empty series is written as "АА".
    if (d.code == 602 || d.code == 603) {
        document.add(QStringLiteral("blankCode"), d.blankCode);
        document.add(QStringLiteral("seria"), d.seria.isEmpty() ? QStringLiteral("АА") : d.seria);
    }
    document.add(QStringLiteral("number"), d.number);
    // The refund mark appears only in additional invoices (types 2 and 4).
    if (type == 2 || type == 4)
        document.add(QStringLiteral("refund"), refundText(d.refund));
}

// The contract with its documents, and the invoice's description.
void addDeliveryCondition(Element& root, const InvoiceForXml& inv)
{
    Element& delivery = root.add(QStringLiteral("deliveryCondition"));
    Element& contract = delivery.add(QStringLiteral("contract"));
    contract.add(QStringLiteral("number"), inv.contractNumber);
    contract.add(QStringLiteral("date"), date(inv.contractDate, QStringLiteral("дата договора")));
    Element& documents = contract.add(QStringLiteral("documents"));
    for (const InvoiceForXml::Document& d : inv.documents)
        addDocument(documents, d, inv.documentType);
    // A blank description is left out. A non-blank one is written untrimmed.
    if (!TrimBlanksAndControls(inv.description).isEmpty())
        delivery.add(QStringLiteral("description"), inv.description);
}

// A return when any document of an additional invoice is marked as one, whatever the
// order in which the documents come: its amounts are written negated.
bool isReturnInvoice(const InvoiceForXml& inv)
{
    // An original invoice (type 1) is never a return, whatever its documents say.
    if (inv.documentType != 2 && inv.documentType != 4)
        return false;
    return std::any_of(inv.documents.begin(), inv.documents.end(),
                       [](const InvoiceForXml::Document& d) { return d.refund.value_or(false); });
}

void addRosterItem(Element& roster, const InvoiceForXml::Line& line, bool isReturn)
{
    Element& item = roster.add(QStringLiteral("rosterItem"));
    item.add(QStringLiteral("number"), QString::number(line.itemNumber));
    item.add(QStringLiteral("name"), line.name);
    // The code is left out only when the rate type is exactly "CALCULATED". An absent rate type
    // keeps it.
    if (!line.rateType || *line.rateType != u"CALCULATED")
        item.add(QStringLiteral("code"), line.code);
    // Count, price and rate are never negated and default when missing. Cost, excise, VAT and cost
    // with VAT change sign for a return.
    item.add(QStringLiteral("count"), amountOr0(line.count));
    item.add(QStringLiteral("price"), amountOr0(line.price));
    item.add(QStringLiteral("cost"), signedAmount(line.cost, isReturn));
    item.add(QStringLiteral("summaExcise"), signedAmount(line.summaExcise, isReturn));
    Element& vat = item.add(QStringLiteral("vat"));
    vat.add(QStringLiteral("rate"), amountOr0(line.rate));
    vat.add(QStringLiteral("rateType"), line.rateType.value_or(QString()));
    vat.add(QStringLiteral("summaVat"), signedAmount(line.summaVat, isReturn));
    item.add(QStringLiteral("costVat"), signedAmount(line.costVat, isReturn));
    // Only the line's first mark is written.
    if (!line.descriptions.empty())
        item.add(QStringLiteral("descriptions")).add(QStringLiteral("description"), line.descriptions.front());
}

// The totals as the roster's attributes, then one item per line.
void addRoster(Element& root, const InvoiceForXml& inv)
{
    // Decided once, so the totals and every line carry the same sign.
    const bool negate = isReturnInvoice(inv);
    Element& roster = root.add(QStringLiteral("roster"));
    // The attributes keep this order in the file: totalCostVat, totalExcise, totalVat, totalCost.
    roster.attributes.emplace_back(QStringLiteral("totalCostVat"), signedAmount(inv.totalCostVat, negate));
    roster.attributes.emplace_back(QStringLiteral("totalExcise"), signedAmount(inv.totalExcise, negate));
    roster.attributes.emplace_back(QStringLiteral("totalVat"), signedAmount(inv.totalVat, negate));
    roster.attributes.emplace_back(QStringLiteral("totalCost"), signedAmount(inv.totalCost, negate));
    for (const InvoiceForXml::Line& line : inv.lines)
        addRosterItem(roster, line, negate);
}

} // namespace

// Compares each UTF-16 unit with 0x20, so non-ASCII spaces are kept. For example "\t AB\n" gives
// "AB", and a text made only of such characters gives the empty string because `begin` reaches
// `end`.
QString TrimBlanksAndControls(const QString& value)
{
    qsizetype begin = 0, end = value.size();
    while (begin < end && value[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && value[end - 1].unicode() <= 0x20)
        --end;
    return value.mid(begin, end - begin);
}

QByteArray BuildInvoiceXML(const InvoiceForXml& inv, bool dopUnn, const QDate& issued)
{
    const qint64 type = inv.documentType;
    // Only a type within 0..255 is passed to InvoiceTypeName as itself; any other value is named
    // as type 0.
    const QString typeWord = documentTypeWord(type);
    // A corrected invoice (type 3) or an unknown type has no document form of its own; a
    // file with the root alone would only be rejected by the portal.
    if (typeWord.isEmpty())
        throw InvoiceXmlError(QStringLiteral("ЭСЧФ типа %1 («%2») не выгружается")
                                  .arg(type)
                                  .arg(InvoiceTypeName(type >= 0 && type <= 255 ? quint8(type) : 0)));

    Element root{QStringLiteral("issuance"), {}, {}, {}};
    // The namespace is written first, then the sender's UNP.
    root.attributes.emplace_back(QStringLiteral("xmlns"), QString::fromUtf16(InvoiceXmlNamespace));
    root.attributes.emplace_back(QStringLiteral("sender"), inv.senderUnp);
    addGeneral(root, inv, typeWord, issued);
    // Type 2 has no party sections: its document is general, delivery condition and roster only.
    if (type == 1 || type == 4) {
        addProvider(root, inv);
        addRecipient(root, inv, dopUnn);
        addSenderReceiver(root, inv);
    }
    addDeliveryCondition(root, inv);
    addRoster(root, inv);
    return documentBytes(root);
}
