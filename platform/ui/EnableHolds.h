#pragma once
// Controls disabled for the run of some work, counted per holder: a control stays disabled
// while any holder keeps it, so the end of one run never enables what another run still
// holds. A tab page is disabled in its contents only: its tab stays selectable, so holding
// the page the user is on never moves them to another tab. GUI thread only.

class QWidget;

namespace ui {

// Disables `w` and counts the hold.
void holdDisabled(QWidget* w);
// Drops one hold; the control is enabled again when the last one goes. A release without
// a hold enables the control (the state the caller asks for).
void releaseDisabled(QWidget* w);
int disabledHolds(const QWidget* w);

// Enables or disables a control; a tab page in its contents, its tab untouched.
void setControlEnabled(QWidget* w, bool enabled);
// Whether the control (for a tab page: its contents) is enabled.
bool isControlEnabled(const QWidget* w);

} // namespace ui
