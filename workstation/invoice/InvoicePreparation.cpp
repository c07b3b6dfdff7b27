#include "InvoicePreparation.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "uDM.h"

#include <QRegularExpression>

namespace {

// A document that cannot become an invoice for a reason the operator can fix; shown
// without the general prefix.
class ContractRefused : public AppError {
public:
    using AppError::AppError;
};

} // namespace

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

int InvoiceTypeOf(bool dopPick, int vidDoc)
{
    if (dopPick)
        return 4;
    if (vidDoc == 1 || vidDoc == 9)
        return 2;
    return 1;
}

namespace {

// Everything of one picked document that the invoice is made of, read before its
// transaction begins: the price rules may show a box and wait for the operator, and no
// transaction may stay open meanwhile.
struct PreparedDocument {
    InvoiceHeader header;              // without its key
    std::vector<RosterLine> lines;     // without their key
    DocumentRow document;              // without its key
    qint32 idDoc = 0;
};

// The header of a picked row, its totals summed over the lines as the price rules left the
// flag after the last of them.
InvoiceHeader headerOf(const OfferedDocument& row, qint16 idPlat, const Contract& contract, const PricedLines& priced)
{
    Money costTotal, vatTotal, exciseTotal;
    for (const DocumentLine& line : priced.lines) {
        costTotal += line.cost;
        vatTotal += line.vat;
        exciseTotal += line.excise.value_or(Money());
    }
    InvoiceHeader h;
    h.documentType = quint8(InvoiceTypeOf(row.dopPick, row.vidDoc));
    h.dateTransaction = row.date;
    h.idProvider = idPlat;
    h.providerStatus = 1;
    h.specialDealGoods = false;
    h.idRecipient = row.idPlat;
    h.recipientStatus = 1;
    h.contractNumber = contract.number;
    h.contractDate = contract.date;
    h.totalCostVat = costTotal + vatTotal;
    h.totalExcise = exciseTotal;
    h.totalVat = vatTotal;
    h.totalCost = priced.priceIncludesVat ? costTotal + vatTotal : costTotal;
    return h;
}

// The invoice's lines, numbered from 1; each line's cost follows the flag as the rules left
// it at that line.
std::vector<RosterLine> rosterOf(const PricedLines& priced)
{
    std::vector<RosterLine> lines;
    int item = 0;
    for (const DocumentLine& line : priced.lines) {
        const Money costVat = line.cost + line.vat;
        RosterLine l;
        l.pnt = line.pnt;
        l.itemNumber = ++item;
        l.nameTov = line.name;
        l.code = line.tarnum;
        l.countTov = line.quantity;
        l.price = line.price;
        l.cost = line.priceIncludesVat ? costVat : line.cost;
        l.summaExcise = line.excise;
        l.rate = line.vatRate;
        l.idRateType = line.vatRate.value_or(Money()) == Money() ? 3 : line.idPrizLog == 41 ? 4 : 1;
        l.summaVat = line.vat;
        l.costVat = costVat;
        lines.push_back(std::move(l));
    }
    return lines;
}

// The source document of a picked row with its blank code: a typed one wins as it stands
// (untrimmed) when it holds more than blanks, else the subdivision's in blankCode.xml.
DocumentRow documentRowOf(const OfferedDocument& row, const BlankCodes& blankCodes)
{
    DocumentRow d;
    const QString blankCode = row.blankCode.trimmed().isEmpty() ? blankCodes.blankCodeFor(row.kodSkl.value_or(0))
                                                                : row.blankCode;
    d.code = DocumentCodeOf(blankCode);
    d.docDate = row.date;
    d.blankCode = blankCode;
    d.seria = row.seria;
    d.docNumber = row.docNumber;
    d.VidDoc = quint8(row.vidDoc);
    d.KodSkl = row.kodSkl;
    d.idPredpr = row.idPredpr;
    d.refund = true;
    return d;
}

// The contract, the lines priced twice (the second reading with the flag the first left),
// the blank code and the document number of a picked row of the side's list.
PreparedDocument readDocument(TDM& dm, DocSide side, const OfferedDocument& row, qint16 idPlat,
                              const BlankCodes& blankCodes, Operator& op)
{
    PreparedDocument p;
    p.idDoc = row.idDoc;

    const std::optional<Contract> contract = ParseContract(row.dogovor);
    if (!contract)
        throw ContractRefused(row.namePredpr
                              + QStringLiteral(". Поле \"Договор\" не соответствуют шаблону \"номер дд.мм.гггг\".")
                              + QStringLiteral("Данная счет-фактура не сформирована!"));

    // The document query's row is the one the price rules read the header from; found by
    // the document's own id, so that two documents of one number keep their own values.
    if (!dm.LocateSourceDocument(side, p.idDoc))
        throw AppError("Документ не найден в списке документов");

    const std::optional<bool> prONds = side == DocSide::Buh ? dm.SourceDocumentPrONds(side) : std::nullopt;
    // The reading for the sums starts from a cleared flag; the lines are read again starting
    // from the flag it left, so every line after the rule that sets it is priced with it.
    const PricedLines first = dm.ReadDocumentLines(side, p.idDoc, row.prSrCen, prONds, op);
    p.header = headerOf(row, idPlat, *contract, first);
    p.lines = rosterOf(dm.ReadDocumentLines(side, p.idDoc, row.prSrCen, prONds, op, first.priceIncludesVat));
    p.document = documentRowOf(row, blankCodes);
    return p;
}

// Numbering and every row of the invoice; inside the invoice's transaction.
void writeInvoice(TDM& dm, DocSide side, qint16 idPlat, qint64 startNumber, PreparedDocument& p)
{
    const InvoiceKey key = dm.TakeInvoiceNumber(side, idPlat, p.idDoc, startNumber);
    DocumentRow& d = p.document;
    // Another workstation, or the other tab, may have invoiced the document or its twin
    // since the list was read.
    if (const std::optional<InvoiceKey> made = dm.FindInvoiceOfDocument(side, d.docNumber, d.VidDoc, d.KodSkl, d.idPredpr))
        throw ContractRefused(QStringLiteral("Документ № %1 уже включён в ЭСЧФ № %2 (её подготовили с другой вкладки "
                                             "или с другого рабочего места). Данная счет-фактура не сформирована!")
                                  .arg(d.docNumber, ZeroPad(10, made->number)));
    p.header.key = key;
    dm.InsertInvoice(p.header);
    for (RosterLine& l : p.lines) {
        l.key = key;
        const qint32 idStr = dm.InsertRoster(l);
        if (l.idRateType == 3)
            dm.InsertDescription(idStr, 2);
    }
    dm.InsertConsignor(key, d.KodSkl);
    dm.InsertConsignee(key, d.idPredpr);
    d.key = key;
    if (dm.CheckDocumentExist(key, d.docNumber, d.VidDoc, d.KodSkl, d.idPredpr))
        dm.UpdateDocument(d);
    else
        dm.InsertDocument(d);
    dm.MarkInvoiceComplete(key);
}

const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kInfoCaption = QStringLiteral("Информация");

// What one run reads once: the first number of a year from Vorn.ini and blankCode.xml.
struct RunSettings {
    qint64 startNumber = 0;
    BlankCodes blankCodes;
};

// Nullopt after the box that says why the settings could not be read.
std::optional<RunSettings> readRunSettings(TDM& dm, Operator& op)
{
    RunSettings settings{0, BlankCodes(dm.exeDir())};
    if (!settings.blankCodes.exists()) {
        op.tell(Operator::Notice::Error, kErrorCaption, QStringLiteral("Нет файла blankCode.xml."));
        return std::nullopt;
    }
    try {
        settings.startNumber = VornIni(dm.exeDir()).startNumber();
        settings.blankCodes.load();
    } catch (const std::exception& e) {
        op.tell(Operator::Notice::Error, kErrorCaption, db::errorMessage(e));
        return std::nullopt;
    }
    return settings;
}

// Reads, numbers and writes the invoice of one picked row. Returns the text that reports
// why the document got no invoice, empty when it got one. An error of the database as a
// whole passes on.
QString prepareDocument(TDM& dm, DocSide side, const OfferedDocument& row, qint16 idPlat, const RunSettings& settings,
                        Operator& op)
{
    try {
        PreparedDocument p = readDocument(dm, side, row, idPlat, settings.blankCodes, op);
        // Every row of one invoice is written in one transaction, with the connection kept
        // for it: an invoice that fails leaves nothing behind.
        db::Connection::Transaction tx(dm.MDBConnect);
        writeInvoice(dm, side, idPlat, settings.startNumber, p);
        tx.commit();
        return {};
    } catch (const db::DbError& e) {
        if (e.isUnavailable())
            throw;
        return QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + e.message();
    } catch (const ContractRefused& e) {
        return e.message();
    } catch (const EInvoiceException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + db::errorMessage(e);
    }
}

// From this many failed documents on, each further box offers to stop the run.
constexpr int kFailuresBeforeOffer = 25;

// The box of the `failures`-th failed document; returns whether the operator stops the run.
bool tellFailure(Operator& op, const QString& failure, int failures)
{
    if (failures < kFailuresBeforeOffer) {
        op.tell(Operator::Notice::Error, kErrorCaption, failure);
        return false;
    }
    return op.ask(kErrorCaption,
                  failure + QStringLiteral("\n\nНе подготовлено документов: %1. Прервать подготовку?").arg(failures));
}

// How a run ended.
struct RunEnd {
    int completed = 0;
    std::optional<db::DbError> stopped;   // the database as a whole failed
    bool abandoned = false;               // the operator stopped the run
};

// After the database stopped the run nothing is left incomplete (each invoice has its own
// transaction), and a clean-up would only wait for the same lock a second time.
void deleteIncompleteInvoices(TDM& dm, Operator& op, RunEnd& end)
{
    if (end.stopped)
        return;
    try {
        dm.DeleteIncompleteInvoices();
    } catch (const db::DbError& e) {
        if (e.isUnavailable())
            end.stopped = e;
        else
            op.tell(Operator::Notice::Error, kErrorCaption, e.message());
    }
}

// The one box that closes a run.
void tellRunEnd(Operator& op, const RunEnd& end)
{
    const QString count = QString::number(end.completed);
    if (end.stopped)
        op.tell(Operator::Notice::Error, kErrorCaption,
                end.stopped->unavailableText()
                    + QStringLiteral(" Подготовка остановлена, незавершённых ЭСЧФ не осталось. ЭСЧФ подготовлено: ")
                    + count);
    else if (end.abandoned)
        op.tell(Operator::Notice::Information, kInfoCaption,
                QStringLiteral("Подготовка остановлена. ЭСЧФ подготовлено: ") + count);
    else
        op.tell(Operator::Notice::Information, kInfoCaption,
                QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: ") + count);
}

} // namespace

std::optional<int> PrepareInvoices(TDM& dm, DocSide side, Operator& op)
{
    const std::optional<RunSettings> settings = readRunSettings(dm, op);
    if (!settings)
        return std::nullopt;
    if (!dm.DocumentListOpen(side))
        throw AppError("Список документов закрыт: дождитесь окончания обновления");
    const qint16 idPlat = dm.OwnPayerId();

    db::Dataset& docs = dm.DocumentList(side);   // its cursor goes from row to row
    RunEnd end;
    int failures = 0;
    const int rows = docs.rowCount();
    for (int i = 0; i < rows; ++i) {
        // Before the row is taken: the caller may serve its event loop from here.
        op.progress((i + 1) * 100 / rows);
        docs.moveTo(i);
        const OfferedDocument row = dm.CurrentOfferedDocument(side);
        if (!row.pick)
            continue;
        QString failure;
        try {
            failure = prepareDocument(dm, side, row, idPlat, *settings, op);
        } catch (const db::DbError& e) {   // the database as a whole failed
            end.stopped = e;
            break;
        }
        if (failure.isEmpty()) {
            ++end.completed;
        } else if (tellFailure(op, failure, ++failures)) {
            end.abandoned = true;
            break;
        }
    }

    dm.CloseDocumentLines(side);
    deleteIncompleteInvoices(dm, op, end);
    tellRunEnd(op, end);
    return end.completed;
}
