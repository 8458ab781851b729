#include "Form2.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Form2Description.h"
#include "Label.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tikora {

Form2::Form2(Form1& mainWindow)
    : QDialog(&mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , mainWindow_(mainWindow)
{
    controls_ = forms::buildForm(*this, form2::kForm);
    textbt_ = controls_.widget<QLineEdit>("Textbt");
    // Screen readers name the title box by its prompt, not by the frame around it.
    forms::setLabelFor(*controls_.widget<forms::Label>("Label1"), *textbt_);
    connect(controls_.widget<QPushButton>("Comimg"), &QPushButton::clicked, this, &Form2::Comimg_Click);
    connect(controls_.widget<QPushButton>("Comok"), &QPushButton::clicked, this, &Form2::Comok_Click);

    if (QWidget* first = controls_.firstInTabOrder())
        first->setFocus();
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close this dialog: only OK and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form2::Comimg_Click()
{
    wjm = forms::choosePictureFile(this, form2::kPictureFiles);
    // Decoded off the UI thread; a picture that cannot be used is reported by the main window.
    mainWindow_.loadBackground(wjm);
}

void Form2::Comok_Click()
{
    // At 50 points, also when the text is empty.
    mainWindow_.setTitle(textbt_->text());
    accept();
}

} // namespace tikora
