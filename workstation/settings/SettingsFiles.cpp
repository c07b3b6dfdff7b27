/*
 * Reads and writes the workstation's two settings files in a given folder: Vorn.ini through an ini
 * file wrapper, and blankCode.xml through a QDom tree. The VornIni getters each read one key
 * through the wrapper. Each setter and saveSettings validates first, then applies the change to
 * the document as loaded and saves the whole document. BlankCodes needs load() before itemFor,
 * setItem or save. setItem changes only the tree in memory, while save drops default entries,
 * serializes by hand and replaces the file. RemoveStaleSaveFiles clears leftover temporary files
 * for both files.
 */
#include "SettingsFiles.h"

#include "text/Cp1251.h"
#include "text/FileErrors.h"
#include "text/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {

// Adds a slash only when the folder lacks one at its end, so "dir" and "dir/" both give
// "dir/name".
QString inFolder(const QString& folder, QStringView name)
{
    return folder.endsWith(u'/') ? folder + name.toString() : folder + u'/' + name.toString();
}

// Section and key names of Vorn.ini. The key Value recurs under several sections, so a setting is
// named by its section and key together.
const QString SecPath = QStringLiteral("Path");
const QString SecProxy = QStringLiteral("Proxy");
const QString SecDopUnn = QStringLiteral("DopUNN");
const QString SecVisible = QStringLiteral("Visible");
const QString SecNumber = QStringLiteral("Number");
const QString SecStatus = QStringLiteral("Status");
const QString KeyPath = QStringLiteral("Path");
const QString KeyIp = QStringLiteral("Ip");
const QString KeySocket = QStringLiteral("Socket");
const QString KeyLogin = QStringLiteral("Login");
const QString KeyPassword = QStringLiteral("Password");
const QString KeyValue = QStringLiteral("Value");
const QString KeyStartNumber = QStringLiteral("StartNumber");
const QString KeyRemote = QStringLiteral("Remote");

} // namespace

// ---- VornIni --------------------------------------------------------------------------

VornIni::VornIni(const QString& folder) : file_(inFolder(folder, FileName), ini::Options{.ownerOnly = true}) {}

QString VornIni::exportPath() const { return file_.readString(SecPath, KeyPath); }
QString VornIni::proxyIp() const { return file_.readString(SecProxy, KeyIp); }
QString VornIni::proxySocket() const { return file_.readString(SecProxy, KeySocket); }
QString VornIni::proxyLogin() const { return file_.readString(SecProxy, KeyLogin); }
QString VornIni::proxyPassword() const { return file_.readString(SecProxy, KeyPassword); }
bool VornIni::dopUnn() const
{
    // Off for an empty value, "0" and "false" in any case; anything else is on. No value
    // aborts the export that asks for it.
    const QString v = file_.readString(SecDopUnn, KeyValue).trimmed();
    return !(v.isEmpty() || v == u"0" || v.compare(u"false", Qt::CaseInsensitive) == 0);
}
// A missing key reads as 0.
int VornIni::visible() const { return file_.readInteger(SecVisible, KeyValue, 0); }
QString VornIni::startNumberText() const
{
    // Raw text, with DefaultStartNumber when the key is absent. startNumber() parses and checks
    // it.
    return file_.readString(SecNumber, KeyStartNumber, DefaultStartNumber.toString());
}
qint64 VornIni::startNumber() const
{
    const QString text = startNumberText();
    bool ok = false;
    // The text is trimmed, so padding in the file is accepted. toLongLong fails on empty text or
    // any non-digit such as "12a", and the error message quotes the untrimmed text.
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Both bounds are inclusive: 1 and 9999990000 pass, while 0, negatives and 9999990001 throw
    // AppError.
    if (!ok || n < 1 || n > 9999990000LL)
        throw AppError(QStringLiteral("В файле Vorn.ini, раздел [Number], ключ StartNumber задано значение «%1»: "
                                      "нужно целое число от 1 до 9999990000.")
                           .arg(text));
    return n;
}
bool VornIni::remoteStatus() const { return file_.readBool(SecStatus, KeyRemote, false); }

void VornIni::write(const QString& section, const QString& key, const QString& value)
{
    // The value is validated before the file is loaded, so a rejected section, key or value throws
    // IniError and leaves the file untouched.
    if (const QString reason = ini::IniDocument::invalidReason(section, key, value); !reason.isEmpty())
        throw ini::IniError(QStringLiteral("Ошибка записи файла %1: %2").arg(path(), reason).toStdString());
    ini::IniDocument doc = file_.load();
    // A file created here begins with section Path, as every writer of the file does.
    if (!QFileInfo::exists(path()))
        doc.ensureSection(SecPath);
    doc.setValue(section, key, value);
    file_.save(doc);
}

void VornIni::setExportPath(const QString& value) { write(SecPath, KeyPath, value); }
void VornIni::setProxyIp(const QString& value) { write(SecProxy, KeyIp, value); }
void VornIni::setProxySocket(const QString& value) { write(SecProxy, KeySocket, value); }
// Flags are stored as "-1" for on and "0" for off. dopUnn() reads "-1" back as on because only
// empty text, "0" and "false" count as off.
void VornIni::setDopUnn(bool value) { write(SecDopUnn, KeyValue, value ? QStringLiteral("-1") : QStringLiteral("0")); }
void VornIni::setVisible(int value) { write(SecVisible, KeyValue, QString::number(value)); }
void VornIni::setStartNumberText(const QString& value) { write(SecNumber, KeyStartNumber, value); }
void VornIni::setRemoteStatus(bool value) { write(SecStatus, KeyRemote, value ? QStringLiteral("-1") : QStringLiteral("0")); }

void VornIni::saveSettings(const VornSettings& v)
{
    // Writes all seven settings in one load and save. keys and values are parallel arrays, so
    // entry i of one belongs to entry i of the other, and both must keep the same order and
    // length.
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    const std::pair<const QString*, const QString*> keys[] = {
        {&SecPath, &KeyPath}, {&SecProxy, &KeyIp}, {&SecProxy, &KeySocket}, {&SecDopUnn, &KeyValue},
        {&SecVisible, &KeyValue}, {&SecNumber, &KeyStartNumber}, {&SecStatus, &KeyRemote}};
    const QString values[] = {v.exportPath, v.proxyIp, v.proxySocket, flag(v.dopUnn),
                              QString::number(v.visible), v.startNumber, flag(v.remoteStatus)};
    // Every pair is checked before anything is loaded, so one rejected value aborts the whole save
    // and none of the seven is written.
    for (size_t i = 0; i < std::size(keys); ++i)
        if (const QString reason = ini::IniDocument::invalidReason(*keys[i].first, *keys[i].second, values[i]);
            !reason.isEmpty())
            throw ini::IniError(QStringLiteral("Ошибка записи файла %1: %2").arg(path(), reason).toStdString());
    ini::IniDocument doc = file_.load();
    // Checked before save() creates the file, so only a file that did not yet exist gets Path
    // first.
    if (!QFileInfo::exists(path()))
        doc.ensureSection(SecPath);
    for (size_t i = 0; i < std::size(keys); ++i)
        doc.setValue(*keys[i].first, *keys[i].second, values[i]);
    file_.save(doc);
}

bool VornIni::convertLegacyIfNeeded()
{
    // A trimmed line in "[...]" form shows the file already has sections, and nothing is changed.
    // Otherwise the lines are read by position: the first is the export path, the second the proxy
    // IP, the third the proxy socket.
    const QStringList lines = text::readLinesCp1251(path());
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']'))
            return false;
    }
    // The old file is replaced only once the new one is complete: a failed write loses nothing.
    ini::IniDocument doc;
    // QStringList::value gives an empty string for a missing index, so a legacy file with fewer
    // than three lines, or none, still converts with empty values.
    doc.setValue(SecPath, KeyPath, lines.value(0));
    doc.setValue(SecProxy, KeyIp, lines.value(1));
    doc.setValue(SecProxy, KeySocket, lines.value(2));
    // Settings the positional layout does not hold get fixed starting values: both flags off,
    // Visible 0 and the default start number. Proxy login and password are not written.
    doc.setValue(SecDopUnn, KeyValue, QStringLiteral("0"));
    doc.setValue(SecVisible, KeyValue, QStringLiteral("0"));
    doc.setValue(SecNumber, KeyStartNumber, DefaultStartNumber.toString());
    doc.setValue(SecStatus, KeyRemote, QStringLiteral("0"));
    file_.save(doc);
    // true tells the caller the file was rewritten into sections.
    return true;
}

// ---- BlankCodes -----------------------------------------------------------------------

namespace {

// Element names of blankCode.xml. The root element's divisionList child holds division elements,
// each with kodSkl and item children.
const QString TagDivisionList = QStringLiteral("divisionList");
const QString TagDivision = QStringLiteral("division");
const QString TagKodSkl = QStringLiteral("kodSkl");
const QString TagItem = QStringLiteral("item");

// Decimal only, with surrounding whitespace allowed. Empty text or "1.5" gives nullopt rather than
// 0, so a bad entry is told apart from index 0.
std::optional<int> parseWholeNumber(const QString& s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

// Linear search with an exact text comparison against the decimal form of the code, so "010" in
// the file does not match 10. The first matching division wins.
QDomElement findDivision(const QDomElement& list, const QString& kodSkl)
{
    if (list.isNull())
        return {};
    for (QDomElement d = list.firstChildElement(TagDivision); !d.isNull(); d = d.nextSiblingElement(TagDivision)) {
        if (d.firstChildElement(TagKodSkl).text() == kodSkl)
            return d;
    }
    return {};
}

// Every existing child, including comments and nested elements, is removed first, so the element
// ends up holding exactly the new text.
void setText(QDomDocument& doc, QDomElement& element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    element.appendChild(doc.createTextNode(text));
}

// Text as it was read: a carriage return would come back as a line feed unless written as
// a character reference.
void writeText(QXmlStreamWriter& w, const QString& text)
{
    // For "a\rb" the parts are "a" and "b", written as a, &#13;, b. A leading or trailing \r
    // leaves an empty part, which is skipped but still gets its reference.
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
}

// Only direct children count. An element whose text sits inside a child element is still indented.
bool holdsText(const QDomElement& e)
{
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() || n.isCDATASection() || n.isEntityReference())
            return true;
    return false;
}

// Copies the DOM to the writer node by node and recursively, keeping attributes, CDATA, entity
// references, comments and processing instructions. Other node kinds fall to default and are
// dropped, which is why serialize writes the DTD itself.
void writeChildren(QXmlStreamWriter& w, const QDomNode& parent)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        switch (n.nodeType()) {
        case QDomNode::ElementNode: {
            const QDomElement e = n.toElement();
            w.writeStartElement(e.tagName());
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                w.writeAttribute(a.name(), a.value());
            }
            // Inside an element that holds text no whitespace is added: it would join the text.
            const bool formatting = w.autoFormatting();
            if (holdsText(e))
                w.setAutoFormatting(false);
            writeChildren(w, e);
            w.writeEndElement();
            // The earlier setting is restored after the end tag, so the siblings of a text-holding
            // element are indented again.
            w.setAutoFormatting(formatting);
            break;
        }
        case QDomNode::TextNode:
            writeText(w, n.nodeValue());
            break;
        case QDomNode::CDATASectionNode:
            w.writeCDATA(n.nodeValue());
            break;
        case QDomNode::EntityReferenceNode:
            w.writeEntityReference(n.nodeName());
            break;
        case QDomNode::CommentNode:
            w.writeComment(n.nodeValue());
            break;
        case QDomNode::ProcessingInstructionNode:
            // Target "xml" is the declaration read from the file; ours replaces it.
            if (const QDomProcessingInstruction pi = n.toProcessingInstruction(); pi.target() != u"xml")
                w.writeProcessingInstruction(pi.target(), pi.data());
            break;
        default:
            break;
        }
    }
}

// The document as UTF-8 with its own declaration. Not QDomDocument::toByteArray: QDom ends
// every processing instruction with a line break, which inside an element joins the text
// after it, so "<kodSkl><?pi?>10</kodSkl>" would read back as kodSkl "\n10". Indentation
// goes only where an element holds no text.
QByteArray serialize(const QDomDocument& doc)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    // A DOCTYPE is kept only when it has a name. QDom renders it to text, and the trimmed text is
    // written before the content.
    if (const QDomDocumentType type = doc.doctype(); !type.name().isEmpty()) {
        QString dtd;
        QTextStream stream(&dtd);
        type.save(stream, 0);
        stream.flush();
        w.writeDTD(dtd.trimmed());
    }
    // Passing the document node walks its top-level children, the root element included.
    writeChildren(w, doc);
    w.writeEndDocument();
    return bytes;
}

} // namespace

BlankCodes::BlankCodes(const QString& folder) : path_(inFolder(folder, FileName)) {}

bool BlankCodes::exists() const
{
    // Both a missing path and a folder give false. load() turns that into its missing-file error.
    return QFileInfo(path_).isFile();
}

void BlankCodes::load()
{
    if (!exists())
        throw BlankCodeError("Нет файла blankCode.xml.");
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw BlankCodeError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path_, text::fileErrorText(file)).toStdString());
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open, so the device error is checked again after readAll.
    if (file.error() != QFileDevice::NoError)
        throw BlankCodeError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path_, text::fileErrorText(file)).toStdString());

    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // Parsing into a local document means a malformed file leaves doc_ and loaded_ as they were,
    // so an earlier successful load stays usable.
    if (!doc.setContent(bytes, &message, &line, &column))
        throw BlankCodeError(QStringLiteral("Ошибка XML в файле %1, строка %2, позиция %3: %4")
                                 .arg(path_)
                                 .arg(line)
                                 .arg(column)
                                 .arg(message)
                                 .toStdString());
    doc_ = doc;
    loaded_ = true;
}

void BlankCodes::requireLoaded() const
{
    // Calling before load() is a programming error, so it throws logic_error rather than
    // BlankCodeError.
    if (!loaded_)
        throw std::logic_error("BlankCodes: load() was not called");
}

// Gives 0 when the file has no divisionList or no division for the code. A division without an
// item reads as empty text and throws. Item "3" gives 3 when FormCodes has more than three
// entries, and 0 otherwise.
int BlankCodes::itemFor(qint64 kodSkl) const
{
    requireLoaded();
    const QDomElement list = doc_.documentElement().firstChildElement(TagDivisionList);
    const QDomElement division = findDivision(list, QString::number(kodSkl));
    if (division.isNull())
        return 0;
    const QString item = division.firstChildElement(TagItem).text();
    const std::optional<int> n = parseWholeNumber(item);
    if (!n)
        throw BlankCodeError(QStringLiteral("Код бланка подразделения %1 в файле blankCode.xml "
                                            "не является целым числом: '%2'")
                                 .arg(kodSkl)
                                 .arg(item)
                                 .toStdString());
    // An index FormCodes does not have falls back to the default blank.
    return (*n >= 0 && *n < int(FormCodes.size())) ? *n : 0;
}

QString BlankCodes::blankCodeFor(qint64 kodSkl) const
{
    // itemFor returns either 0 or an index below FormCodes.size().
    return FormCodes[size_t(itemFor(kodSkl))].code.toString();
}

// Creates whatever is missing (divisionList, the division with its kodSkl, the item), then
// overwrites the item's text. Nothing reaches disk until save(). The index is stored unchecked,
// and itemFor later maps one outside FormCodes to 0.
void BlankCodes::setItem(qint64 kodSkl, int index)
{
    requireLoaded();
    QDomElement root = doc_.documentElement();
    QDomElement list = root.firstChildElement(TagDivisionList);
    if (list.isNull())
        list = root.appendChild(doc_.createElement(TagDivisionList)).toElement();
    const QString id = QString::number(kodSkl);
    QDomElement division = findDivision(list, id);
    if (division.isNull()) {
        division = list.appendChild(doc_.createElement(TagDivision)).toElement();
        QDomElement k = division.appendChild(doc_.createElement(TagKodSkl)).toElement();
        setText(doc_, k, id);
    }
    QDomElement item = division.firstChildElement(TagItem);
    if (item.isNull())
        item = division.appendChild(doc_.createElement(TagItem)).toElement();
    setText(doc_, item, QString::number(index));
}

void BlankCodes::save()
{
    requireLoaded();
    QDomElement list = doc_.documentElement().firstChildElement(TagDivisionList);
    if (!list.isNull()) {
        // Walks backwards and takes the previous sibling before any removal, so removing d does
        // not break the walk. Items of exactly "0" or "-1" are dropped because itemFor gives 0 for
        // both, just as for a division that is absent.
        for (QDomElement d = list.lastChildElement(TagDivision); !d.isNull();) {
            QDomElement previous = d.previousSiblingElement(TagDivision);
            const QString item = d.firstChildElement(TagItem).text();
            if (item == u"0" || item == u"-1")
                list.removeChild(d);
            d = previous;
        }
    }
    // Serialized after pruning, so the dropped divisions never reach the file.
    const QByteArray bytes = serialize(doc_);

    // Replaced as Vorn.ini is, so that a killed save leaves a temporary file of the one
    // naming that start-up removes.
    try {
        text::replaceFile(path_, bytes, {.removeStale = true});
    } catch (const text::FileWriteError& e) {
        // The write error is rethrown as BlankCodeError with its message, so callers handle one
        // error type for blankCode.xml.
        throw BlankCodeError(e.message());
    }
}

// ---- temporary files ---------------------------------------------------------------------

void RemoveStaleSaveFiles(const QString& folder)
{
    // Paths are built with inFolder, as the constructors build them, so for the same folder they
    // name the same two files.
    text::removeStaleTemporaryFiles(inFolder(folder, VornIni::FileName));
    text::removeStaleTemporaryFiles(inFolder(folder, BlankCodes::FileName));
}
