#pragma once

#include "FormDescription.h"

#include <QString>

#include <optional>

class QWidget;

namespace tikora::forms {

// A modal information box with one OK button, its text sized for the window it belongs to; it
// sounds as the time-up alarm of the desktop sound theme.
void showInformation(QWidget* parent, const QString& title, const QString& text);

// A modal warning box, for a picture that could not be used and the like.
void showWarning(QWidget* parent, const QString& title, const QString& text);

// A modal yes/no question; No is the default, and Esc answers it. True for yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& question);

// A modal box asking for one line of text, starting with `text`; nothing when cancelled.
std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt, const QString& text);

// The about box: the program's icon and `text`, with `details` (the licence) behind a button.
void showAbout(QWidget* parent, const QString& title, const QString& text, const QString& details);

// The file-open dialog for a picture, listing the files `filter` lets through. Returns the
// chosen path, or an empty string when the user cancelled. A typed name comes back whether
// or not such a file exists.
QString choosePictureFile(QWidget* parent, const FileFilter& filter);

} // namespace tikora::forms
