#pragma once

#include "Controls.h"

#include <QDialog>
#include <QString>

class QLineEdit;

namespace tikora {

class Form1;

// The settings dialog: a title for the main window, applied by OK, and a background picture,
// applied as soon as it is chosen. Modal; a new one for every showing.
class Form2 : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)
public:
    explicit Form2(Form1& mainWindow);

    const forms::ControlCollection& Controls() const { return controls_; }

    // The path the file dialog returned last.
    QString wjm;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Comimg_Click();
    void Comok_Click();

    Form1& mainWindow_;
    forms::ControlCollection controls_;
    QLineEdit* textbt_ = nullptr;
};

} // namespace tikora
