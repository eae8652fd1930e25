#pragma once

// A one-line plain-text label that ends a text too wide for it with "…" instead of cutting
// it at the edge, and then shows the whole text as its tooltip. Its size hint is that of
// the whole text; it can shrink to a few characters.

#include <QLabel>
#include <QString>

namespace lumivane {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void set_full_text(const QString& text);
    const QString& full_text() const { return m_full_text; }
    bool is_elided() const { return text() != m_full_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void update_elision();

    QString m_full_text;
};

} // namespace lumivane
