#include "Accessibility.h"

#include "CommandButton.h"
#include "FormDescription.h"
#include "ImageBox.h"
#include "Label.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace tikora::forms {

namespace {

// The notification a Notifier shows, a class of its own for its role.
class NotifierMessage : public QWidget {
    Q_OBJECT
public:
    explicit NotifierMessage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
};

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

// The application as assistive technology sees it: its windows and, while one is open, its
// popup menus. Qt lists the windows only, so a screen reader walking the tree from the program
// would not find an open menu, whose parent the menu names as the application all the same.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(openMenus().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu*> menus = openMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int found = QAccessibleApplication::indexOfChild(child);
        if (found >= 0 || !child)
            return found;
        const int menu = int(openMenus().indexOf(qobject_cast<QMenu*>(child->object())));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
    }

private:
    // Open menus whose parent is the application: a submenu belongs to its menu's item.
    static QList<QMenu*> openMenus()
    {
        QList<QMenu*> menus;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(window);
            if (!menu || !menu->isVisible())
                continue;
            const QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
            const QAccessibleInterface* parent = iface ? iface->parent() : nullptr;
            if (parent && parent->object() == qApp)
                menus.append(menu);
        }
        return menus;
    }
};

// A push button as Qt shows it, with a description from the button's source when it has none
// set.
class CommandButtonAccessible : public QAccessibleWidget {
public:
    explicit CommandButtonAccessible(CommandButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    CommandButton* button() const { return static_cast<CommandButton*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            if (const QString name = widget()->accessibleName(); !name.isEmpty())
                return name;
            return QString(button()->text()).remove(QLatin1Char('&'));
        case QAccessible::Description:
            if (const QString set = widget()->accessibleDescription(); !set.isEmpty())
                return set;
            return button()->sourcedDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        s.defaultButton = button()->isDefault();
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            // Later, as a press shows: a click that opens a modal dialog would otherwise hold
            // the screen reader's call until the dialog closes.
            if (button()->isEnabled())
                button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A window of its own built straight on QWidget, as the main window is. (QMainWindow, built
// the same way, has an accessible of its own in Qt.)
bool isPlainWindow(const QString& className, QObject* object)
{
    if (!object->isWidgetType() || object->inherits("QMainWindow"))
        return false;
    const auto* widget = static_cast<QWidget*>(object);
    const QMetaObject* type = object->metaObject();
    return widget->windowType() == Qt::Window && className == QLatin1String(type->className()) &&
           type->superClass() == &QWidget::staticMetaObject;
}

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (object == qApp && className == QLatin1String(QApplication::staticMetaObject.className()))
        return new ApplicationAccessible;
    if (className == QLatin1String(Label::staticMetaObject.className()))
        return new LabelAccessible(static_cast<Label*>(object));
    if (className == QLatin1String(ImageBox::staticMetaObject.className()))
        return new ImageBoxAccessible(static_cast<ImageBox*>(object));
    if (className == QLatin1String(Notifier::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    if (className == QLatin1String(NotifierMessage::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (className == QLatin1String(CommandButton::staticMetaObject.className()))
        return new CommandButtonAccessible(static_cast<CommandButton*>(object));
    if (isPlainWindow(className, object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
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
    field.setAccessibleName(QString::fromStdString(promptName(label.text().toStdString())));
    label.setBuddy(&field);
}

bool canAnnounce()
{
    return QApplication::focusWidget() != nullptr;
}

Notifier::Notifier(QWidget& window) : QWidget(&window)
{
    // Nothing to see: it takes no room, and stays in the corner behind the other controls.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    lower();
    setObjectName(QStringLiteral("notifier"));
    setAccessibleName(QStringLiteral("倒计时播报"));
    for (int i = 0; i < kNotifications; ++i) {
        auto* notification = new NotifierMessage(this);
        notification->setGeometry(0, 0, 0, 0);
        notification->hide();
        notifications_.append(notification);
    }
}

void Notifier::say(const QString& text)
{
    notifications_[last_]->hide();
    last_ = (last_ + 1) % kNotifications;
    QWidget* next = notifications_[last_];
    next->hide();
    next->setAccessibleName(text);
    next->show();
}

QString Notifier::lastSaid() const
{
    return notifications_[last_]->accessibleName();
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

#include "Accessibility.moc"
