#pragma once
// The language of both programs, set up once right after the QApplication is made: Russian
// as the default locale (month and day names of the date pickers' calendars, Qt's own
// dialogs) and Qt's Russian translations of its standard texts. GUI thread only.
//
// The Russian locale's decimal separator is ','. Amounts and dates never go through QLocale:
// they are formatted by QString::number, Money and fixed date formats, so they keep '.'.

#include <QLocale>

class QCoreApplication;

namespace ui {

// The programs' locale: Russian (Belarus).
QLocale russianLocale();

void setUpRussian(QCoreApplication& app);

} // namespace ui
