#pragma once
// Start-up of the classifier.

#include <QString>

namespace tarnum {

// The application title: caption of the program's message boxes and error boxes.
QString ClassifierTitle();

// The whole program: title, main window, its start, the message loop.
int ClassifierMain(int argc, char** argv);

} // namespace tarnum
