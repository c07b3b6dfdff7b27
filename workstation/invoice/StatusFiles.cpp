/*
 * Handles both files of the status exchange. BuildStatusRequest writes the request from the
 * database's senders and invoices, and SaveStatusFile replaces the file on disk. ReadStatusAnswer
 * parses an answer file into a StatusAnswer without touching the database, and ImportStatusAnswer
 * then writes its statuses within one transaction. Because reading validates the whole answer
 * before any write happens, a malformed file stores nothing. The `nodes` count set while reading
 * is the denominator of the import's progress.
 */
#include "StatusFiles.h"

#include "UtilUnit.h"
#include "text/FileErrors.h"
#include "text/FileReplace.h"
#include "XmlEscape.h"
#include "uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// ---- request ---------------------------------------------------------------------------

// The request is written by hand: QXmlStreamWriter ends its lines with LF alone and names
// the encoding in the declaration, and the file has CR LF and a declaration without one.

// A value that holds a character XML cannot carry refuses the whole file.
void appendAttribute(QByteArray& out, const char* name, const QString& value)
{
    // Escapes into a QString first, then appends it as UTF-8. A refused character abandons the
    // whole request.
    out += ' ';
    out += name;
    out += "=\"";
    QString escaped;
    if (appendXmlEscaped(escaped, value, XmlPlace::Attribute))
        throw StatusFileError(QStringLiteral("Значение «%1» содержит управляющий символ, недопустимый в XML").arg(value));
    out += escaped.toUtf8();
    out += '"';
}

// ---- answer ----------------------------------------------------------------------------

std::optional<QString> attribute(const QXmlStreamAttributes& attributes, QStringView name)
{
    // Matches the qualified name exactly and case-sensitively, and the first match wins. Absence
    // (nullopt) is kept apart from an empty value.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.qualifiedName() == name)
            return a.value().toString();
    return std::nullopt;
}

// A decimal integer: optional sign, digits (leading zeros allowed), surrounding blanks.
std::optional<qint64> decimalInteger(const QString& text)
{
    // For example " -007 " gives -7. "+" alone, "1e3" and text beyond the qint64 range (toLongLong
    // fails) give nullopt.
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Refuses any sign, even "+5", and anything above `max`, so the result lies in 0..max. With max
// 255, "256" gives nullopt.
std::optional<qint64> wholeNumber(const QString& text, qint64 max)
{
    const QString t = text.trimmed();
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        return std::nullopt;
    const std::optional<qint64> v = decimalInteger(t);
    return v && *v <= max ? v : std::nullopt;
}

// dd.mm.yyyy[ hh:mm[:ss]] or yyyy-mm-dd[(T| )hh:mm[:ss]].
std::optional<QDateTime> statusDate(const QString& text)
{
    // Day and month take one or two digits in the dotted form, exactly two in the ISO form. A
    // match only fixes the shape; impossible days or times are caught by the validity checks
    // below.
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = dmy.match(t);
    int day = 0, month = 0, year = 0;
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else {
        m = iso.match(t);
        if (!m.hasMatch())
            return std::nullopt;
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    }
    const QDate date(year, month, day);
    // Both expressions keep the time in groups 4 to 6. Missing seconds mean 0, and a missing time
    // means midnight.
    const QTime time = m.capturedLength(4) > 0
        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0)
        : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString quoted(const std::optional<QString>& value)
{
    // Keeps absent apart from empty in messages: an empty value shows as «» and an absent one as
    // "(нет)".
    return value ? QStringLiteral("«%1»").arg(*value) : QStringLiteral("(нет)");
}

class AnswerReader {
public:
    AnswerReader(QIODevice* device, const QString& path) : r_(device), path_(path) {}

    StatusAnswer read()
    {
        // Nothing but a plain document: no DTD, so no entity is declared or fetched.
        while (!r_.atEnd() && r_.readNext() != QXmlStreamReader::StartElement)
            if (r_.tokenType() == QXmlStreamReader::DTD)
                fail(QStringLiteral("в файле есть объявление DTD; такие файлы не принимаются"));
        // Running out of tokens before any element leaves the reader without an error, which
        // syntaxError words as "no XML document".
        if (r_.tokenType() != QXmlStreamReader::StartElement)
            syntaxError();
        bool invoicesSeen = false;
        // Only the first `invoices` under the root is read. Later ones and any other elements are
        // skipped.
        while (r_.readNextStartElement()) {
            if (!invoicesSeen && r_.qualifiedName() == u"invoices") {
                invoicesSeen = true;
                readInvoices();
            } else {
                r_.skipCurrentElement();
            }
        }
        // Reading on to the end makes malformed content after the root an error too.
        while (!r_.atEnd())
            r_.readNext();
        if (r_.hasError())
            syntaxError();
        return std::move(answer_);
    }

private:
    void readInvoices()
    {
        while (r_.readNextStartElement()) {
            // Every child of `invoices` takes a position, even one that is skipped, so `nodes`
            // ends as the total child count.
            const int position = answer_.nodes++;
            if (r_.qualifiedName() != u"sender") {
                r_.skipCurrentElement();
                continue;
            }
            readSender(position);
        }
    }

    void readSender(int position)
    {
        StatusAnswerSender s;
        s.position = position;
        const QXmlStreamAttributes a = r_.attributes();
        const std::optional<QString> unn = attribute(a, u"senderunn");
        const std::optional<QString> dop = attribute(a, u"senderdopunn");
        s.unnText = quoted(unn);
        s.dopUnnText = dop.value_or(QString());
        if (unn)
            s.unn = *unn;
        // An empty number stands for 1. A non-integer, or a value outside qint32, refuses the
        // file.
        if (dop) {
            if (dop->isEmpty()) {
                s.dopUnn = 1;   // the empty text matches an enterprise without a branch number
            } else {
                const std::optional<qint64> v = decimalInteger(*dop);
                if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
                    fail(senderLabel(s) + QStringLiteral(": доп. номер отправителя %1 не является целым числом")
                                              .arg(quoted(dop)));
                s.dopUnn = qint32(*v);
            }
        }
        // readInvoice reads only attributes, so each invoice, like any other child, is skipped to
        // its end tag afterwards.
        while (r_.readNextStartElement()) {
            if (r_.qualifiedName() == u"invoice")
                s.invoices.push_back(readInvoice(s));
            r_.skipCurrentElement();
        }
        answer_.senders.push_back(std::move(s));
    }

    StatusAnswerInvoice readInvoice(const StatusAnswerSender& s)
    {
        const QXmlStreamAttributes a = r_.attributes();
        const std::optional<QString> year = attribute(a, u"compilingYear");
        const std::optional<QString> number = attribute(a, u"number");
        const std::optional<QString> status = attribute(a, u"invstatus");
        const std::optional<QString> date = attribute(a, u"statusdate");
        const auto where = [&] { return senderLabel(s) + QStringLiteral(", ЭСЧФ номер ") + quoted(number); };

        StatusAnswerInvoice inv;
        // The number may carry a sign. The year must fit 0..32767, so the qint16 cast cannot wrap.
        const std::optional<qint64> n = number ? decimalInteger(*number) : std::nullopt;
        if (!n)
            fail(where() + QStringLiteral(": номер ЭСЧФ не является целым десятичным числом"));
        inv.key.number = *n;
        const std::optional<qint64> y = year ? wholeNumber(*year, 32767) : std::nullopt;
        if (!y)
            fail(where() + QStringLiteral(": год %1 не является целым числом от 0 до 32767").arg(quoted(year)));
        inv.key.compilingYear = qint16(*y);
        // An empty status clears the status and its date; an absent one stores NULL with
        // whatever date there is.
        const bool cleared = status && status->isEmpty();
        if (status && !cleared) {
            const std::optional<qint64> v = wholeNumber(*status, 255);
            if (!v)
                fail(where() + QStringLiteral(": статус %1 не является целым числом от 0 до 255").arg(quoted(status)));
            inv.status = int(*v);
        }
        if (date && !cleared) {
            inv.date = statusDate(*date);
            if (!inv.date)
                fail(where() + QStringLiteral(": дата статуса %1 не является датой (дд.мм.гггг или гггг-мм-дд, "
                                              "со временем чч:мм[:сс] или без него)")
                                   .arg(quoted(date)));
        }
        return inv;
    }

    QString senderLabel(const StatusAnswerSender& s) const
    {
        QString label = QStringLiteral("отправитель с УНП ") + s.unnText;
        if (!s.dopUnnText.isEmpty())
            label += QStringLiteral(" (доп. номер «%1»)").arg(s.dopUnnText);
        return label;
    }

    // The reader's current line is reported, so the message points to the element being read.
    [[noreturn]] void fail(const QString& what)
    {
        throw StatusFileError(QStringLiteral("Файл ответа %1 не принят, статусы не записаны. Строка %2, %3.")
                                  .arg(QDir::toNativeSeparators(path_))
                                  .arg(r_.lineNumber())
                                  .arg(what));
    }

    [[noreturn]] void syntaxError()
    {
        QString why;
        // Each reader error kind is mapped to one message; only a premature end and no error at
        // all get their own wording.
        switch (r_.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            why = QStringLiteral("файл обрывается до конца документа");
            break;
        case QXmlStreamReader::NoError:
            why = QStringLiteral("в файле нет XML-документа");
            break;
        default:
            why = QStringLiteral("файл не является правильным XML-документом");
            break;
        }
        throw StatusFileError(QStringLiteral("Файл ответа %1 не прочитан: %2 (строка %3, позиция %4).")
                                  .arg(QDir::toNativeSeparators(path_), why)
                                  .arg(r_.lineNumber())
                                  .arg(r_.columnNumber()));
    }

    QXmlStreamReader r_;
    QString path_;
    StatusAnswer answer_;
};

} // namespace

std::optional<QByteArray> BuildStatusRequest(TDM& dm, const QDate& first, const QDate& second, bool withSigned,
                                             const StatusFileProgress& progress)
{
    // Without senders there is no request, and the caller gets nullopt instead of an empty file.
    const std::vector<StatusSender> list = dm.ReadStatusSenders(first, second);
    if (list.empty())
        return std::nullopt;

    QByteArray out;
    out.reserve(1 << 16);
    // CR LF line endings and two blanks of indentation per level.
    out += "<?xml version=\"1.0\"?>\r\n<root>\r\n  <invoices>\r\n";
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        if (progress)
            progress(int(qint64(i + 1) * 100 / n));
        const StatusSender& s = list[size_t(i)];
        out += "    <sender";
        appendAttribute(out, "senderunn", s.unn);
        // An absent branch number becomes an empty attribute.
        appendAttribute(out, "senderdopunn", s.dopUnn ? QString::number(*s.dopUnn) : QString());
        const std::vector<StatusRequestInvoice> invoices =
            dm.ReadStatusRequestInvoices(s.idPredpr, first, second, withSigned);
        // A sender without invoices is written self-closing.
        if (invoices.empty()) {
            out += "/>\r\n";
            continue;
        }
        out += ">\r\n";
        for (const StatusRequestInvoice& inv : invoices) {
            out += "      <invoice compilingYear=\"";
            out += QByteArray::number(inv.compilingYear);
            out += "\" number=\"";
            // The number is zero-padded to ten places, and status and date are left empty for the
            // answer to fill.
            out += ZeroPad(10, inv.number).toLatin1();
            out += "\" invstatus=\"\" statusdate=\"\"/>\r\n";
        }
        out += "    </sender>\r\n";
    }
    out += "  </invoices>\r\n</root>\r\n";
    return out;
}

void SaveStatusFile(const QString& path, const QByteArray& bytes)
{
    try {
        // Only a write error is re-thrown as StatusFileError with the same message; any other
        // exception passes on.
        text::replaceFile(path, bytes);
    } catch (const text::FileWriteError& e) {
        throw StatusFileError(e.message());
    }
}

StatusAnswer ReadStatusAnswer(const QString& path)
{
    const QFileInfo info(path);
    // The size limit is checked only for an existing regular file; any other path reaches open,
    // which reports its own error.
    if (info.exists() && info.isFile() && info.size() > kMaxAnswerFileSize)
        throw StatusFileError(QStringLiteral("Файл ответа %1 больше 64 МБ и не читается.")
                                  .arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StatusFileError(QStringLiteral("Не удалось открыть файл %1: %2")
                                  .arg(QDir::toNativeSeparators(path), text::fileErrorText(file)));
    return AnswerReader(&file, path).read();
}

StatusImportResult ImportStatusAnswer(TDM& dm, const StatusAnswer& answer, const StatusFileProgress& progress)
{
    StatusImportResult result;
    // Committed only after every sender is handled, so an exception on the way leaves the writes
    // uncommitted.
    db::Connection::Transaction transaction(dm.MDBConnect);
    for (const StatusAnswerSender& s : answer.senders) {
        if (progress)
            progress(int(qint64(s.position + 1) * 100 / answer.nodes));
        // A sender matching no enterprise is dropped silently and is not listed in the summary.
        const std::vector<qint32> ids = dm.FindStatusSender(s.unn, s.dopUnn);
        if (ids.empty())
            continue;
        if (ids.size() > 1) {
            result.ambiguous.push_back({s.unnText, s.dopUnnText, int(ids.size()), int(s.invoices.size())});
            continue;
        }
        // `idSender` is a qint16, so an id outside its range is skipped instead of being
        // truncated.
        if (ids.front() < -32768 || ids.front() > 32767)
            continue;   // no invoice can carry this sender
        for (const StatusAnswerInvoice& inv : s.invoices) {
            InvoiceKey key = inv.key;
            key.idSender = qint16(ids.front());
            // Only writes that report success are counted.
            if (dm.WriteAnswerStatus(key, inv.status, inv.date))
                ++result.stored;
        }
    }
    transaction.commit();
    return result;
}

// One sentence per ambiguous sender follows the opening line; skipped unmatched senders are not
// mentioned.
QString StatusImportSummary(const StatusImportResult& result)
{
    QString text = QStringLiteral("Обновление статусов завершено");
    for (const StatusImportResult::Skipped& s : result.ambiguous) {
        text += QStringLiteral("\nОтправителю с УНП %1").arg(s.unn);
        if (!s.dopUnn.isEmpty())
            text += QStringLiteral(" (доп. номер «%1»)").arg(s.dopUnn);
        text += QStringLiteral(" соответствует несколько предприятий (%1); его ЭСЧФ (%2) пропущены.")
                    .arg(s.enterprises)
                    .arg(s.invoices);
    }
    return text;
}
