#pragma once
// Small controls with the behaviour the forms rely on: the date picker and the text input
// box; with them (each in its own files) a status bar of fixed-width text panels, a progress
// bar with a marquee style, and a page control whose change events fire for the user's
// changes only. GUI thread only.

#include "PageControl.h"
#include "PanelStatusBar.h"
#include "ProgressBar.h"

#include <QString>
#include <optional>

class QDateEdit;
class QWidget;

namespace ui {

// A date picker as the forms use it: short date form dd.MM.yyyy, a calendar to drop down,
// today's date.
QDateEdit* newDatePicker(QWidget* parent);

// The text input box: `caption` in the title bar, `prompt` above an edit filled with
// `text`; the entered text, or nothing on Cancel. Wide enough for the whole caption beside
// the frame's buttons and for the whole prompt.
std::optional<QString> inputQuery(QWidget* owner, const QString& caption, const QString& prompt, const QString& text);

} // namespace ui
