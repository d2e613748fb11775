// Packs the tips text into the tip dataset file "Help/tips.dat". Run by the build.

#include "DataPacket.h"
#include "SafeFileWriter.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TIPS.txt OUTPUT.dat\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    tw::TDataPacket packet;
    // The Description and Category columns hold at most 20 and 30 characters, which is why the
    // rows below cut those parts with left().
    packet.fields = {
        {QStringLiteral("ID"), tw::TFieldType::Integer, 0, true},
        {QStringLiteral("Description"), tw::TFieldType::Text, 20, false},
        {QStringLiteral("Comments"), tw::TFieldType::Memo, 0, false},
        {QStringLiteral("Displayed"), tw::TFieldType::Integer, 0, false},
        {QStringLiteral("Category"), tw::TFieldType::Text, 30, false},
        {QStringLiteral("Priority"), tw::TFieldType::Integer, 0, false},
    };
    // Ids run from 1 in file order; blank and '#' lines take no id.
    qint64 id = 0;
    while (!in.atEnd()) {
        // Each line is read as UTF-8 and trimmed, so indented or whitespace-only lines behave like
        // their trimmed form.
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Any '|' inside the text makes more than three parts: "Editing|Undo|Press Ctrl+Z" is
        // category Editing, description Undo, tip "Press Ctrl+Z".
        const QStringList parts = line.split(QLatin1Char('|'));
        // One bad line stops the run before anything is written.
        if (parts.size() != 3) {
            std::fprintf(stderr, "%s: not category|description|text: %s\n", argv[1], qPrintable(line));
            return 1;
        }
        ++id;
        // Values follow the field order; Displayed and Priority start at 0.
        packet.rows.append({tw::TRowStatus::Unmodified,
                            {id, parts[1].left(20), parts[2], qint64(0), parts[0].left(30), qint64(0)}});
    }
    try {
        // Written atomically, so a failed write leaves any earlier output whole.
        tw::writeFileAtomically(QString::fromLocal8Bit(argv[2]), packet.toCbor());
    } catch (const tw::EFileWriteError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
