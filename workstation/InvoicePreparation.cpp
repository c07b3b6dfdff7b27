#include "InvoicePreparation.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "MessageBoxes.h"
#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "uDM.h"

#include <QRegularExpression>

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

// A document that cannot become an invoice for a reason the operator can fix.
struct ContractRefused {
    QString message;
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
        throw std::runtime_error(QStringLiteral("Код бланка \"%1\" не является целым числом").arg(blankCode).toStdString());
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

QVariant nullable(const db::Field& f) { return f.isNull() ? QVariant() : f.value(); }

// One picked document: numbering, header, lines, parties, source document, completion.
// Returns normally when the invoice is complete; throws otherwise.
void prepareOne(TDM& dm, const PreparationRun& run, const BlankCodes& blankCodes, const QString& startNumber)
{
    db::Dataset& row = run.docs;
    const QString namePredpr = row.field("namePredpr").asString();

    // Numbering
    bool ok = false;
    const qint64 start = startNumber.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("Начальный номер \"%1\" не является целым числом").arg(startNumber).toStdString());
    run.numberQ.close();
    run.numberQ.setParam("startNum", start);
    run.numberQ.setParam("idPlat", run.idPlat);
    run.numberQ.setParam("idDoc", row.field("IdDoc").value());
    db::Dataset& num = run.numberQ.open();
    if (num.isEmpty())
        throw std::runtime_error("Документ не найден для нумерации");
    const qint64 number = num.field("number").asInt();
    const qint64 year = num.field("compilingYear").asInt();

    const int vidDoc = int(row.field("VidDoc").asInt());
    const int type = InvoiceTypeOf(row.field("doppick").asBool(), vidDoc);

    const std::optional<Contract> contract = ParseContract(row.field("dogovor").asString());
    if (!contract)
        throw ContractRefused{namePredpr + QStringLiteral(". Поле \"Договор\" не соответствуют шаблону \"номер дд.мм.гггг\".")
                              + QStringLiteral("Данная счет-фактура не сформирована!")};

    // The document query's row is the one the price rules read the header from; found by
    // the document's own id, so that two documents of one number keep their own values.
    if (!run.source.data().locate({QStringLiteral("IdDoc")}, {row.field("IdDoc").value()}))
        throw std::runtime_error("Документ не найден в списке документов");

    run.spec.close();
    dm.PriceIncludesVat = false;
    run.spec.setParam("Pr_SrCen", nullable(row.field("Pr_SrCen")));
    run.spec.setParam("IdDoc", row.field("IdDoc").value());
    if (!run.trade)
        run.spec.setParam("Pr_ONDS", nullable(run.source.data().field("Pr_ONds")));

    // Sums over the lines, as the rules left the flag after the last of them.
    db::Dataset& lines = run.spec.open();
    Money costTotal, vatTotal, exciseTotal;
    for (lines.first(); !lines.eof(); lines.next()) {
        costTotal += lines.field("cost").asMoney();
        vatTotal += lines.field("SumNDS").asMoney();
        exciseTotal += lines.field("SumExcise").asMoney();
    }
    const bool includesVat = dm.PriceIncludesVat;
    const Money totalCost = includesVat ? costTotal + vatTotal : costTotal;

    TDM::InvoiceHeader h;
    h.idSender = run.idPlat;
    h.compilingYear = year;
    h.number = number;
    h.documentType = type;
    h.dateTransaction = row.field("DateDoc").value();
    h.idProvider = run.idPlat;
    h.providerStatus = 1;
    h.specialDealGoods = false;
    h.idRecipient = row.field("idPlat").value();
    h.recipientStatus = 1;
    h.contractNumber = contract->number;
    h.contractDate = contract->date;
    h.totalCostVat = QVariant::fromValue(costTotal + vatTotal);
    h.totalExcise = QVariant::fromValue(exciseTotal);
    h.totalVat = QVariant::fromValue(vatTotal);
    h.totalCost = QVariant::fromValue(totalCost);
    dm.InsertInvoice(h);

    // Lines: read again, the flag as the first reading left it, so every line after the
    // rule that sets it is priced with it; each line's cost follows the flag as the rules
    // left it at that line.
    db::Dataset& again = run.spec.open();
    const int flagField = again.fieldIndex(QStringLiteral("PriceIncludesVat"));
    int item = 0;
    for (again.first(); !again.eof(); again.next()) {
        ++item;
        const Money cost = again.field("cost").asMoney();
        const Money sumNds = again.field("SumNDS").asMoney();
        const Money costVat = cost + sumNds;
        const bool lineIncludesVat = flagField >= 0 ? again.field(flagField).asBool() : dm.PriceIncludesVat;
        const Money nds = again.field("NDS").asMoney();
        const int rateType = nds == Money() ? 3 : again.field("idPrizLog").asInt() == 41 ? 4 : 1;
        TDM::RosterLine l;
        l.idSender = run.idPlat;
        l.compilingYear = year;
        l.number = number;
        l.pnt = nullable(again.field("PNT"));
        l.itemNumber = item;
        l.nameTov = again.field("NameVidTov").value();
        l.code = nullable(again.field("Tarnum"));
        l.countTov = nullable(again.field("KolF"));
        l.price = QVariant::fromValue(again.field("price").asMoney());
        l.cost = QVariant::fromValue(lineIncludesVat ? costVat : cost);
        l.summaExcise = nullable(again.field("SumExcise"));
        l.rate = nullable(again.field("NDS"));
        l.idRateType = rateType;
        l.summaVat = QVariant::fromValue(sumNds);
        l.costVat = QVariant::fromValue(costVat);
        const qint32 idStr = dm.InsertRoster(l);
        if (rateType == 3)
            dm.InsertDescription(idStr, 2);
    }

    dm.InsertConsignor(run.idPlat, year, number, row.field("KodSkl").value());
    dm.InsertConsignee(run.idPlat, year, number, row.field("IdPredpr").value());

    const QString typed = row.field("blankCode").asString();
    const QString blankCode = typed.trimmed().isEmpty() ? blankCodes.blankCodeFor(row.field("KodSkl").asInt()) : typed;
    const int code = DocumentCodeOf(blankCode);
    const QString docNumber = run.trade ? ZeroPad(7, row.field("NumDoc").asInt()) : row.field("NumDocWithZeros").asString();

    TDM::DocumentRow d{run.idPlat, year, number, code, row.field("DateDoc").value(), blankCode,
                       nullable(row.field("Seria")), docNumber, vidDoc, row.field("KodSkl").value(),
                       row.field("IdPredpr").value(), true};
    if (dm.CheckDocumentExist(run.idPlat, year, number, docNumber, vidDoc, d.KodSkl, d.idPredpr))
        dm.UpdateDocument(d);
    else
        dm.InsertDocument(d);

    dm.completedUpdQ.setParam("idSender", run.idPlat);
    dm.completedUpdQ.setParam("compilingYear", year);
    dm.completedUpdQ.setParam("number", number);
    dm.completedUpdQ.exec();
}

} // namespace

std::optional<int> PrepareInvoices(TDM& dm, const PreparationRun& run, QWidget* owner,
                                   const std::function<void(int)>& progress)
{
    BlankCodes blankCodes(dm.exeDir());
    if (!blankCodes.exists()) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Нет файла blankCode.xml."));
        return std::nullopt;
    }
    QString startNumber;
    try {
        startNumber = VornIni(dm.exeDir()).startNumberText();
        blankCodes.load();
    } catch (const std::exception& e) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, QString::fromUtf8(e.what()));
        return std::nullopt;
    }

    const QString filter = db::SqlText::line(QStringLiteral("workstation/") + run.spec.component(), QStringLiteral("filterPrepare"));
    const QString placeholder = db::SqlText::line(QStringLiteral("workstation/") + run.spec.component(), QStringLiteral("placeholder"));
    run.spec.setLineFromEnd(1, filter);

    int completed = 0;
    const int rows = run.docs.rowCount();
    for (int i = 0; i < rows; ++i) {
        run.docs.moveTo(i);
        if (progress)
            progress((i + 1) * 100 / rows);
        if (!run.docs.field("pick").asBool())
            continue;
        QString failure;
        try {
            // Every row of one invoice is written in one transaction, with the connection kept
            // for it: an invoice that fails leaves nothing behind.
            db::Connection::Transaction tx(dm.MDBConnect);
            prepareOne(dm, run, blankCodes, startNumber);
            tx.commit();
            ++completed;
        } catch (const ContractRefused& e) {
            failure = e.message;
        } catch (const EInvoiceException& e) {
            failure = e.message();
        } catch (const db::DbError& e) {
            failure = QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + e.message();
        } catch (const std::exception& e) {
            failure = QStringLiteral("Ошибка создания ЭСЧФ с текстом: ") + QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, failure);
    }

    run.spec.close();
    run.spec.setLineFromEnd(1, placeholder);
    try {
        dm.invoicesDelQ.exec();
    } catch (const db::DbError& e) {
        ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, e.message());
    }
    ui::showMessage(owner, ui::BoxKind::Information, QStringLiteral("Информация"),
                    QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: ") + QString::number(completed));
    return completed;
}
