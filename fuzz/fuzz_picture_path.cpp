// The path part of LoadPicture: the first byte says what the chosen path is (a file, a link to
// one, a link to nothing, a folder, a pipe, an empty file, a name with odd characters), the
// second bounds the display size, the rest is the file's content or name. Whatever it is, the
// answer is a picture or a reason, with nothing left open and nothing waiting forever.
//
//   fuzz_picture_path -max_total_time=120 -max_len=65536 corpus-path

#include "PictureLoader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::string scratch;

void write(const std::string& path, const char* data, std::size_t size)
{
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly))
        file.write(data, qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    char pattern[] = "/tmp/tikora-fuzz-path-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    scratch = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] % 8;
    const QSize display(1 + data[1] * 8, 1 + data[1] * 5);
    const char* rest = reinterpret_cast<const char*>(data + 2);
    const std::size_t restSize = size - 2;

    const std::string file = scratch + "/picture";
    std::string path = file;
    switch (kind) {
    case 0: // a regular file
        write(file, rest, restSize);
        break;
    case 1: // a link to one
        write(file, rest, restSize);
        path = scratch + "/link";
        (void)symlink(file.c_str(), path.c_str());
        break;
    case 2: // a link to nothing
        path = scratch + "/dangling";
        (void)symlink((scratch + "/gone").c_str(), path.c_str());
        break;
    case 3: // a folder
        path = scratch + "/folder";
        mkdir(path.c_str(), 0700);
        break;
    case 4: // a pipe nobody writes to
        path = scratch + "/pipe";
        mkfifo(path.c_str(), 0600);
        break;
    case 5: // the file inside another file, as if it were a folder
        write(file, rest, restSize);
        path = file + "/inside.jpg";
        break;
    case 6: { // a name made of the bytes, as typed into the file dialog
        std::string name;
        for (std::size_t i = 0; i < restSize && name.size() < 300; ++i)
            name += rest[i] == '/' || rest[i] == '\0' ? '_' : rest[i];
        path = scratch + "/" + (name.empty() ? "_" : name);
        write(path, "\xff\xd8\xff\xd9", 4);
        break;
    }
    default: // the bytes as a whole path: relative, absolute, anything
        path.assign(rest, restSize);
        break;
    }

    const tikora::forms::LoadedPicture picture =
        tikora::forms::LoadPicture(QString::fromUtf8(path.data(), qsizetype(path.size())), display);
    if (picture.ok() && picture.image.isNull() && !path.empty())
        __builtin_trap(); // a success must carry a picture
    if (!picture.ok() && picture.reason.isEmpty())
        __builtin_trap();

    for (const char* leaf : {"/picture", "/link", "/dangling", "/pipe"})
        unlink((scratch + leaf).c_str());
    rmdir((scratch + "/folder").c_str());
    if (kind == 6)
        unlink(path.c_str());
    return 0;
}
