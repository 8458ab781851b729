#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tikora::forms {

class TextAnnouncer;

// A see-through label that shows its text as plain text, never as markup.
//
// Made for large figures that change often: a new text repaints only the boxes of the old and
// the new text, not the whole label, and characters too large for Qt's glyph cache are drawn
// once into a picture of their own and copied from there, rather than filled from their
// outlines at every paint. A bold font stays bold at any size and pixel ratio: Qt thickens a
// face that has no bold of its own only for glyphs small enough for its cache, and too little
// at any ratio but 1, so such text is thickened here as Qt does at 1:1.
class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

    // The text as shown: line breaks are dropped, a label shows one line.
    QString text() const { return text_; }
    void setText(const QString& text);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    // Whether screen readers are told of new texts (at most once a second). Off for a figure
    // that changes many times a second: its text can still be read at any moment.
    void setAnnounced(bool announced);
    bool isAnnounced() const;

    // The control this label is the prompt of.
    QWidget* buddy() const { return buddy_; }
    void setBuddy(QWidget* buddy) { buddy_ = buddy; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Stamp {
        QPixmap picture; // null for a character that leaves no ink
        QPointF offset;  // from the pen position on the baseline to the picture's corner
    };

    // Where `text` is drawn, with room for the parts of glyphs outside their advance.
    QRect textBox(const QString& text) const;
    bool isLarge() const;
    bool needsOwnBold() const;
    const Stamp& stamp(QChar character);
    void drawStamped(QPainter& painter);
    void drawOutlines(QPainter& painter);

    QString text_;
    TextAnnouncer* announcer_ = nullptr;
    QPointer<QWidget> buddy_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    // Worked out once per font, colour and pixel density.
    mutable std::optional<bool> needsOwnBold_;
    mutable qreal needsOwnBoldRatio_ = 0;
    QHash<QChar, Stamp> stamps_;
    qreal stampsPixelRatio_ = 0;
};

} // namespace tikora::forms
