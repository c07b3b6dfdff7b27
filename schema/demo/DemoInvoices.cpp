/*
 * Writes a fixed table of demo invoices for provider idPlat into the database in one transaction
 * and returns how many were written. Each row is dated relative to today and numbered in sequence
 * from 1000000001. Its roster lines are built first so the header can carry their totals. Then
 * come the header, lines, consignor, consignee and documents, a completion mark, and any optional
 * status, description, export data, vendor or reference to an earlier row.
 */
#include "DemoInvoices.h"

#include "UtilUnit.h"
#include "uDM.h"

#include <QDateTime>

namespace {

// One demo invoice: its recipient and subdivision, type, portal status, lines and extras.
struct DemoLine {
    const char* name;
    const char* code;      // nullptr: no commodity code
    qint64 count;          // whole units
    qint64 priceCents;
    // Zero here turns into rate type 3 further down.
    int ratePercent;
};

struct DemoInvoice {
    int day;               // day of the previous month; 0: today
    int recipient;         // tbPredpr id of a demo counterparty
    int subdivision;       // consignor, a demo subdivision
    quint8 type;
    int status;            // -1: no status yet
    std::initializer_list<DemoLine> lines;
    int documents = 1;     // non-act documents
    bool act = false;      // an acceptance act besides
    bool refund = false;
    const char* description = nullptr;
    bool exportData = false;
    bool vendor = false;
    int referencesInvoice = 0;   // 1-based index of the initial invoice in this table
};

const DemoLine kMilk{"Молоко 3,2% 1 л", "0401201000", 120, 185, 10};
const DemoLine kBread{"Батон нарезной 300 г", "1905909000", 80, 120, 10};
const DemoLine kWater{"Вода питьевая 1,5 л", "2201101100", 60, 95, 20};
const DemoLine kCake{"Торт «Наполеон» 1 кг", nullptr, 5, 2450, 10};     // rate 10 without a code
const DemoLine kService{"Доставка товара", nullptr, 1, 4500, 0};

// Positional fields run day, recipient, subdivision, type, status, lines, then the defaulted
// fields in declaration order.
const DemoInvoice kInvoices[] = {
    {3, 101, 11, 1, 3, {kMilk, kBread}},
    {4, 102, 12, 1, 5, {kWater, kBread}},
    {5, 103, 13, 1, 1, {kMilk}, 1, false, false, nullptr, false, true},
    {6, 108, 15, 1, 8, {kCake, kWater}},
    {7, 110, 11, 1, 9, {kWater}},
    {8, 101, 12, 1, 12, {kBread}},
    {10, 105, 15, 1, 3, {kMilk, kWater}, 1, false, false, nullptr, true},
    {11, 106, 13, 1, -1, {kWater}},
    {12, 102, 11, 1, 3, {kMilk, kBread, kWater}, 2, true},
    {14, 101, 11, 2, 1, {kMilk}, 1, false, true, nullptr, false, false, 1},
    {15, 103, 14, 4, 0, {kService}, 1, false, false, "Возврат части товара по акту от 14-го числа"},
    {0, 110, 12, 1, -1, {kBread, kWater}},
    {0, 102, 13, 1, 1, {kMilk}},
};

// Scales cents by 100 for fromScaled, so 185 cents becomes scaled 18500.
Money moneyOf(qint64 cents) { return Money::fromScaled(cents * 100); }

} // namespace

int WriteDemoInvoices(TDM& dm, qint16 idPlat, const QDate& today)
{
    // First day of the previous month; for a today of 15 March this is 1 February.
    const QDate monthStart = QDate(today.year(), today.month(), 1).addMonths(-1);
    const qint16 year = qint16(today.year());
    std::vector<InvoiceKey> written;
    qint64 number = 1000000001;
    int docNumber = 9001;
    // Every insert below runs inside this transaction, and it is committed only after the loop
    // finishes.
    db::Connection::Transaction tx(dm.MDBConnect);
    for (const DemoInvoice& d : kInvoices) {
        // Days are clamped to the length of that month, so day 14 gives 14 February and day 31
        // would give 28 February.
        const QDate date = d.day == 0 ? today : monthStart.addDays(qMin(d.day, monthStart.daysInMonth()) - 1);
        const InvoiceKey key{idPlat, year, number++};

        InvoiceHeader h;
        h.key = key;
        h.documentType = d.type;
        h.dateTransaction = date;
        h.idProvider = idPlat;
        h.idRecipient = d.recipient;
        h.contractNumber = QStringLiteral("Д-%1").arg(d.recipient);
        h.contractDate = QDate(today.year() - 1, 12, 1);
        std::vector<RosterLine> lines;
        int item = 0;
        for (const DemoLine& l : d.lines) {
            RosterLine r;
            r.key = key;
            r.itemNumber = ++item;
            r.nameTov = QString::fromUtf8(l.name);
            if (l.code)
                r.code = QString::fromLatin1(l.code);
            r.countTov = Money::fromUnits(l.count);
            r.price = moneyOf(l.priceCents);
            // Cost is computed in cents before scaling, so milk is 120 × 185 = 22200 cents.
            r.cost = moneyOf(l.count * l.priceCents);
            r.summaExcise = Money(); // no excise goods: 0, as preparation stores it
            r.rate = Money::fromUnits(l.ratePercent);
            r.idRateType = l.ratePercent == 0 ? 3 : 1;
            // VAT is cost × rate / 100 on the scaled value, so 10% of milk's 2220000 scaled gives
            // 222000, then RoundMoney is applied.
            r.summaVat = RoundMoney(Money::fromScaled(r.cost.scaled() * l.ratePercent / 100));
            r.costVat = r.cost + r.summaVat;
            // Totals are summed here, so the header can only be inserted after every line is
            // built.
            h.totalCost += r.cost;
            h.totalVat += r.summaVat;
            h.totalCostVat += r.costVat;
            lines.push_back(r);
        }
        dm.InsertInvoice(h);
        for (const RosterLine& r : lines) {
            // The returned row id links the extra description to this exempt line.
            const qint32 idStr = dm.InsertRoster(r);
            if (r.idRateType == 3)
                dm.InsertDescription(idStr, 2);
        }
        dm.InsertConsignor(key, d.subdivision);
        dm.InsertConsignee(key, d.recipient);
        // The act, if any, is the extra last iteration: with documents 2 and act true, i = 0 and 1
        // give code 602 and i = 2 gives 606.
        for (int i = 0; i < d.documents + (d.act ? 1 : 0); ++i) {
            const bool act = i == d.documents;
            DocumentRow doc;
            doc.key = key;
            doc.code = act ? 606 : 602;
            doc.docDate = date;
            if (!act)
                doc.blankCode = QStringLiteral("402861");
            doc.seria = QStringLiteral("АА");
            doc.docNumber = ZeroPad(7, docNumber++);
            // Acts get 7, type-2 invoices get 1, and all others get 2.
            doc.VidDoc = act ? 7 : d.type == 2 ? 1 : 2;
            doc.KodSkl = d.subdivision;
            doc.idPredpr = d.recipient;
            doc.refund = d.refund;
            dm.InsertDocument(doc);
        }
        dm.MarkInvoiceComplete(key);
        if (d.status >= 0)
            dm.SetInvoiceStatus(key, d.status, QDateTime(qMin(date.addDays(1), today), QTime(10, 30)));
        if (d.description)
            dm.UpdateIvoiceDescription(InvTable::Permanent, key, QString::fromUtf8(d.description));
        if (d.exportData)
            dm.UpdateInvForeignInfo(InvTable::Permanent, key,
                                    {QStringLiteral("РФ-%1").arg(d.recipient), date.addDays(2), std::nullopt,
                                     std::nullopt, std::nullopt});
        if (d.vendor)
            dm.UpdateVendor(InvTable::Permanent, key,
                            VendorReference{InvoiceKey{101, year, 1000000417}, date.addDays(-1), QString()});
        if (d.referencesInvoice > 0) {
            // The index is 1-based and must name an earlier row, since only those are in written;
            // otherwise at throws.
            const InvoiceKey initial = written.at(size_t(d.referencesInvoice - 1));
            dm.UpdateInvoiceReference(InvTable::Permanent, key,
                                      dm.OwnEnterpriseValues().unn + u'-'
                                          + QString::number(initial.compilingYear) + u'-' + ZeroPad(10, initial.number));
        }
        written.push_back(key);
    }
    tx.commit();
    // Every table row is pushed once, so this equals the table size.
    return int(written.size());
}
