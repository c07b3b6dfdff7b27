#include "InvoicePreparation.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "MessageBoxes.h"
#include "Operator.h"
#include "ui/Guard.h"
#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "uDM.h"

#include <QRegularExpression>

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

// What the lines' price rules tell the operator: a box owned by the run's window.
class OwnerBoxes : public Operator {
public:
    explicit OwnerBoxes(QWidget* owner) : owner_(owner) {}
    void tell(Notice kind, const QString& caption, const QString& text) override
    {
        const ui::BoxKind box = kind == Notice::Error     ? ui::BoxKind::Error
            : kind == Notice::Warning                     ? ui::BoxKind::Warning
            : kind == Notice::Information                 ? ui::BoxKind::Information
                                                          : ui::BoxKind::Plain;
        ui::showMessage(owner_, box, caption, text);
    }
    bool ask(const QString& caption, const QString& text) override
    {
        return ui::showMessage(owner_, ui::BoxKind::Question, caption, text) == QMessageBox::Yes;
    }
    void progress(int) override {}

private:
    QWidget* owner_;
};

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

    // Sums over the lines, as the rules left the flag after the last of them (the reading
    // starts from a cleared flag).
    const PricedLines first = dm.ReadDocumentLines(side, p.idDoc, row.prSrCen, prONds, op);
    Money costTotal, vatTotal, exciseTotal;
    for (const DocumentLine& line : first.lines) {
        costTotal += line.cost;
        vatTotal += line.vat;
        exciseTotal += line.excise.value_or(Money());
    }

    InvoiceHeader& h = p.header;
    h.documentType = quint8(InvoiceTypeOf(row.dopPick, row.vidDoc));
    h.dateTransaction = row.date;
    h.idProvider = idPlat;
    h.providerStatus = 1;
    h.specialDealGoods = false;
    h.idRecipient = row.idPlat;
    h.recipientStatus = 1;
    h.contractNumber = contract->number;
    h.contractDate = contract->date;
    h.totalCostVat = costTotal + vatTotal;
    h.totalExcise = exciseTotal;
    h.totalVat = vatTotal;
    h.totalCost = first.priceIncludesVat ? costTotal + vatTotal : costTotal;

    // Lines: read again, starting from the flag the first reading left, so every line after
    // the rule that sets it is priced with it; each line's cost follows the flag as the rules
    // left it at that line.
    const PricedLines again = dm.ReadDocumentLines(side, p.idDoc, row.prSrCen, prONds, op, first.priceIncludesVat);
    int item = 0;
    for (const DocumentLine& line : again.lines) {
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
        p.lines.push_back(std::move(l));
    }

    // A typed blank code wins as it stands (untrimmed) when it holds more than blanks.
    DocumentRow& d = p.document;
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

// The text of the one box that ends a run the database stopped.
QString unavailableText(const db::DbError& e, int completed)
{
    return e.unavailableText()
        + QStringLiteral(" Подготовка остановлена, незавершённых ЭСЧФ не осталось. ЭСЧФ подготовлено: ")
        + QString::number(completed);
}

// From this many failed documents on, each further box offers to stop the run.
constexpr int kFailuresBeforeOffer = 25;

} // namespace

std::optional<int> PrepareInvoices(TDM& dm, DocSide side, QWidget* owner, const std::function<void(int)>& progress)
{
    BlankCodes blankCodes(dm.exeDir());
    if (!blankCodes.exists()) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Нет файла blankCode.xml."));
        return std::nullopt;
    }
    qint64 startNumber = 0;
    try {
        startNumber = VornIni(dm.exeDir()).startNumber();
        blankCodes.load();
    } catch (const std::exception& e) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, ui::errorMessage(e));
        return std::nullopt;
    }
    if (!dm.DocumentListOpen(side))
        throw AppError("Список документов закрыт: дождитесь окончания обновления");
    const qint16 idPlat = dm.OwnPayerId();
    OwnerBoxes lineWarnings(owner);

    db::Dataset& docs = dm.DocumentList(side);   // its cursor goes from row to row
    int completed = 0;
    int failures = 0;
    std::optional<db::DbError> stopped;   // the database as a whole failed
    bool abandoned = false;               // the operator stopped the run
    const int rows = docs.rowCount();
    for (int i = 0; i < rows; ++i) {
        // Before the row is taken: the caller may serve its event loop from here.
        if (progress)
            progress((i + 1) * 100 / rows);
        docs.moveTo(i);
        const OfferedDocument row = dm.CurrentOfferedDocument(side);
        if (!row.pick)
            continue;
        QString failure;
        try {
            PreparedDocument p = readDocument(dm, side, row, idPlat, blankCodes, lineWarnings);
            // Every row of one invoice is written in one transaction, with the connection kept
            // for it: an invoice that fails leaves nothing behind.
            db::Connection::Transaction tx(dm.MDBConnect);
            writeInvoice(dm, side, idPlat, startNumber, p);
            tx.commit();
            ++completed;
        } catch (const db::DbError& e) {
            if (e.isUnavailable()) {
                stopped = e;
                break;
            }
            failure = QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + e.message();
        } catch (const ContractRefused& e) {
            failure = e.message();
        } catch (const EInvoiceException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + ui::errorMessage(e);
        }
        if (failure.isEmpty())
            continue;
        if (++failures < kFailuresBeforeOffer) {
            ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, failure);
        } else if (ui::showMessage(owner, ui::BoxKind::Question, kErrorCaption,
                                   failure + QStringLiteral("\n\nНе подготовлено документов: %1. Прервать подготовку?")
                                                 .arg(failures))
                   == QMessageBox::Yes) {
            abandoned = true;
            break;
        }
    }

    dm.CloseDocumentLines(side);
    // After the database stopped the run nothing is left incomplete (each invoice has its own
    // transaction), and a clean-up would only wait for the same lock a second time.
    if (!stopped) {
        try {
            dm.DeleteIncompleteInvoices();
        } catch (const db::DbError& e) {
            if (e.isUnavailable())
                stopped = e;
            else
                ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, e.message());
        }
    }
    if (stopped) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, unavailableText(*stopped, completed));
        return completed;
    }
    const QString count = QString::number(completed);
    if (abandoned)
        ui::showMessage(owner, ui::BoxKind::Information, QStringLiteral("Информация"),
                        QStringLiteral("Подготовка остановлена. ЭСЧФ подготовлено: ") + count);
    else
        ui::showMessage(owner, ui::BoxKind::Information, QStringLiteral("Информация"),
                        QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: ") + count);
    return completed;
}
