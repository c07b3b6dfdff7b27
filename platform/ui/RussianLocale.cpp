/*
 * Makes Russian (Belarus) the default locale. Installs Qt's qtbase translation for it when that
 * loads from Qt's translations directory; otherwise Qt's texts stay as they are.
 */
#include "RussianLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

QLocale russianLocale()
{
    return QLocale(QLocale::Russian, QLocale::Belarus);
}

void setUpRussian(QCoreApplication& app)
{
    const QLocale russian = russianLocale();
    QLocale::setDefault(russian);
    // The translator lives as long as the application.
    auto* qtTranslator = new QTranslator(&app);
    // A translator that fails to load is deleted at once rather than left parented to the
    // application.
    if (qtTranslator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
}

} // namespace ui
