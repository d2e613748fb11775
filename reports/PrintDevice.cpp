#include "PrintDevice.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>

TPrintDevice::~TPrintDevice() = default;

TPagedPrintDevice::TPagedPrintDevice(QPagedPaintDevice &device)
    : m_device(device)
{
}

TPagedPrintDevice::~TPagedPrintDevice()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool TPagedPrintDevice::StartDoc(const QString &name)
{
    if (m_painter.isActive())
        return false;
    if (auto *writer = dynamic_cast<QPdfWriter *>(&m_device))
        writer->setTitle(name);
    else if (auto *printer = dynamic_cast<QPrinter *>(&m_device))
        printer->setDocName(name);
    return m_painter.begin(&m_device);
}

QSize TPagedPrintDevice::PageSize() const
{
    return {m_device.width(), m_device.height()};
}

bool TPagedPrintDevice::StretchBottomUp(const QRect &target, const QImage &bottomUp)
{
    if (!m_painter.isActive() || bottomUp.isNull())
        return false;
    // Turned over about the target's middle, so that the last stored line is on top.
    m_painter.save();
    m_painter.translate(target.left(), target.top() + target.height());
    m_painter.scale(1.0, -1.0);
    m_painter.drawImage(QRect(0, 0, target.width(), target.height()), bottomUp);
    m_painter.restore();
    return true;
}

bool TPagedPrintDevice::EndDoc()
{
    return m_painter.isActive() && m_painter.end();
}
