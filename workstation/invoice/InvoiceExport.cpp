#include "InvoiceExport.h"

#include "InvoiceXml.h"
#include "SettingsFiles.h"
#include "db/DbError.h"
#include "text/FileReplace.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <set>

namespace {

const QString ErrorCaption = QStringLiteral("Ошибка");
const QString InfoCaption = QStringLiteral("Информация");
const QString WarningCaption = QStringLiteral("Предупреждение");

// Only this form may name a file: the number comes from the database and must not carry a
// path of its own.
bool isFileableNumber(const QString& fullNumber)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{9}-[0-9]{4}-[0-9]{10}$"));
    return form.match(fullNumber).hasMatch();
}

class ExportError : public AppError {
public:
    using AppError::AppError;
};

// What the run does after an invoice.
enum class Next {
    Row,       // the next row
    Summary,   // no further row; the closing summary
    End,       // ends at once, without the summary
};

// One export run: its settings, its counts and the message of each invoice that fails.
class ExportRun {
public:
    ExportRun(TDM& dm, Operator& op, const QDir& dir, bool dopUnn, const QDate& issued)
        : dm_(dm), op_(op), dir_(dir), dopUnn_(dopUnn), issued_(issued)
    {
    }

    // Checks, builds and writes the file of the invoice of a picked row.
    Next exportInvoice(const InvoiceListRow& row)
    {
        const InvoiceKey& key = row.key;
        const QString fullNumber = TDM::FullInvoiceNumber(row.senderUNP, key.compilingYear, key.number);
        try {
            if (const std::optional<Next> next = heldBack(row, fullNumber))
                return *next;
            writeFile(key, fullNumber);
            return Next::Row;
        } catch (const text::FileWriteError& e) {
            // A full disk or a folder that cannot take files fails every further invoice too:
            // the run ends here with one message.
            op_.tell(Operator::Notice::Error, ErrorCaption,
                     e.message() + QStringLiteral(". Выгрузка остановлена. Счёт-фактур выгружено: ")
                         + QString::number(written_));
            return Next::End;
        } catch (const db::DbError& e) {
            // A busy or unreachable database would fail every further invoice after another
            // wait: the run ends here with one message.
            if (e.isUnavailable()) {
                op_.tell(Operator::Notice::Error, ErrorCaption,
                         e.unavailableText() + QStringLiteral(" Выгрузка остановлена. Счёт-фактур выгружено: ")
                             + QString::number(written_));
                return Next::End;
            }
            fail(QStringLiteral("Ошибка при создании ЭСЧФ ") + fullNumber + QStringLiteral(", с текстом: ")
                 + e.message());
        } catch (const std::exception& e) {
            fail(QStringLiteral("Ошибка при создании ЭСЧФ ") + fullNumber + QStringLiteral(", с текстом: ")
                 + errorText(e));
        }
        return Next::Row;
    }

    // The closing message: success, or the counts of a run with failures.
    void tellSummary() const
    {
        if (failed_ == 0)
            op_.tell(Operator::Notice::Information, InfoCaption,
                     QStringLiteral("Операция завершена успешно. Счёт-фактур выгружено: ") + QString::number(written_));
        else
            op_.tell(Operator::Notice::Warning, WarningCaption,
                     QStringLiteral("Выгрузка завершена с ошибками. Счёт-фактур выгружено: %1. "
                                    "Не выгружено из-за ошибок: %2.")
                         .arg(written_)
                         .arg(failed_));
    }

    int written() const { return written_; }

private:
    // An additional invoice that may not go yet: it fails with its message, and the result
    // says how the run goes on; nullopt for an invoice that may go.
    std::optional<Next> heldBack(const InvoiceListRow& row, const QString& fullNumber)
    {
        const qint64 type = row.documentType;
        if ((type == 2 || type == 4) && !dm_.CheckRefund(row.key) && TrimBlanksAndControls(row.description).isEmpty()) {
            fail(fullNumber + QStringLiteral("\n\r")
                 + QStringLiteral("Для дополнительной ЭСЧФ должно быть заполнено поле "
                                  "\"Доп. сведения\" или проставлен признак возврата у документа."));
            return Next::Row;
        }
        if (type == 2 && TrimBlanksAndControls(row.invoice).isEmpty()) {
            fail(fullNumber + QStringLiteral("\n\r") + QStringLiteral("Ссылка на исходную ЭСЧФ не заполнена"));
            return Next::Summary;
        }
        return std::nullopt;
    }

    void writeFile(const InvoiceKey& key, const QString& fullNumber)
    {
        if (!isFileableNumber(fullNumber))
            throw ExportError(QStringLiteral("номер ЭСЧФ должен состоять из 9 цифр УНП, «-», 4 цифр "
                                             "года, «-» и 10 цифр номера; файл не записан"));
        const QByteArray document = BuildInvoiceXML(dm_.ReadInvoiceForXml(key), dopUnn_, issued_);
        text::replaceFile(dir_.filePath(fullNumber + QStringLiteral(".xml")), document);
        ++written_;
    }

    void fail(const QString& text)
    {
        ++failed_;
        op_.tell(Operator::Notice::Error, ErrorCaption, text);
    }

    TDM& dm_;
    Operator& op_;
    const QDir dir_;
    const bool dopUnn_;
    const QDate issued_;
    int written_ = 0;
    int failed_ = 0;   // picked invoices that got no file
};

} // namespace

int ExportInvoices(db::Dataset& list, TDM& dm, Operator& op, const QDate& issued)
{
    const VornIni settings(dm.exeDir());
    const QString folder = settings.exportPath();
    const bool dopUnn = settings.dopUnn();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        op.tell(Operator::Notice::Error, ErrorCaption, QStringLiteral("Путь не существует! Задайте другой путь."));
        return 0;
    }

    ExportRun run(dm, op, QDir(folder), dopUnn, issued);
    std::set<InvoiceKey> taken;   // an invoice listed on several rows
    const int rows = list.rowCount();
    for (list.first(); !list.eof(); list.next()) {
        op.progress(int((qint64(list.recNo()) + 1) * 100 / rows));
        const InvoiceListRow row = dm.InvoiceListRowAt(list.recNo());
        if (!row.pick || !taken.insert(row.key).second)
            continue;
        const Next next = run.exportInvoice(row);
        if (next == Next::End)
            return run.written();
        if (next == Next::Summary)
            break;
    }
    run.tellSummary();
    return run.written();
}
