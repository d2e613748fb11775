// Adding a picture to the desktop's list of recent files, against a plain copy of the
// same file, in the same run: a list of 50 MB (far larger than a desktop's list; left
// alone) and one of 4 MiB (the largest that is updated). Subjects report `vs_peer`.
// Then a list made to be slow, another program's bookmark with 100,000 attributes (about
// 1.5 MB, left alone), against the update of an ordinary list of the same size.

#include "PeerTiming.h"
#include "RecentDocuments.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using tw::bench::record;

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "recent documents benchmark: %s\n", what);
    std::exit(1);
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A list of bookmarks as the desktop's toolkits write them, a little under `bytes`
// bytes, so that it stays under that size with our bookmark added.
const QString &list(qint64 bytes)
{
    static std::map<qint64, QString> lists;
    QString &path = lists[bytes];
    if (!path.isEmpty())
        return path;
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
                      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n";
    for (int i = 0; text.size() < bytes - 4096; ++i) {
        text += QStringLiteral(
                    "  <bookmark href=\"file:///home/ann/Pictures/photo%1.jpg\" added=\"2026-01-02T10:00:00.000001Z\" "
                    "modified=\"2026-01-02T10:00:00.000001Z\" visited=\"2026-01-02T10:00:00.000001Z\">\n"
                    "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                    "        <mime:mime-type type=\"image/jpeg\"/>\n        <bookmark:applications>\n"
                    "          <bookmark:application name=\"eog\" exec=\"&apos;eog %u&apos;\" "
                    "modified=\"2026-01-02T10:00:00.000001Z\" count=\"1\"/>\n"
                    "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n")
                    .arg(i)
                    .toUtf8();
    }
    text += "</xbel>\n";
    path = folder().filePath(QStringLiteral("list%1.xbel").arg(bytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        die("the list cannot be written");
    return path;
}

qint64 sizeOf(const benchmark::State &state)
{
    return state.range(0) << 20;
}

void Peer_CopyList(benchmark::State &state)
{
    const QString &source = list(sizeOf(state));
    const QString copy = folder().filePath(QStringLiteral("copy.xbel"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QFile::remove(copy);
        if (!QFile::copy(source, copy))
            die("the list cannot be copied");
    }
    record(state, "copy" + std::to_string(state.range(0)), start);
}

void AddToRecentDocuments(benchmark::State &state)
{
    const QString &path = list(sizeOf(state));
    const QString photo = folder().filePath(QStringLiteral("room.jpg"));
    // Only lists a desktop could have are updated.
    if (::AddToRecentDocuments(photo, path) != (sizeOf(state) <= (qint64(4) << 20)))
        die("the list was not treated as its size says");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(::AddToRecentDocuments(photo, path));
    const std::string peer = "copy" + std::to_string(state.range(0));
    record(state, "add" + std::to_string(state.range(0)), start, peer.c_str());
}

// An ordinary list whose first bookmark is given `count` attributes a0="0" a1="1" ...
const QString &craftedList(int count)
{
    static QString path;
    if (!path.isEmpty())
        return path;
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    QFile plain(list(8192)); // a few bookmarks; the attributes make up the size
    if (!plain.open(QIODevice::ReadOnly))
        die("the list cannot be read");
    QByteArray text = plain.readAll();
    text.insert(text.indexOf("<bookmark ") + 9, attributes);
    path = folder().filePath(QStringLiteral("crafted.xbel"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        die("the list cannot be written");
    return path;
}

constexpr int kCraftedAttributes = 100000;

qint64 craftedSize()
{
    return QFileInfo(craftedList(kCraftedAttributes)).size();
}

void Peer_AddToOrdinaryList(benchmark::State &state)
{
    const QString &path = list(craftedSize());
    const QString photo = folder().filePath(QStringLiteral("room.jpg"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!::AddToRecentDocuments(photo, path))
            die("the ordinary list was not updated");
    record(state, "ordinary", start);
    state.counters["bytes"] = double(QFileInfo(path).size());
}

void AddToCraftedList(benchmark::State &state)
{
    const QString &path = craftedList(kCraftedAttributes);
    const QString photo = folder().filePath(QStringLiteral("room.jpg"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (::AddToRecentDocuments(photo, path))
            die("the crafted list was updated");
    record(state, "crafted", start, "ordinary");
    state.counters["bytes"] = double(QFileInfo(path).size());
}

} // namespace

BENCHMARK(Peer_AddToOrdinaryList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AddToCraftedList)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the list's size in MiB.
BENCHMARK(Peer_CopyList)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AddToRecentDocuments)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
