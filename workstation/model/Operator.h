#pragma once
// What the data module and the invoice runs ask of the person at the workstation. The
// lower layers are handed one by call and open no window themselves; the windows pass a
// BoxOperator, which shows message boxes. May be called from any thread.

#include <QString>

class Operator {
public:
    enum class Notice {
        Error,        // error icon
        Warning,      // warning icon
        Information,  // information icon
        Plain,        // no icon
    };

    virtual ~Operator() = default;

    // Shows a message and returns once it has been read.
    virtual void tell(Notice kind, const QString& caption, const QString& text) = 0;
    // A question answered yes or no; true for yes.
    virtual bool ask(const QString& caption, const QString& text) = 0;
    // How far a run has come, in percent. The windows serve their event loop from here.
    virtual void progress(int percent) = 0;
};
