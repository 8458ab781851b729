#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace tikora::forms {

// Most memory a decoded picture may take. Checked against the size a file's header claims
// before anything is decoded, whatever the environment sets as Qt's own limit.
inline constexpr qint64 kMaxDecodedBytes = 128LL * 1024 * 1024;

struct LoadedPicture {
    QImage image;   // null for an empty path: no picture
    QString reason; // empty on success; otherwise why the file could not be used, in Chinese
    bool ok() const { return reason.isEmpty(); }
};

// Reads a JPEG, BMP, GIF or PNG picture for display at about `displaySize` device pixels:
// large pictures are decoded at reduced size where the format allows it, and the orientation
// tag is honoured. Only regular files are opened. An empty path gives an empty picture.
LoadedPicture LoadPicture(const QString& path, QSize displaySize);

// The decoding part of LoadPicture, from a device that is already open.
LoadedPicture decodePicture(QIODevice& device, QSize displaySize);

// The sentence shown to the user when `path` could not be used for `reason`.
QString pictureLoadMessage(const QString& path, const QString& reason);

} // namespace tikora::forms
