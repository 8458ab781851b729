#pragma once

#include <QLabel>

#include <optional>

namespace tikora::forms {

// A label that shows its text as plain text, never as markup. It also keeps a bold font bold
// at any size: Qt thickens a face that has no bold of its own only while its glyphs are small
// enough for the glyph cache, so larger ones are thickened here in the same measure.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool needsOwnBold();

    std::optional<bool> needsOwnBold_; // worked out once per font
};

} // namespace tikora::forms
