// Any bytes at all, as if the user had picked them in the file dialog: the decoder must answer
// with a picture or a reason, and never crash, read out of bounds or allocate without limit.
//
//   fuzz_picture_corpus seeds && fuzz_picture_loader corpus seeds -dict=fuzz/picture.dict \
//       -max_len=1048576 -rss_limit_mb=2048 -max_total_time=600

#include "PictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libpng and libjpeg complain through qWarning about every broken input; printing that
    // would cost more than decoding. QImageReader finds its plugins without an application
    // object, so none is created.
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The display size follows from the input's length so that one input always takes the
    // same path, and the full-size, reduced and tiny decodes are all reached.
    static const std::array<QSize, 3> displays{QSize(), QSize(1920, 1080), QSize(48, 32)};
    const tikora::forms::LoadedPicture picture = tikora::forms::decodePicture(buffer, displays[size % displays.size()]);
    if (picture.ok() && picture.image.isNull())
        __builtin_trap(); // a success must carry a picture
    if (!picture.ok() && picture.reason.isEmpty())
        __builtin_trap();
    return 0;
}
