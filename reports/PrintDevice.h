#pragma once

#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

class QImage;
class QPagedPaintDevice;

// What printing a photo-matching picture needs of the device the printer driver makes:
// one document of one page. Every step answers whether it succeeded.
class TPrintDevice
{
public:
    virtual ~TPrintDevice();

    virtual bool StartDoc(const QString &name) = 0;
    // The printable page in device pixels.
    virtual QSize PageSize() const = 0;
    // Draws a picture whose lines are stored bottom-up, upright and stretched to `target`.
    virtual bool StretchBottomUp(const QRect &target, const QImage &bottomUp) = 0;
    virtual bool EndDoc() = 0;
};

// A print device over a Qt paged device (a printer or a PDF writer), which it paints
// on between StartDoc and EndDoc.
class TPagedPrintDevice : public TPrintDevice
{
public:
    explicit TPagedPrintDevice(QPagedPaintDevice &device);
    ~TPagedPrintDevice() override;

    bool StartDoc(const QString &name) override;
    QSize PageSize() const override;
    bool StretchBottomUp(const QRect &target, const QImage &bottomUp) override;
    bool EndDoc() override;

private:
    QPagedPaintDevice &m_device;
    QPainter m_painter;
};
