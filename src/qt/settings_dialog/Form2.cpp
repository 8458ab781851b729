#include "Form2.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Form2Description.h"
#include "Identity.h"
#include "ImageBox.h"
#include "Label.h"
#include "PictureLoader.h"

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
    const forms::LoadedPicture loaded = forms::LoadPicture(wjm, mainWindow_.pictureDisplaySize());
    if (!loaded.ok()) {
        // The background the user had stays.
        forms::showWarning(this, forms::toQString(kApplicationTitle), forms::pictureLoadMessage(wjm, loaded.reason));
        return;
    }
    mainWindow_.Image1().setPicture(loaded.image);
}

void Form2::Comok_Click()
{
    forms::Label& title = mainWindow_.Labbt();
    QFont font = title.font();
    font.setPointSizeF(form2::kTitleFontPoints);
    title.setFont(font);
    title.setText(textbt_->text());
    accept();
}

} // namespace tikora
