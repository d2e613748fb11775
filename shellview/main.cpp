// qorshellview-thumbnailer -s SIZE INPUT OUTPUT
// A freedesktop thumbnailer for image documents: writes OUTPUT as a PNG of the
// document's photograph fitted into SIZE x SIZE. Needs no display. For a file it cannot
// read it exits non-zero and writes nothing, so the file manager shows the type's icon.

#include "Exception.h"
#include "QORShellViewerImpl.h"
#include "SafeFileWriter.h"

#include <QImageWriter>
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

        tw::TSafeFileWriter file(output);
        QImageWriter writer(&file.device(), "png");
        if (!writer.write(thumbnail)) {
            file.throwIfFailed();
            return fail(writer.errorString());
        }
        file.commit();
        return 0;
    } catch (const Exception &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
