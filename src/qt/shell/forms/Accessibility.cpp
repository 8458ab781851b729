#include "Accessibility.h"

#include "ImageBox.h"
#include "Label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

namespace tikora::forms {

namespace {

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<const Label*>(widget())->text() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled) {
            if (QWidget* field = static_cast<const Label*>(widget())->buddy())
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field))
                    found.append({iface, QAccessible::Labelled});
        }
        return found;
    }
};

class ImageBoxAccessible : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit ImageBoxAccessible(ImageBox* box) : QAccessibleWidget(box, QAccessible::Graphic) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ImageInterface)
            return static_cast<QAccessibleImageInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString imageDescription() const override { return text(QAccessible::Description); }
    QSize imageSize() const override { return widget()->size(); }
    QPoint imagePosition() const override { return widget()->mapToGlobal(QPoint(0, 0)); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String(Label::staticMetaObject.className()))
        return new LabelAccessible(static_cast<Label*>(object));
    if (className == QLatin1String(ImageBox::staticMetaObject.className()))
        return new ImageBoxAccessible(static_cast<ImageBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Qt keeps each factory once.
    QAccessible::installFactory(accessibleFor);
}

void setLabelFor(Label& label, QWidget& field)
{
    field.setAccessibleName(label.text());
    label.setBuddy(&field);
}

TextAnnouncer::TextAnnouncer(QWidget& widget) : QObject(&widget), widget_(widget)
{
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, &TextAnnouncer::announce);
}

void TextAnnouncer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled_)
        pending_->stop();
}

void TextAnnouncer::textChanged()
{
    if (!enabled_ || pending_->isActive())
        return;
    if (!lastAnnounced_.isValid() || lastAnnounced_.elapsed() >= kQuietMilliseconds)
        announce();
    else
        pending_->start(int(kQuietMilliseconds - lastAnnounced_.elapsed()));
}

void TextAnnouncer::announce()
{
    lastAnnounced_.start();
    QAccessibleEvent event(&widget_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    emit announced();
}

} // namespace tikora::forms
