#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QWidget>

class QTimer;

namespace tikora::forms {

class Label;

// Makes the program's own controls known to screen readers and other assistive technology:
// labels as static text named by their text, image controls as graphics with a description,
// command buttons with a description that follows its source, and a top-level window built on
// a plain QWidget as a frame named by its caption (Qt shows it as a nameless filler), so that a
// screen reader's "read title" finds it. Qt's own widgets need nothing of this.
void installAccessibility();

// Whether the program has the keyboard focus: texts said then to a screen reader neither go
// unheard in a window change nor talk over another program.
bool canAnnounce();

// Says texts through a screen reader: an unseen status bar in a window, where each text shows
// as a notification. Orca reads a notification out as it shows, wherever the focus is in the
// program, and says no role for one in a status bar. (Qt 6.4 has no announcement event, and its
// name and description change events carry no text, so Orca says nothing for them.)
//
// Orca reads the notification's name when it gets to the event, which may be late: each text
// gets a notification of its own, taken in turn from a few, so a late reading still finds its
// own text. The last text stays shown to be read.
class Notifier : public QWidget {
    Q_OBJECT
public:
    explicit Notifier(QWidget& window);

    void say(const QString& text);
    QString lastSaid() const;

private:
    static constexpr int kNotifications = 16;
    QList<QWidget*> notifications_;
    int last_ = 0;
};

// `label` is the prompt of `field`: the field is named by it, less the marks pointing at the
// field, and the label says what it labels.
void setLabelFor(Label& label, QWidget& field);

// Tells assistive technology that a label's text changed, at most once a second: a screen
// reader would otherwise be flooded by figures that change every second or faster. The last
// change is always told, a little later if need be.
class TextAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit TextAnnouncer(QWidget& widget);

    void textChanged();
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    // After each change told.
    void announced();

private:
    void announce();

    static constexpr int kQuietMilliseconds = 1000;
    QWidget& widget_;
    bool enabled_ = true;
    QTimer* pending_ = nullptr;
    QElapsedTimer lastAnnounced_;
};

} // namespace tikora::forms
