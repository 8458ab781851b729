#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class QWidget;

namespace tikora::forms {

class Label;

// Makes the program's own controls known to screen readers and other assistive technology:
// labels as static text named by their text, image controls as graphics with a description.
// Qt's own widgets need nothing of this.
void installAccessibility();

// `label` is the prompt of `field`: the field is named by it, and the label says what it labels.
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
