#pragma once
// Start-up of the workstation, callable from tests.

#include <QString>
#include <functional>

// Title of the application and caption of its error boxes.
QString ApplicationTitle();

// Runs a create handler the way the platform guards it: an error that escapes is shown in
// a modal error box captioned with the application title, and start-up goes on.
// `show` receives the message text (tests pass their own; nullptr shows the box).
bool RunGuarded(const std::function<void()>& handler,
                const std::function<void(const QString&)>& show = nullptr);

class TDM;

// The data module's create handler as start-up runs it: guarded like RunGuarded; a database
// that cannot be used is explained in Russian, naming the key of MdbConnect.ini that leads
// to it. A database held by another writer's lock that does not clear ends start-up: the
// box says so and the result is Busy (the program then ends instead of opening a window
// whose every list would fail).
enum class StartResult { Ok, Failed, Busy };
StartResult StartDataModule(TDM& dm, const std::function<void(const QString&)>& show = nullptr);

class TfrmMain;

// A `show` that passes each text on once and drops its repeats.
std::function<void(const QString&)> ShowEachMessageOnce(std::function<void(const QString&)> show);

// The main window's create handler as start-up runs it. When the data module's start
// failed, a database error of the window is not shown: the window's lists fail with the
// very cause the data module showed (an unreachable server), or with its consequence, and
// the operator is told once. Start-up also hands both handlers one `show` that shows a
// message only once.
bool StartMainWindow(TfrmMain& window, const std::function<void(const QString&)>& show);

// The text an error box shows for an escaped error: a full stop is added after a text
// that ends in a letter or digit.
QString ErrorBoxText(const QString& message);

// The whole start-up and message loop.
int WorkstationMain(int argc, char** argv);
