#pragma once

#include <QLineEdit>

namespace tikora::forms {

// A one-line text box whose bold text stays bold at any pixel ratio. QLineEdit draws its text
// itself, not through the style, so a face without a bold of its own comes out as thin there as
// Qt thickens it (see needsOwnBold); this box then thickens its visible text over what QLineEdit
// drew, as the style does for labels and buttons. Anywhere else it is a plain QLineEdit.
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    LineEdit(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // While an input method composes, QLineEdit lays out text that displayText() does not hold.
    bool composing_ = false;
};

} // namespace tikora::forms
