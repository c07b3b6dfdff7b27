#include "InvoiceXml.h"

#include "UtilUnit.h"
#include "uDM.h"

#include <list>
#include <utility>
#include <vector>

namespace {

// ---- the document tree and its serialisation ------------------------------------------

// Written by hand rather than through a DOM writer: the bytes are fixed to the last blank
// (indentation, `<x/>` for an element without value, no encoding in the declaration).
struct Element {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    QString text;                 // used only while there are no children
    std::list<Element> children;  // a list: references to added children stay valid

    Element& add(const QString& childName, const QString& value = QString())
    {
        children.push_back(Element{childName, {}, value, {}});
        return children.back();
    }
};

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes markup characters; CR (and in attributes also TAB and LF) as character references
// so that a reader gets them back unchanged. A character that XML 1.0 cannot carry at all
// refuses the document rather than making it malformed.
void appendEscaped(QString& out, const QString& value, bool attribute, const QString& where)
{
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = value[i];
        const char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < n && value[i + 1].isLowSurrogate()) {
            out += ch;
            out += value[++i];
            continue;
        }
        if (ch.isSurrogate() || !allowedInXml(c))
            throw InvoiceXmlError(QStringLiteral("Недопустимый символ с кодом U+%1 в значении «%2»")
                                      .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'),
                                           where));
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += attribute ? u"&quot;" : u"\""; break;
        case u'\r': out += u"&#13;"; break;
        case u'\n': out += attribute ? u"&#10;" : u"\n"; break;
        case u'\t': out += attribute ? u"&#9;" : u"\t"; break;
        default: out += ch;
        }
    }
}

void serialise(QString& out, const Element& e, int level)
{
    out += u'<';
    out += e.name;
    for (const auto& [name, value] : e.attributes) {
        out += u' ';
        out += name;
        out += u"=\"";
        appendEscaped(out, value, true, name);
        out += u'"';
    }
    if (e.children.empty()) {
        if (e.text.isEmpty()) {
            out += u"/>";
        } else {
            out += u'>';
            appendEscaped(out, e.text, false, e.name);
            out += u"</";
            out += e.name;
            out += u'>';
        }
        return;
    }
    out += u'>';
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

// A NULL text gives an element without content.
QString text(const db::Field& f) { return f.isNull() ? QString() : f.asString(); }

QString amount(const db::Field& f) { return f.isNull() ? QString() : amountText(f.asMoney()); }
QString amountOr0(const db::Field& f) { return amountText(f.asMoney()); }   // NULL reads as 0
QString negated(const db::Field& f) { return amountText(-f.asMoney()); }    // NULL reads as 0
QString signedAmount(const db::Field& f, bool isReturn) { return isReturn ? negated(f) : amount(f); }

// A NULL date is refused: the portal would take a day-zero date as a real one.
QString date(const db::Field& f, const QString& missing)
{
    if (f.isNull())
        throw InvoiceXmlError(QStringLiteral("Не заполнена %1").arg(missing));
    return f.asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString refundText(const db::Field& f)
{
    if (f.isNull())
        return {};
    return f.asBool() ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- detail queries -----------------------------------------------------------------

// consignorsSelQ / consigneesSelQ: one element per row with the same four children.
void addParties(Element& parent, const QString& itemName, TDM& dm, InvoiceDetail which, const InvoiceKey& key)
{
    db::Dataset& rows = dm.OpenInvoiceDetail(which, key);
    for (rows.first(); !rows.eof(); rows.next()) {
        Element& item = parent.add(itemName);
        item.add(QStringLiteral("countryCode"), text(rows.field(QStringLiteral("KodCountry"))));
        item.add(QStringLiteral("unp"), text(rows.field(QStringLiteral("UNN"))));
        item.add(QStringLiteral("name"), text(rows.field(QStringLiteral("namePredpr"))));
        item.add(QStringLiteral("address"), text(rows.field(QStringLiteral("address"))));
    }
    dm.CloseInvoiceDetail(which);
}

QString documentTypeWord(qint64 type)
{
    switch (type) {
    case 1: return QStringLiteral("ORIGINAL");
    case 2: return QStringLiteral("ADDITIONAL");
    case 4: return QStringLiteral("ADD_NO_REFERENCE");
    default: return {};
    }
}

} // namespace

QString TrimBlanksAndControls(const QString& value)
{
    qsizetype begin = 0, end = value.size();
    while (begin < end && value[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && value[end - 1].unicode() <= 0x20)
        --end;
    return value.mid(begin, end - begin);
}

QByteArray BuildInvoiceXML(db::Dataset& list, TDM& dm, bool dopUnn, const QDate& issued)
{
    auto col = [&list](const char* name) { return list.field(QLatin1String(name)); };

    const qint64 type = col("documentType").asInt();
    const QString typeWord = documentTypeWord(type);
    // A corrected invoice (type 3) or an unknown type has no document form of its own; a
    // file with the root alone would only be rejected by the portal.
    if (typeWord.isEmpty())
        throw InvoiceXmlError(QStringLiteral("ЭСЧФ типа %1 («%2») не выгружается")
                                  .arg(type)
                                  .arg(InvoiceTypeName(type >= 0 && type <= 255 ? quint8(type) : 0)));
    const bool full = type == 1 || type == 4;

    const InvoiceKey key = InvoiceListKey(list);

    Element root{QStringLiteral("issuance"), {}, {}, {}};
    root.attributes.emplace_back(QStringLiteral("xmlns"), QString::fromUtf16(InvoiceXmlNamespace));
    root.attributes.emplace_back(QStringLiteral("sender"), text(col("senderUNP")));

    // general
    {
        Element& general = root.add(QStringLiteral("general"));
        general.add(QStringLiteral("number"),
                    TDM::FullInvoiceNumber(text(col("senderUNP")), key.compilingYear, key.number));
        const QDate today = issued.isValid() ? issued : QDate::currentDate();
        general.add(QStringLiteral("dateIssuance"), today.toString(QStringLiteral("yyyy-MM-dd")));
        general.add(QStringLiteral("dateTransaction"), date(col("dateTransaction"), QStringLiteral("дата операции")));
        general.add(QStringLiteral("documentType"), typeWord);
        if (type == 2) {
            general.add(QStringLiteral("invoice"), text(col("invoice")));
            general.add(QStringLiteral("sendToRecipient"), QStringLiteral("true"));
        }
    }

    if (full) {
        Element& provider = root.add(QStringLiteral("provider"));
        provider.add(QStringLiteral("providerStatus"), QStringLiteral("SELLER"));
        provider.add(QStringLiteral("dependentPerson"), text(col("pDependentPerson")));
        provider.add(QStringLiteral("residentsOfOffshore"), text(col("pResidentsOfOffshore")));
        provider.add(QStringLiteral("specialDealGoods"), text(col("specialDealGoods")));
        provider.add(QStringLiteral("bigCompany"), text(col("pBigCompany")));
        provider.add(QStringLiteral("countryCode"), text(col("pCountryCode")));
        provider.add(QStringLiteral("unp"), text(col("pUNP")));
        const qint64 pBranch = col("pBranchCode").asInt();
        if (pBranch != 0 && pBranch != 8000)
            provider.add(QStringLiteral("branchCode"), ZeroPad(4, pBranch));
        provider.add(QStringLiteral("name"), text(col("pName")));
        provider.add(QStringLiteral("address"), text(col("pAddress")));
        if (!col("VendorId").isNull()) {
            Element& vendor = provider.add(QStringLiteral("vendor"));
            vendor.add(QStringLiteral("number"), text(col("fullvendor")));
            vendor.add(QStringLiteral("date"), date(col("vendorDate"), QStringLiteral("дата ЭСЧФ продавца")));
        }
        if (!col("pTaxesNumber").isNull()) {
            Element& taxes = provider.add(QStringLiteral("taxes"));
            taxes.add(QStringLiteral("number"), text(col("pTaxesNumber")));
            taxes.add(QStringLiteral("date"),
                      date(col("pTaxesDate"), QStringLiteral("дата документа об уплате косвенных налогов")));
        }
        if (!col("pDeclaration").isNull()) {
            provider.add(QStringLiteral("declaration"), text(col("pDeclaration")));
            provider.add(QStringLiteral("dateRelease"),
                         date(col("dateRelease"), QStringLiteral("дата выпуска товаров")));
            provider.add(QStringLiteral("dateActualExport"),
                         date(col("dateActualExport"), QStringLiteral("дата фактического вывоза товаров")));
        }

        Element& recipient = root.add(QStringLiteral("recipient"));
        recipient.add(QStringLiteral("recipientStatus"), QStringLiteral("CUSTOMER"));
        recipient.add(QStringLiteral("dependentPerson"), text(col("rDependentPerson")));
        recipient.add(QStringLiteral("residentsOfOffshore"), text(col("rResidentsOfOffshore")));
        recipient.add(QStringLiteral("specialDealGoods"));
        recipient.add(QStringLiteral("bigCompany"), text(col("rBigCompany")));
        if (!col("idRecipient").isNull()) {
            recipient.add(QStringLiteral("countryCode"), text(col("rCountryCode")));
            recipient.add(QStringLiteral("unp"), text(col("rUNP")));
            const qint64 rBranch = col("rBranchCode").asInt();
            if (dopUnn && rBranch != 0 && rBranch != 1)
                recipient.add(QStringLiteral("branchCode"), ZeroPad(4, rBranch));
            recipient.add(QStringLiteral("name"), text(col("rName")));
            recipient.add(QStringLiteral("address"), text(col("rAddress")));
        }

        Element& senderReceiver = root.add(QStringLiteral("senderReceiver"));
        addParties(senderReceiver.add(QStringLiteral("consignors")), QStringLiteral("consignor"),
                   dm, InvoiceDetail::Consignors, key);
        addParties(senderReceiver.add(QStringLiteral("consignees")), QStringLiteral("consignee"),
                   dm, InvoiceDetail::Consignees, key);
    }

    // deliveryCondition; the documents also decide whether the invoice is a return.
    bool anyRefund = false;
    {
        Element& delivery = root.add(QStringLiteral("deliveryCondition"));
        Element& contract = delivery.add(QStringLiteral("contract"));
        contract.add(QStringLiteral("number"), text(col("contractNumber")));
        contract.add(QStringLiteral("date"), date(col("contractDate"), QStringLiteral("дата договора")));
        Element& documents = contract.add(QStringLiteral("documents"));
        db::Dataset& docs = dm.OpenInvoiceDetail(InvoiceDetail::Documents, key);
        for (docs.first(); !docs.eof(); docs.next()) {
            const db::Field refund = docs.field(QStringLiteral("refund"));
            anyRefund = anyRefund || refund.asBool();
            const QString code = text(docs.field(QStringLiteral("code")));
            const QString docNumber = text(docs.field(QStringLiteral("docNumber")));
            Element& document = documents.add(QStringLiteral("document"));
            Element& docType = document.add(QStringLiteral("docType"));
            docType.add(QStringLiteral("code"), code);
            const QString additional = text(docs.field(QStringLiteral("additionalValue")));
            docType.add(QStringLiteral("value"),
                        docs.field(QStringLiteral("code")).asInt() == 601
                                && !TrimBlanksAndControls(additional).isEmpty()
                            ? additional
                            : text(docs.field(QStringLiteral("value"))));
            document.add(QStringLiteral("date"),
                         date(docs.field(QStringLiteral("docDate")),
                              QStringLiteral("дата документа № %1").arg(docNumber)));
            if (code == u"602" || code == u"603") {
                document.add(QStringLiteral("blankCode"), text(docs.field(QStringLiteral("blankCode"))));
                const QString seria = text(docs.field(QStringLiteral("seria")));
                document.add(QStringLiteral("seria"), seria.isEmpty() ? QStringLiteral("АА") : seria);
            }
            document.add(QStringLiteral("number"), docNumber);
            if (type == 2 || type == 4)
                document.add(QStringLiteral("refund"), refundText(refund));
        }
        dm.CloseInvoiceDetail(InvoiceDetail::Documents);
        const QString description = text(col("description"));
        if (!TrimBlanksAndControls(description).isEmpty())
            delivery.add(QStringLiteral("description"), description);
    }

    // A return when any document of an additional invoice is marked as one, whatever the
    // order in which the documents come.
    const bool isReturn = (type == 2 || type == 4) && anyRefund;

    Element& roster = root.add(QStringLiteral("roster"));
    for (const char* total : {"totalCostVat", "totalExcise", "totalVat", "totalCost"})
        roster.attributes.emplace_back(QLatin1String(total), signedAmount(col(total), isReturn));
    db::Dataset& lines = dm.OpenInvoiceDetail(InvoiceDetail::Lines, key);
    for (lines.first(); !lines.eof(); lines.next()) {
        auto line = [&lines](const char* name) { return lines.field(QLatin1String(name)); };
        Element& item = roster.add(QStringLiteral("rosterItem"));
        item.add(QStringLiteral("number"), QString::number(line("itemNumber").asInt()));
        item.add(QStringLiteral("name"), text(line("name")));
        const db::Field rateType = line("value");
        if (rateType.isNull() || rateType.asString() != u"CALCULATED")
            item.add(QStringLiteral("code"), text(line("code")));
        item.add(QStringLiteral("count"), amountOr0(line("count")));
        item.add(QStringLiteral("price"), amountOr0(line("price")));
        item.add(QStringLiteral("cost"), signedAmount(line("cost"), isReturn));
        item.add(QStringLiteral("summaExcise"), signedAmount(line("summaExcise"), isReturn));
        Element& vat = item.add(QStringLiteral("vat"));
        vat.add(QStringLiteral("rate"), amountOr0(line("rate")));
        vat.add(QStringLiteral("rateType"), text(rateType));
        vat.add(QStringLiteral("summaVat"), signedAmount(line("summaVat"), isReturn));
        item.add(QStringLiteral("costVat"), signedAmount(line("costVat"), isReturn));

        db::Dataset& marks = dm.OpenLineDescriptions(qint32(line("idStr").asInt()));
        if (!marks.isEmpty()) {
            marks.first();
            item.add(QStringLiteral("descriptions"))
                .add(QStringLiteral("description"), text(marks.field(QStringLiteral("descriptionValue"))));
        }
        dm.CloseLineDescriptions();
    }
    dm.CloseInvoiceDetail(InvoiceDetail::Lines);

    return documentBytes(root);
}
