#include "LineEdit.h"

#include "Fonts.h"

#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace tikora::forms {

namespace {

// QLineEdit's cursor box starts this far left of the cursor's x in the text's layout.
constexpr int kCursorBoxLead = 5;

} // namespace

LineEdit::LineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void LineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void LineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // The placeholder (shown only while the box is empty) and a disabled text are left as Qt
    // draws them. Echoed password characters are thickened like any text: displayText() holds them.
    const QString shown = displayText();
    if (shown.isEmpty() || !isEnabled() || composing_ || !needsOwnBold(font(), devicePixelRatioF()))
        return;

    // The text laid out as QLineEdit lays it out: one line, trailing spaces kept.
    QTextLayout layout(shown, font());
    QTextOption option = layout.textOption();
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Where QLineEdit put that layout, scrolling and alignment included, is only told through
    // the cursor's box: its top is the line's top, and it starts a fixed lead before the
    // cursor's x, rounded as QLineEdit rounds it.
    const QRect cursorBox = cursorRect();
    QPointF origin(cursorBox.left() + kCursorBoxLead - qRound(line.cursorToX(cursorPosition())), cursorBox.top());

    QPainter painter(this);
    // Qt puts the baseline of the glyphs it draws on a whole device pixel.
    const QTransform toDevice = painter.deviceTransform();
    QPointF baseline = toDevice.map(origin + QPointF(0, line.ascent()));
    baseline.setY(qRound(baseline.y()));
    origin = toDevice.inverted().map(baseline) - QPointF(0, line.ascent());
    // QLineEdit's own clip, so a scrolled text stays inside the box.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    painter.setClipRect(
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins()));
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = syntheticBoldWidth(font());
    const auto thicken = [&](int from, int length, QPalette::ColorRole role) {
        if (length <= 0)
            return;
        QPainterPath outline;
        for (const QGlyphRun& run : layout.glyphRuns(from, length)) {
            const QRawFont raw = run.rawFont();
            // A fallback face with a bold of its own was drawn bold already.
            if (hasBoldFace(raw.familyName()))
                continue;
            // Colour emoji have no outline: they stay as drawn.
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                outline.addPath(raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
        }
        const QColor colour = palette().color(role);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(colour);
        painter.drawPath(outline);
    };
    // The selected part in the selection's text colour, as QLineEdit draws it.
    const int start = hasSelectedText() ? selectionStart() : int(shown.size());
    const int end = hasSelectedText() ? start + selectionLength() : start;
    thicken(0, start, QPalette::Text);
    thicken(start, end - start, QPalette::HighlightedText);
    thicken(end, int(shown.size()) - end, QPalette::Text);
}

} // namespace tikora::forms
