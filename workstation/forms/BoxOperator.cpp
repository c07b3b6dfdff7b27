/*
 * Implements Operator with message boxes parented to the owner window and an optional progress
 * callback that may be left empty.
 */
#include "BoxOperator.h"

#include "MessageBoxes.h"

#include <utility>

BoxOperator::BoxOperator(QWidget* owner, std::function<void(int)> onProgress)
    : owner_(owner), onProgress_(std::move(onProgress))
{
}

void BoxOperator::tell(Notice kind, const QString& caption, const QString& text)
{
    ui::BoxKind box = ui::BoxKind::Plain;
    switch (kind) {
    case Notice::Error: box = ui::BoxKind::Error; break;
    case Notice::Warning: box = ui::BoxKind::Warning; break;
    case Notice::Information: box = ui::BoxKind::Information; break;
    case Notice::Plain: box = ui::BoxKind::Plain; break;
    }
    ui::showMessage(owner_.data(), box, caption, text);
}

bool BoxOperator::ask(const QString& caption, const QString& text)
{
    // Only a Yes answer counts as consent; any other button, or closing the box, gives false.
    return ui::showMessage(owner_.data(), ui::BoxKind::Question, caption, text) == QMessageBox::Yes;
}

void BoxOperator::progress(int percent)
{
    if (onProgress_)
        onProgress_(percent);
}
