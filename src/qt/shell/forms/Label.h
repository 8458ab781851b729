#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

namespace tikora::forms {

class TextAnnouncer;
class FramePacer;
class ImageBox;

// A see-through label that shows its text as plain text, never as markup.
//
// Made for large figures that change often: a new text repaints only the boxes of the old and
// the new text, not the whole label, and characters too large for Qt's glyph cache are drawn
// once into a picture of their own and copied from there, rather than filled from their
// outlines at every paint. A bold font stays bold at any size and pixel ratio: Qt thickens a
// face that has no bold of its own only for glyphs small enough for its cache, and too little
// at any ratio but 1, so such text is thickened here as Qt does at 1:1.
//
// Where each character of a text goes is worked out once per text and size, so repainting a
// figure seen before measures nothing. With a frame pacer, a new text is current at once but
// reaches the screen with the pacer's next frame, together with the other labels' changes.
// Over an opaque picture, each large character is composed with the picture behind it once,
// and the label paints its own background: a repaint then copies pixels and blends none.
class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

    // The text as shown: line breaks are dropped, a label shows one line.
    QString text() const { return text_; }
    void setText(const QString& text);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

signals:
    void textChanged(const QString& text);

public:
    // Whether screen readers are told of new texts (at most once a second). Off for a figure
    // that changes many times a second: its text can still be read at any moment.
    void setAnnounced(bool announced);
    bool isAnnounced() const;

    // The control this label is the prompt of.
    QWidget* buddy() const { return buddy_; }
    void setBuddy(QWidget* buddy) { buddy_ = buddy; }
    // Null shows every new text at once.
    void setFramePacer(FramePacer* pacer);
    // The text on screen, or about to be: behind text() until the pacer's next frame.
    QString shownText() const { return shown_; }

    // The picture behind the whole label, a sibling; null for none.
    void setBackdrop(ImageBox* backdrop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Stamp {
        QPixmap picture; // null for a character that leaves no ink
        QPointF offset;  // from the pen position on the baseline to the picture's corner
    };
    // A character's picture where it goes in the label.
    struct PlacedStamp {
        QChar character;
        QPixmap picture;
        QPointF corner;
        QRect box;    // what the picture covers, in whole pixels
        QPixmap cell; // the box as shown, picture over the backdrop; null without one
    };
    struct TextLayout {
        QRect box;                 // textBox() of the text
        bool stamped = false;      // drawn from stamps rather than by Qt
        bool celled = false;       // every stamp has a cell, and no two boxes overlap
        QList<PlacedStamp> stamps; // characters with ink, when stamped
    };

    // Where `text` is drawn, with room for the parts of glyphs outside their advance.
    QRect textBox(const QString& text) const;
    bool isLarge() const;
    bool needsOwnBold() const;
    const Stamp& stamp(QChar character);
    const TextLayout& textLayout(const QString& text);
    TextLayout layOut(const QString& text);
    // What must be repainted for `to` to replace `from`.
    QRegion changedArea(const TextLayout& from, const TextLayout& to) const;
    void showText();
    // Drops what was worked out for the present size, place, font and backdrop.
    void forgetLayouts();
    bool hasOpaqueBackdrop() const;
    QPixmap cell(const PlacedStamp& placed);
    void drawBackdrop(QPainter& painter, const QRect& area);
    void drawStamped(QPainter& painter, const TextLayout& layout, const QRect& area);
    void drawOutlines(QPainter& painter);

    QString text_;
    TextAnnouncer* announcer_ = nullptr;
    QPointer<QWidget> buddy_;
    QString shown_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    FramePacer* pacer_ = nullptr;
    QPointer<ImageBox> backdrop_; // a sibling, which may go first
    // Worked out once per font, colour and pixel density.
    mutable std::optional<bool> needsOwnBold_;
    mutable qreal needsOwnBoldRatio_ = 0;
    QHash<QChar, Stamp> stamps_;
    qreal stampsPixelRatio_ = 0;
    // Per text, for the current size, place, font, colour, pixel density and backdrop.
    QHash<QString, TextLayout> layouts_;
    // A character at a place, in 64ths of a pixel, with the backdrop behind it.
    using CellKey = std::pair<QChar, QPoint>;
    QHash<CellKey, QPixmap> cells_;
};

} // namespace tikora::forms
