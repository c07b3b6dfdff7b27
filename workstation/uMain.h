#pragma once
// The main window.

#include <QMainWindow>

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // The create handler; throws on the first failure (the caller shows it).
    void FormCreate();
};

extern TfrmMain* frmMain;
