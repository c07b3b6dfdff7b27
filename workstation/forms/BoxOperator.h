#pragma once
// The windows' Operator: message boxes owned by a window (through the GUI thread when
// called off it) and an optional progress handler.

#include "Operator.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class BoxOperator : public Operator {
public:
    explicit BoxOperator(QWidget* owner, std::function<void(int)> onProgress = {});

    void tell(Notice kind, const QString& caption, const QString& text) override;
    bool ask(const QString& caption, const QString& text) override;
    void progress(int percent) override;

private:
    QPointer<QWidget> owner_;
    std::function<void(int)> onProgress_;
};
