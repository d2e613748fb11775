// qorshellview-thumbnailer -s SIZE INPUT OUTPUT
// A freedesktop thumbnailer for image documents: writes OUTPUT as a PNG of the
// document's photograph fitted into SIZE x SIZE. Needs no display. For a file it cannot
// read it exits non-zero and writes nothing, so the file manager shows the type's icon.

#include "Exception.h"
#include "QORShellViewerImpl.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <cstdio>

namespace {

// Desktops ask for at most 1024; the bound keeps the output's memory small.
constexpr int kMaxSize = 4096;

int usage()
{
    std::fputs("usage: qorshellview-thumbnailer -s SIZE INPUT OUTPUT\n", stderr);
    return 2;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "qorshellview-thumbnailer: %s\n", message.toLocal8Bit().constData());
    return 1;
}

QString localPath(const QString &argument)
{
    const QUrl url(argument);
    return url.isLocalFile() ? url.toLocalFile() : argument;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || QString::fromLocal8Bit(argv[1]) != QLatin1String("-s"))
        return usage();
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || size < 1 || size > kMaxSize)
        return usage();
    const QString input = localPath(QString::fromLocal8Bit(argv[3]));
    const QString output = localPath(QString::fromLocal8Bit(argv[4]));

    try {
        TQORShellViewerImpl viewer;
        viewer.Load(input);
        viewer.GetLocation(QSize(size, size));
        const QImage thumbnail = viewer.Extract();

        QSaveFile file(output);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        QImageWriter writer(&file, "png");
        if (!writer.write(thumbnail))
            return fail(writer.errorString());
        if (!file.commit())
            return fail(file.errorString());
        return 0;
    } catch (const Exception &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
