#pragma once

#include <QString>

class QWidget;

namespace tikora::forms {

// A modal information box with one OK button, titled with the application title.
void showInformation(QWidget* parent, const QString& text);

// A modal warning box, for a picture that could not be used and the like.
void showWarning(QWidget* parent, const QString& text);

// The file-open dialog for a picture. Returns the chosen path, or an empty string when the
// user cancelled. A typed name comes back whether or not such a file exists.
QString choosePictureFile(QWidget* parent);

// The filter line of that dialog.
QString pictureFileFilter();

} // namespace tikora::forms
