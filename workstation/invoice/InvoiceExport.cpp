#include "InvoiceExport.h"

#include "InvoiceXml.h"
#include "MessageBoxes.h"
#include "SettingsFiles.h"
#include "db/DbError.h"
#include "text/FileReplace.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>
#include <algorithm>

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

} // namespace

int ExportInvoices(db::Dataset& list, TDM& dm, QWidget* owner, const ExportProgress& progress,
                   const QDate& issued)
{
    const VornIni settings(dm.exeDir());
    const QString folder = settings.exportPath();
    const bool dopUnn = settings.dopUnn();

    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                        QStringLiteral("Путь не существует! Задайте другой путь."));
        return 0;
    }
    const QDir dir(folder);

    int written = 0;
    int failed = 0; // picked invoices that got no file
    std::set<InvoiceKey> taken; // an invoice listed on several rows
    const int rows = list.rowCount();
    for (list.first(); !list.eof(); list.next()) {
        if (progress)
            progress(int((qint64(list.recNo()) + 1) * 100 / rows));
        const InvoiceListRow row = dm.InvoiceListRowAt(list.recNo());
        if (!row.pick)
            continue;
        const InvoiceKey key = row.key;
        if (!taken.insert(key).second)
            continue;
        const QString fullNumber = TDM::FullInvoiceNumber(row.senderUNP, key.compilingYear, key.number);
        const qint64 type = row.documentType;

        try {
            if ((type == 2 || type == 4) && !dm.CheckRefund(key)
                && TrimBlanksAndControls(row.description).isEmpty()) {
                ++failed;
                ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                                fullNumber + QStringLiteral("\n\r")
                                    + QStringLiteral("Для дополнительной ЭСЧФ должно быть заполнено поле "
                                                     "\"Доп. сведения\" или проставлен признак возврата у документа."));
                continue;
            }
            if (type == 2 && TrimBlanksAndControls(row.invoice).isEmpty()) {
                ++failed;
                ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                                fullNumber + QStringLiteral("\n\r")
                                    + QStringLiteral("Ссылка на исходную ЭСЧФ не заполнена"));
                break;
            }
            if (!isFileableNumber(fullNumber))
                throw ExportError(QStringLiteral("номер ЭСЧФ должен состоять из 9 цифр УНП, «-», 4 цифр "
                                                 "года, «-» и 10 цифр номера; файл не записан"));
            const QByteArray document = BuildInvoiceXML(dm.ReadInvoiceForXml(key), dopUnn, issued);
            text::replaceFile(dir.filePath(fullNumber + QStringLiteral(".xml")), document);
            ++written;
        } catch (const text::FileWriteError& e) {
            // A full disk or a folder that cannot take files fails every further invoice too:
            // the run ends here with one box.
            ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                            e.message() + QStringLiteral(". Выгрузка остановлена. Счёт-фактур выгружено: ")
                                + QString::number(written));
            return written;
        } catch (const db::DbError& e) {
            // A busy or unreachable database would fail every further invoice after another
            // wait: the run ends here with one box.
            if (e.isUnavailable()) {
                ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                                e.unavailableText() + QStringLiteral(" Выгрузка остановлена. Счёт-фактур выгружено: ")
                                    + QString::number(written));
                return written;
            }
            ++failed;
            ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                            QStringLiteral("Ошибка при создании ЭСЧФ ") + fullNumber
                                + QStringLiteral(", с текстом: ") + e.message());
        } catch (const std::exception& e) {
            ++failed;
            ui::showMessage(owner, ui::BoxKind::Error, ErrorCaption,
                            QStringLiteral("Ошибка при создании ЭСЧФ ") + fullNumber
                                + QStringLiteral(", с текстом: ") + errorText(e));
        }
    }

    if (failed == 0)
        ui::showMessage(owner, ui::BoxKind::Information, InfoCaption,
                        QStringLiteral("Операция завершена успешно. Счёт-фактур выгружено: ") + QString::number(written));
    else
        ui::showMessage(owner, ui::BoxKind::Warning, WarningCaption,
                        QStringLiteral("Выгрузка завершена с ошибками. Счёт-фактур выгружено: %1. "
                                       "Не выгружено из-за ошибок: %2.")
                            .arg(written)
                            .arg(failed));
    return written;
}
