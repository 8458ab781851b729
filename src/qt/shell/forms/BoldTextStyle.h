#pragma once

#include <QProxyStyle>

namespace tikora::forms {

// The platform's style, except that a bold text in a face without a bold of its own stays as
// bold on a high-density screen as at 1:1: Qt thickens such a face too little there (see
// needsOwnBold). Buttons, frame titles and labels draw their texts through the style.
class BoldTextStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style of that name.
    explicit BoldTextStyle(const QString& key) : QProxyStyle(key) {}

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

} // namespace tikora::forms
