#pragma once

#include "FormDescription.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>
#include <string_view>

namespace tikora::forms {

// Qt's own types for the plain ones the descriptions are written in. Qt lays widgets out in
// device-independent pixels, so twips are taken at the design density.

QString toQString(std::string_view utf8);

QRect toQRect(const layout::Rect& rect);
QRect toPixels(const TwipsRect& twips);
QSize toPixels(int widthTwips, int heightTwips);

// Nothing for a system colour: the platform's own palette stands in for it.
std::optional<QColor> toColour(StoredColour colour);

QFont toFont(const FontSpec& spec);

Qt::Alignment toAlignment(Alignment alignment);

// The resource path of a built-in picture, by the name the descriptions give it.
QString resourcePath(const char* name);

// A line for QFileDialog::setNameFilter: file names are case-sensitive here, so every
// pattern is listed in upper case too.
QString toNameFilter(const FileFilter& filter);

} // namespace tikora::forms
