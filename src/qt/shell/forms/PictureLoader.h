#pragma once

#include "PictureRules.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>

class QIODevice;

namespace tikora::forms {

inline constexpr qint64 kMaxDecodedBytes = qint64(pictures::kMaxDecodedBytes);

struct LoadedPicture {
    QImage image;   // null for an empty path: no picture
    QString reason; // empty on success; otherwise why the file could not be used, in Chinese
    bool ok() const { return reason.isEmpty(); }
};

// Bounds one load in time, and lets another thread stop it: either makes the next read of the
// file fail, which every decoder answers by giving up.
struct LoadControl {
    std::chrono::milliseconds timeLimit{pictures::kDecodeTimeLimitMs};
    const std::atomic<bool>* cancelled = nullptr;
};

// Reads a JPEG, BMP, GIF or PNG picture for display at about `displaySize` device pixels:
// large pictures are decoded at reduced size where the format allows it, and the orientation
// tag is honoured. Only regular files are opened. An empty path gives an empty picture.
// Safe to call from any thread.
LoadedPicture LoadPicture(const QString& path, QSize displaySize, const LoadControl& control = {});

// The decoding part of LoadPicture, from a device that is already open.
LoadedPicture decodePicture(QIODevice& device, QSize displaySize, const LoadControl& control = {});

// The sentence shown to the user when `path` could not be used for `reason`.
QString pictureLoadMessage(const QString& path, const QString& reason);

} // namespace tikora::forms
