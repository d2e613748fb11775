/*
 * Parses an XML monitor list into TMonitorInfo records, one for each child of the monitorList
 * root, each with a name and six chromaticity coordinates. Every defect ends in damaged(), which
 * throws ECalibrationError, so a caller gets either the whole list or an exception. Defects
 * include a parse error and a missing or non-finite attribute. LoadMonitorList feeds the built-in
 * text resource to the same parser through an in-memory buffer.
 */
#include "MonitorInfo.h"

#include "CalibrationError.h"
#include "CalibrationResources.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Marked noreturn, so callers need no return path after a call.
[[noreturn]] void damaged(const QString &reason)
{
    throw ECalibrationError(QStringLiteral("The monitor list is damaged: %1.").arg(reason));
}

double coordinate(const QXmlStreamAttributes &attributes, const QString &monitor, QLatin1StringView name)
{
    if (!attributes.hasAttribute(name))
        damaged(QStringLiteral("\"%1\" has no %2").arg(monitor, name));
    bool ok = false;
    // QStringView::toDouble reads the C locale's numbers only.
    const double value = attributes.value(name).toDouble(&ok);
    // Rejects text that does not parse and values that come out as infinity or NaN, so every
    // stored coordinate is finite.
    if (!ok || !std::isfinite(value))
        damaged(QStringLiteral("%1 of \"%2\" is not a number").arg(name, monitor));
    return value;
}

} // namespace

std::vector<TMonitorInfo> ReadMonitorList(QIODevice &device)
{
    QXmlStreamReader xml(&device);
    // False for an empty device or a first element that does not parse; the reader's own message
    // is preferred over the generic one when there is one.
    if (!xml.readNextStartElement() || xml.name() != QLatin1StringView("monitorList")) {
        if (xml.hasError())
            damaged(xml.errorString());
        damaged(QStringLiteral("it has no monitorList element"));
    }
    std::vector<TMonitorInfo> monitors;
    // Each call moves to the next child start element of the root and returns false at the root's
    // end tag or on an error; the child's element name is not checked.
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        TMonitorInfo info;
        if (!attributes.hasAttribute(QLatin1StringView("name")))
            damaged(QStringLiteral("monitor %1 has no name").arg(monitors.size() + 1));
        info.name = attributes.value(QLatin1StringView("name")).toString();
        info.rx = coordinate(attributes, info.name, QLatin1StringView("rx"));
        info.ry = coordinate(attributes, info.name, QLatin1StringView("ry"));
        info.gx = coordinate(attributes, info.name, QLatin1StringView("gx"));
        info.gy = coordinate(attributes, info.name, QLatin1StringView("gy"));
        info.bx = coordinate(attributes, info.name, QLatin1StringView("bx"));
        info.by = coordinate(attributes, info.name, QLatin1StringView("by"));
        monitors.push_back(std::move(info));
        // Skips the rest of this element, nested elements included, so the next call finds the
        // next sibling rather than a nested child.
        xml.skipCurrentElement();
    }
    // The loop also ends on a parse error, which can only be seen here.
    if (xml.hasError())
        damaged(xml.errorString());
    return monitors;
}

std::vector<TMonitorInfo> LoadMonitorList()
{
    // The buffer reads from this local array, so the array must stay alive until ReadMonitorList
    // returns.
    QByteArray text = CalibrationTextResource(1003);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return ReadMonitorList(buffer);
}
