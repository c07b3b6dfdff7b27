/*
 * Implements the helpers declared in UtilUnit.h: zero padding, the fixed code-to-name tables of
 * invoice statuses and types, and the executable's folder, on which FileBesideExecutable builds.
 */
#include "UtilUnit.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ZeroPad(quint8 width, qint64 value)
{
    QString s = QString::number(value);
    // Pads only when the text is shorter: width 4 and value 7 turn "7" into "0007", while a
    // five-digit value comes back unchanged.
    if (s.size() < width)
        s.prepend(QString(width - s.size(), u'0'));
    return s;
}

QString InvoiceStatusName(quint8 status)
{
    switch (status) {
    case 0: return QStringLiteral("Нет данных");
    case 1: return QStringLiteral("В разработке");
    case 2: return QStringLiteral("В разработке.Ошибка");
    case 3: return QStringLiteral("Выставлен");
    case 4: return QStringLiteral("На согласовании");
    case 5: return QStringLiteral("Выставлен.Подписан");
    case 6: return QStringLiteral("Аннулирован");
    case 7: return QStringLiteral("Выставлен.Аннулирован");
    case 8: return QStringLiteral("Не найдено");
    case 9: return QStringLiteral("Ошибка");
    default: return QStringLiteral("Неизвестный статус");
    }
}

QString InvoiceTypeName(quint8 docType)
{
    switch (docType) {
    case 1: return QStringLiteral("Исходный");
    case 2: return QStringLiteral("Дополнительный");
    case 3: return QStringLiteral("Исправленный");
    case 4: return QStringLiteral("Доп. без ссылки");
    default: return QStringLiteral("Неизвестный тип ЭСЧФ");
    }
}

QString ExecutableDir()
{
    QString dir = QCoreApplication::instance()
                      ? QCoreApplication::applicationDirPath()
                      : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    // Strips trailing slashes but stops at one character, so the root folder stays "/" rather than
    // becoming empty.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

QString FileBesideExecutable(const QString& name)
{
    const QString dir = ExecutableDir();
    // ExecutableDir ends in a slash only for the root "/", where adding another would give
    // "//name".
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}
