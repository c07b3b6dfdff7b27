#pragma once
// Status bar of text panels of fixed widths, addressed by index.
// GUI thread only.

#include <QList>
#include <QStatusBar>

class QLabel;

namespace ui {

class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PanelStatusBar(const QList<int>& widths, QWidget* parent = nullptr);
    int panelCount() const { return int(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);   // out of range: ignored
signals:
    void panelTextChanged(int index, const QString& text);
private:
    QList<QLabel*> panels_;
};

} // namespace ui
