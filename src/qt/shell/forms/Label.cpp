#include "Label.h"

#include "Accessibility.h"
#include "Fonts.h"
#include "FramePacer.h"
#include "ImageBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tikora::forms {

namespace {

// Enough for every figure a clock shows; a typed title rarely has more than a few.
constexpr qsizetype kMaxLayouts = 256;

qreal thickening(const QFont& font)
{
    return syntheticBoldWidth(font);
}

// Text whose characters can be placed one by one, each with its own picture: no shaping joins
// or reorders them.
bool isStampable(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        if (c.isSurrogate() || c.isMark() || !c.isPrint())
            return false;
        const QChar::Script script = c.script();
        return script == QChar::Script_Common || script == QChar::Script_Latin || script == QChar::Script_Han;
    });
}

// A label shows one line: a line break typed or pasted into a one-line text box shows there as
// nothing, and so it does here. Drawing and measuring then agree on a single line.
QString withoutLineBreaks(const QString& text)
{
    QString line = text;
    line.removeIf([](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
    return line;
}

} // namespace

Label::Label(QWidget* parent) : QWidget(parent), announcer_(new TextAnnouncer(*this))
{
    setFocusPolicy(Qt::NoFocus);
}

void Label::setAnnounced(bool announced)
{
    announcer_->setEnabled(announced);
}

bool Label::isAnnounced() const
{
    return announcer_->isEnabled();
}

void Label::setText(const QString& newText)
{
    const QString text = withoutLineBreaks(newText);
    if (text == text_)
        return;
    text_ = text;
    if (pacer_)
        pacer_->request();
    else
        showText();
    announcer_->textChanged();
    emit textChanged(text_);
}

void Label::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    forgetLayouts();
    update();
}

void Label::setFramePacer(FramePacer* pacer)
{
    if (pacer_)
        disconnect(pacer_, nullptr, this, nullptr);
    pacer_ = pacer;
    if (pacer_)
        connect(pacer_, &FramePacer::frame, this, &Label::showText);
    showText();
}

void Label::setBackdrop(ImageBox* backdrop)
{
    if (backdrop_)
        disconnect(backdrop_, nullptr, this, nullptr);
    backdrop_ = backdrop;
    if (backdrop_)
        connect(backdrop_, &ImageBox::shownChanged, this, [this] {
            forgetLayouts();
            update();
        });
    forgetLayouts();
    update();
}

bool Label::hasOpaqueBackdrop() const
{
    // The picture box shows its picture only inside the window.
    const QWidget* parent = parentWidget();
    return backdrop_ && parent && backdrop_->isOpaque() && backdrop_->parentWidget() == parent &&
           (backdrop_->geometry() & parent->rect()).contains(geometry());
}

void Label::forgetLayouts()
{
    layouts_.clear();
    cells_.clear();
    // Qt paints nothing behind an opaque widget: it must paint all of itself.
    setAttribute(Qt::WA_OpaquePaintEvent, hasOpaqueBackdrop());
}

void Label::showText()
{
    if (shown_ == text_)
        return;
    // Copies: the second look-up may move the first.
    const TextLayout from = textLayout(shown_);
    const TextLayout to = textLayout(text_);
    shown_ = text_;
    update(changedArea(from, to));
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        needsOwnBold_.reset();
        stamps_.clear();
        forgetLayouts();
    }
    QWidget::changeEvent(event);
}

void Label::resizeEvent(QResizeEvent* event)
{
    forgetLayouts();
    QWidget::resizeEvent(event);
}

void Label::moveEvent(QMoveEvent* event)
{
    // The cells hold the picture behind the old place.
    forgetLayouts();
    QWidget::moveEvent(event);
}

bool Label::isLarge() const
{
    return QFontInfo(font()).pixelSize() > kLargestCachedGlyph;
}

bool Label::needsOwnBold() const
{
    const qreal ratio = devicePixelRatioF();
    if (!needsOwnBold_ || needsOwnBoldRatio_ != ratio) {
        needsOwnBold_ = forms::needsOwnBold(font(), ratio);
        needsOwnBoldRatio_ = ratio;
    }
    return *needsOwnBold_;
}

QRect Label::textBox(const QString& text) const
{
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    const int margin = metrics.height() / 4 + int(thickening(font())) + 2;
    return metrics.boundingRect(rect(), int(alignment_), text).adjusted(-margin, -margin, margin, margin) & rect();
}

const Label::TextLayout& Label::textLayout(const QString& text)
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != stampsPixelRatio_) {
        stamps_.clear();
        forgetLayouts();
        stampsPixelRatio_ = ratio;
    }
    if (const auto it = layouts_.constFind(text); it != layouts_.constEnd())
        return *it;
    // A label whose text is typed by the user may see any number of them.
    if (layouts_.size() >= kMaxLayouts)
        layouts_.clear();
    return *layouts_.insert(text, layOut(text));
}

Label::TextLayout Label::layOut(const QString& text)
{
    TextLayout made;
    if (text.isEmpty())
        return made;
    made.box = textBox(text);
    made.stamped = isLarge() && isStampable(text);
    if (!made.stamped)
        return made;
    const QFontMetricsF metrics(font());
    const QRectF box = metrics.boundingRect(QRectF(rect()), int(alignment_), text);
    const QPointF pen(box.left(), box.top() + metrics.ascent());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Stamp& s = stamp(text[i]);
        if (s.picture.isNull())
            continue;
        const QPointF corner = pen + QPointF(metrics.horizontalAdvance(text.left(i)), 0) + s.offset;
        const QRect box = QRectF(corner, s.picture.deviceIndependentSize()).toAlignedRect() & rect();
        made.stamps.append({text[i], s.picture, corner, box, {}});
    }
    // A cell covers its neighbour's ink where boxes overlap: such a text is drawn by blending.
    // So is one at a fractional pixel ratio, where a cell's corner falls between device pixels
    // and rounding it apart from the character's would move the character or its background.
    const qreal ratio = devicePixelRatioF();
    made.celled = hasOpaqueBackdrop() && ratio == std::round(ratio);
    for (qsizetype i = 0; made.celled && i < made.stamps.size(); ++i)
        for (qsizetype j = i + 1; j < made.stamps.size(); ++j)
            made.celled = made.celled && !made.stamps[i].box.intersects(made.stamps[j].box);
    if (made.celled)
        for (PlacedStamp& placed : made.stamps)
            placed.cell = cell(placed);
    return made;
}

QPixmap Label::cell(const PlacedStamp& placed)
{
    const CellKey key{placed.character, (placed.corner * 64).toPoint()};
    if (const auto it = cells_.constFind(key); it != cells_.constEnd())
        return *it;
    const qreal ratio = devicePixelRatioF();
    QPixmap made(placed.box.size() * ratio);
    made.setDevicePixelRatio(ratio);
    QPainter painter(&made);
    backdrop_->drawArea(painter, QPoint(0, 0), placed.box.translated(pos() - backdrop_->pos()));
    painter.drawPixmap(placed.corner - placed.box.topLeft(), placed.picture);
    painter.end();
    return *cells_.insert(key, made);
}

void Label::drawBackdrop(QPainter& painter, const QRect& area)
{
    backdrop_->drawArea(painter, area.topLeft(), area.translated(pos() - backdrop_->pos()));
}

QRegion Label::changedArea(const TextLayout& from, const TextLayout& to) const
{
    if (!from.stamped || !to.stamped)
        return QRegion(from.box) + to.box;
    // A character left where it was needs no repainting, unless a changed one overlaps it.
    const auto kept = [](const PlacedStamp& s, const TextLayout& other) {
        return std::any_of(other.stamps.begin(), other.stamps.end(),
                           [&s](const PlacedStamp& o) { return o.character == s.character && o.corner == s.corner; });
    };
    QRegion area;
    for (const PlacedStamp& s : from.stamps)
        if (!kept(s, to))
            area += s.box;
    for (const PlacedStamp& s : to.stamps)
        if (!kept(s, from))
            area += s.box;
    return area;
}

void Label::paintEvent(QPaintEvent* event)
{
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (shown_.isEmpty() && !opaque)
        return;
    QPainter painter(this);
    const TextLayout& shown = textLayout(shown_);
    if (opaque) {
        // One rectangle at a time: Qt copies rows of pixels only within a rectangular clip,
        // and otherwise blends them span by span, on threads for tall areas.
        for (const QRect& r : event->region()) {
            painter.setClipRect(r);
            if (!shown.celled) {
                drawBackdrop(painter, r);
                continue;
            }
            const bool inOneCell = std::any_of(shown.stamps.begin(), shown.stamps.end(),
                                               [&r](const PlacedStamp& s) { return s.box.contains(r); });
            if (!inOneCell)
                drawBackdrop(painter, r);
            for (const PlacedStamp& s : shown.stamps)
                if (s.box.intersects(r))
                    painter.drawPixmap(s.box.topLeft(), s.cell);
        }
        painter.setClipping(false);
        if (shown.celled || shown_.isEmpty())
            return;
    }
    if (shown.stamped)
        drawStamped(painter, shown, event->rect());
    else if (needsOwnBold())
        drawOutlines(painter);
    else {
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), int(alignment_), shown_);
    }
}

const Label::Stamp& Label::stamp(QChar character)
{
    if (const auto it = stamps_.constFind(character); it != stamps_.constEnd())
        return *it;

    const qreal ratio = devicePixelRatioF();
    QPainterPath outline;
    outline.addText(0, 0, font(), QString(character));
    const qreal pen = needsOwnBold() ? thickening(font()) : 0;
    // A pixel to spare on each side for antialiasing.
    const QRectF bounds = outline.boundingRect().adjusted(-pen - 1, -pen - 1, pen + 1, pen + 1);
    Stamp made;
    if (!outline.isEmpty()) {
        made.picture = QPixmap((bounds.size() * ratio).toSize() + QSize(1, 1));
        made.picture.setDevicePixelRatio(ratio);
        made.picture.fill(Qt::transparent);
        made.offset = bounds.topLeft();
        const QColor colour = palette().color(foregroundRole());
        QPainter painter(&made.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.setPen(pen > 0 ? QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
        painter.setBrush(colour);
        painter.drawPath(outline);
    }
    return *stamps_.insert(character, made);
}

void Label::drawStamped(QPainter& painter, const TextLayout& layout, const QRect& area)
{
    for (const PlacedStamp& s : layout.stamps)
        if (s.box.intersects(area))
            painter.drawPixmap(s.corner, s.picture);
}

void Label::drawOutlines(QPainter& painter)
{
    const QFontMetricsF metrics(font());
    const QRectF box = metrics.boundingRect(QRectF(rect()), int(alignment_), shown_);
    QTextLayout layout(shown_, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // On the label font's baseline, wherever a fallback font puts the line's.
    const QPointF origin(box.left(), box.top() + metrics.ascent() - line.ascent());
    QPainterPath outline;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QPainterPath runOutline;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            runOutline.addPath(raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
        if (runOutline.isEmpty()) {
            // Colour emoji are pictures, not outlines: Qt draws those itself, but blank when
            // asked to thicken them, so they are drawn from their face as it is.
            QFont face(raw.familyName());
            face.setPixelSize(qMax(1, qRound(raw.pixelSize())));
            QGlyphRun plain = run;
            plain.setRawFont(QRawFont::fromFont(face));
            painter.drawGlyphRun(origin, plain);
        } else {
            outline.addPath(runOutline);
        }
    }
    const QColor colour = palette().color(foregroundRole());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, thickening(font()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(outline);
}

} // namespace tikora::forms
