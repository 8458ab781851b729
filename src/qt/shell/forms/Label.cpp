#include "Label.h"

#include "Accessibility.h"
#include "Fonts.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace tikora::forms {

namespace {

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
    const QRect dirty = textBox(text_) | textBox(text);
    text_ = text;
    update(dirty);
    announcer_->textChanged();
}

void Label::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        needsOwnBold_.reset();
        stamps_.clear();
    }
    QWidget::changeEvent(event);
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

void Label::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    if (isLarge() && isStampable(text_))
        drawStamped(painter);
    else if (needsOwnBold())
        drawOutlines(painter);
    else {
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), int(alignment_), text_);
    }
}

const Label::Stamp& Label::stamp(QChar character)
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != stampsPixelRatio_) {
        stamps_.clear();
        stampsPixelRatio_ = ratio;
    }
    if (const auto it = stamps_.constFind(character); it != stamps_.constEnd())
        return *it;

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

void Label::drawStamped(QPainter& painter)
{
    const QFontMetricsF metrics(font());
    const QRectF box = metrics.boundingRect(QRectF(rect()), int(alignment_), text_);
    const QPointF pen(box.left(), box.top() + metrics.ascent());
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const Stamp& s = stamp(text_[i]);
        if (!s.picture.isNull())
            painter.drawPixmap(pen + QPointF(metrics.horizontalAdvance(text_.left(i)), 0) + s.offset, s.picture);
    }
}

void Label::drawOutlines(QPainter& painter)
{
    const QFontMetricsF metrics(font());
    const QRectF box = metrics.boundingRect(QRectF(rect()), int(alignment_), text_);
    QTextLayout layout(text_, font());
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
