/*
 * Turns each picked row of a document list into an invoice written through TDM. PrepareInvoices
 * checks for the blank-code file, reads the start number, the blank codes and its own payer id,
 * then walks the list. For each picked row it opens a transaction and calls prepareOne, which
 * takes a number, checks the contract text, sums the lines, writes the header, roster lines,
 * consignor, consignee and source document, and marks the invoice complete. A failing row is
 * reported and the walk goes on; afterwards incomplete invoices are deleted and the completed
 * count is returned.
 */
#include "InvoicePreparation.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "MessageBoxes.h"
#include "ui/Guard.h"
#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "uDM.h"

#include <QRegularExpression>

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

// A document that cannot become an invoice for a reason the operator can fix; shown
// without the general prefix.
class ContractRefused : public AppError {
public:
    using AppError::AppError;
};

} // namespace

// Splits at the last space: what comes before is the number, and the first ten characters after it
// are the date as d.m.yyyy or d.m.yy, so "12-A 01.02.2023" gives number "12-A" and 1 February
// 2023. With no space, or one only at the start, the number is empty and the date is read from the
// rest. Two-digit years below 50 go to the 2000s, so 49 is 2049 and 50 is 1950. An impossible date
// such as 31.02.2023 gives no result.
std::optional<Contract> ParseContract(const QString& dogovor)
{
    const qsizetype blank = dogovor.lastIndexOf(u' ');
    Contract c;
    c.number = blank > 0 ? dogovor.left(blank) : QString();
    const QString dateText = (blank >= 0 ? dogovor.mid(blank + 1) : dogovor).left(10);
    if (dateText.size() == 9)
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    const auto m = re.match(dateText);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    c.date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!c.date.isValid())
        return std::nullopt;
    return c;
}

// Surrounding spaces are ignored, and a text that is not an integer throws AppError. The six
// listed blank codes map to 603 and any other integer to 602.
int DocumentCodeOf(const QString& blankCode)
{
    bool ok = false;
    const qlonglong code = blankCode.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("Код бланка \"%1\" не является целым числом").arg(blankCode));
    switch (code) {
    case 402860: case 402861: case 402862: case 402960: case 402961: case 402962:
        return 603;
    default:
        return 602;
    }
}

// dopPick gives 4 whatever vidDoc is; otherwise kinds 1 and 9 give 2, and every other kind gives
// 1.
int InvoiceTypeOf(bool dopPick, int vidDoc)
{
    if (dopPick)
        return 4;
    if (vidDoc == 1 || vidDoc == 9)
        return 2;
    return 1;
}

namespace {

// Each reader turns a null field into an empty optional and otherwise converts the value, so null
// stays distinct from zero or empty text.
template <class T>
std::optional<T> optionalInt(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<T>(T(f.asInt()));
}
std::optional<QString> optionalText(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<QString>(f.asString());
}
std::optional<Money> optionalMoney(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<Money>(f.asMoney());
}
std::optional<bool> optionalBool(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<bool>(f.asBool());
}

// One picked document: numbering, header, lines, parties, source document, completion.
// Returns normally when the invoice is complete; throws otherwise.
void prepareOne(TDM& dm, DocSide side, qint16 idPlat, const BlankCodes& blankCodes, qint64 startNumber)
{
    db::Dataset& row = dm.DocumentList(side);
    const QString namePredpr = row.field("namePredpr").asString();
    const qint32 idDoc = qint32(row.field("IdDoc").asInt());

    const InvoiceKey key = dm.TakeInvoiceNumber(side, idPlat, idDoc, startNumber);
    const int vidDoc = int(row.field("VidDoc").asInt());
    const int type = InvoiceTypeOf(row.field("doppick").asBool(), vidDoc);

    const std::optional<Contract> contract = ParseContract(row.field("dogovor").asString());
    if (!contract)
        throw ContractRefused(namePredpr + QStringLiteral(". Поле \"Договор\" не соответствуют шаблону \"номер дд.мм.гггг\".")
                              + QStringLiteral("Данная счет-фактура не сформирована!"));

    // The document query's row is the one the price rules read the header from; found by
    // the document's own id, so that two documents of one number keep their own values.
    if (!dm.LocateSourceDocument(side, idDoc))
        throw AppError("Документ не найден в списке документов");

    // Reset before the lines are opened, so a value left by the previous document cannot carry
    // over.
    dm.PriceIncludesVat = false;
    // Only the Buh side's source document supplies Pr_ONds; on the other side it is always empty.
    const std::optional<bool> prONds =
        side == DocSide::Buh ? optionalBool(dm.DocumentSource(side).field("Pr_ONds")) : std::nullopt;
    const std::optional<bool> prSrCen = optionalBool(row.field("Pr_SrCen"));

    // Sums over the lines, as the rules left the flag after the last of them.
    db::Dataset& lines = dm.OpenDocumentLines(side, idDoc, prSrCen, prONds);
    Money costTotal, vatTotal, exciseTotal;
    for (lines.first(); !lines.eof(); lines.next()) {
        costTotal += lines.field("cost").asMoney();
        vatTotal += lines.field("SumNDS").asMoney();
        exciseTotal += lines.field("SumExcise").asMoney();
    }
    const bool includesVat = dm.PriceIncludesVat;

    TDM::InvoiceHeader h;
    h.key = key;
    h.documentType = quint8(type);
    h.dateTransaction = row.field("DateDoc").asDateTime().date();
    h.idProvider = idPlat;
    h.providerStatus = 1;
    h.specialDealGoods = false;
    h.idRecipient = qint32(row.field("idPlat").asInt());
    h.recipientStatus = 1;
    h.contractNumber = contract->number;
    h.contractDate = contract->date;
    h.totalCostVat = costTotal + vatTotal;
    h.totalExcise = exciseTotal;
    h.totalVat = vatTotal;
    // Only totalCost follows the flag: cost 100.00 and VAT 20.00 give 120.00 with the flag set and
    // 100.00 without it, while totalCostVat is 120.00 either way.
    h.totalCost = includesVat ? costTotal + vatTotal : costTotal;
    dm.InsertInvoice(h);

    // Lines: read again, the flag as the first reading left it, so every line after the
    // rule that sets it is priced with it; each line's cost follows the flag as the rules
    // left it at that line.
    db::Dataset& again = dm.OpenDocumentLines(side, idDoc, prSrCen, prONds);
    // A negative index means the dataset has no PriceIncludesVat column, and then every line falls
    // back to the model's flag.
    const int flagField = again.fieldIndex(QStringLiteral("PriceIncludesVat"));
    int item = 0;
    for (again.first(); !again.eof(); again.next()) {
        ++item;
        const Money cost = again.field("cost").asMoney();
        const Money sumNds = again.field("SumNDS").asMoney();
        const Money costVat = cost + sumNds;
        const bool lineIncludesVat = flagField >= 0 ? again.field(flagField).asBool() : dm.PriceIncludesVat;
        const Money nds = again.field("NDS").asMoney();
        // A zero rate gives type 3 whatever idPrizLog holds; a non-zero rate gives 4 when
        // idPrizLog is 41 and 1 otherwise.
        const quint8 rateType = nds == Money() ? 3 : again.field("idPrizLog").asInt() == 41 ? 4 : 1;
        TDM::RosterLine l;
        l.key = key;
        l.pnt = optionalInt<qint32>(again.field("PNT"));
        l.itemNumber = item;
        l.nameTov = again.field("NameVidTov").asString();
        l.code = optionalText(again.field("Tarnum"));
        l.countTov = optionalMoney(again.field("KolF"));
        l.price = again.field("price").asMoney();
        // Only cost follows the line's flag; summaVat and costVat are written the same either way.
        l.cost = lineIncludesVat ? costVat : cost;
        l.summaExcise = optionalMoney(again.field("SumExcise"));
        l.rate = optionalMoney(again.field("NDS"));
        l.idRateType = rateType;
        l.summaVat = sumNds;
        l.costVat = costVat;
        const qint32 idStr = dm.InsertRoster(l);
        if (rateType == 3)
            dm.InsertDescription(idStr, 2);
    }

    const std::optional<qint32> kodSkl = optionalInt<qint32>(row.field("KodSkl"));
    const std::optional<qint32> idPredpr = optionalInt<qint32>(row.field("IdPredpr"));
    dm.InsertConsignor(key, kodSkl);
    dm.InsertConsignee(key, idPredpr);

    const QString typed = row.field("blankCode").asString();
    // A typed code counts as blank when it holds only spaces, and then the file's code for the
    // warehouse is used instead. A non-blank typed code is kept with its spaces, which
    // DocumentCodeOf trims.
    const QString blankCode = typed.trimmed().isEmpty() ? blankCodes.blankCodeFor(row.field("KodSkl").asInt()) : typed;
    const int code = DocumentCodeOf(blankCode);
    // Trade numbers are zero-padded to seven digits, so 42 becomes 0000042; the other side reads
    // an already padded text.
    const QString docNumber = side == DocSide::Trade ? ZeroPad(7, row.field("NumDoc").asInt())
                                                     : row.field("NumDocWithZeros").asString();

    TDM::DocumentRow d;
    d.key = key;
    d.code = code;
    d.docDate = row.field("DateDoc").asDateTime().date();
    d.blankCode = blankCode;
    d.seria = optionalText(row.field("Seria"));
    d.docNumber = docNumber;
    d.VidDoc = quint8(vidDoc);
    d.KodSkl = kodSkl;
    d.idPredpr = idPredpr;
    d.refund = true;
    if (dm.CheckDocumentExist(key, docNumber, d.VidDoc, kodSkl, idPredpr))
        dm.UpdateDocument(d);
    else
        dm.InsertDocument(d);

    // Reached only when nothing above has thrown.
    dm.MarkInvoiceComplete(key);
}

} // namespace

// Returns no value when setup fails, after showing why. Otherwise it returns the number of
// committed invoices, even when some rows failed.
std::optional<int> PrepareInvoices(TDM& dm, DocSide side, QWidget* owner, const std::function<void(int)>& progress)
{
    BlankCodes blankCodes(dm.exeDir());
    if (!blankCodes.exists()) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Нет файла blankCode.xml."));
        return std::nullopt;
    }
    qint64 startNumber = 0;
    qint16 idPlat = 0;
    try {
        const QString startText = VornIni(dm.exeDir()).startNumberText();
        bool ok = false;
        // Spaces around the start number are allowed, but a non-integer stops the run before any
        // invoice is prepared.
        startNumber = startText.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("Начальный номер \"%1\" не является целым числом").arg(startText));
        blankCodes.load();
        idPlat = dm.OwnPayerId();
    } catch (const std::exception& e) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, ui::errorMessage(e));
        return std::nullopt;
    }

    db::Dataset& docs = dm.DocumentList(side);
    int completed = 0;
    const int rows = docs.rowCount();
    for (int i = 0; i < rows; ++i) {
        docs.moveTo(i);
        // Progress counts every visited row, unpicked ones included, so with 3 rows it reports 33,
        // 66 and 100. With no rows the loop never runs, so nothing divides by zero.
        if (progress)
            progress((i + 1) * 100 / rows);
        if (!docs.field("pick").asBool())
            continue;
        QString failure;
        try {
            // Every row of one invoice is written in one transaction, with the connection kept
            // for it: an invoice that fails leaves nothing behind.
            db::Connection::Transaction tx(dm.MDBConnect);
            prepareOne(dm, side, idPlat, blankCodes, startNumber);
            tx.commit();
            ++completed;
        } catch (const ContractRefused& e) {
            // Refused contracts and invoice exceptions are shown with their own text, and only
            // other errors get the general prefix. Each failure gets its own box, and the walk
            // moves on to the next row.
            failure = e.message();
        } catch (const EInvoiceException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + ui::errorMessage(e);
        }
        if (!failure.isEmpty())
            ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, failure);
    }

    dm.CloseDocumentLines(side);
    try {
        // A cleanup failure is shown but does not change the result, and the summary still follows
        // it.
        dm.DeleteIncompleteInvoices();
    } catch (const std::exception& e) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, ui::errorMessage(e));
    }
    ui::showMessage(owner, ui::BoxKind::Information, QStringLiteral("Информация"),
                    QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: ") + QString::number(completed));
    return completed;
}
