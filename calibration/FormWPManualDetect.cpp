/*
 * Builds the white-point picker window: the constructor renders the colour table into a strip
 * image and lays out the squares, marker and label from the window size. A press on the strip
 * starts tracking, moves pick columns through SelectColumn, and release ends it. SelectColumn is
 * where the column, temperature, marker and label change together. LayoutItems recomputes every
 * rectangle on each resize and then reapplies the current column, so the marker follows the strip.
 */
#include "FormWPManualDetect.h"

#include "CalibrationError.h"
#include "WhitePointColors.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

TFormWPManualDetect::TFormWPManualDetect(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , FWPColors(WhitePointColors(LoadColorTemperatureTable()))
{
    // One table line per strip column, since the strip image and ColumnColor index the colours by
    // column directly.
    if (FWPColors.size() != std::size_t(StripWidth))
        throw ECalibrationError(QStringLiteral("The colour-temperature table must have %1 lines.").arg(StripWidth));

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    FStrip = QImage(StripWidth, StripHeight, QImage::Format_RGB32);
    for (int x = 0; x < StripWidth; ++x)
        for (int y = 0; y < StripHeight; ++y)
            FStrip.setPixel(x, y, FWPColors[std::size_t(x)].rgb());

    lblWhitePoint = new QLabel(this);
    lblWhitePoint->setObjectName(QStringLiteral("lblWhitePoint"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // The size is set before LayoutItems, so the first rectangles come from the screen's size
    // rather than the default dialog size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size());
    setWindowState(Qt::WindowMaximized);
    LayoutItems();
    SelectColumn(490);
}

QColor TFormWPManualDetect::ColumnColor(int column) const
{
    Q_ASSERT(column >= 0 && column < int(FWPColors.size()));
    return FWPColors[std::size_t(column)];
}

void TFormWPManualDetect::LayoutItems()
{
    const int w = width();
    const int h = height();
    const QSize ok = btnOK->sizeHint();
    btnOK->setGeometry(w - ok.width(), h - ok.height(), ok.width(), ok.height());

    // Example on a 1920 x 1080 window: the strip starts at (710, 810) and the middle square at
    // (885, 465).
    FStripRect = QRect((w - StripWidth) / 2, h * 3 / 4, StripWidth, StripHeight);
    FMiddleRect = QRect((w - SquareSize) / 2, (h - SquareSize) / 2, SquareSize, SquareSize);
    FLeftRect = FMiddleRect.translated(-(SquareSize + 5), 0);
    FRightRect = FMiddleRect.translated(SquareSize + 5, 0);
    FMarkerRect = QRect(w / 2, FStripRect.bottom() + 1, 4, 20);

    lblWhitePoint->adjustSize();
    lblWhitePoint->move((w - lblWhitePoint->width()) / 2, FMarkerRect.bottom() + 1 + 10);
    // Puts the marker back on the current column, since the strip may have moved.
    SelectColumn(FColumn);
}

void TFormWPManualDetect::SelectColumn(int column)
{
    FColumn = column;
    FTemperature = SnappedWhitePointTemperature(column);
    const QColor color = ColumnColor(column);

    FMarkerRect.moveLeft(FStripRect.left() + column);
    FMarkerRect.moveTop(FStripRect.bottom() + 1);

    QPalette labelPalette = lblWhitePoint->palette();
    labelPalette.setColor(QPalette::WindowText, color);
    lblWhitePoint->setPalette(labelPalette);
    lblWhitePoint->setText(QStringLiteral("White point: %1").arg(FTemperature));
    lblWhitePoint->adjustSize();
    // The label's left edge sits 35 pixels left of the marker; its y stays as LayoutItems set it.
    lblWhitePoint->move(FMarkerRect.left() - 35, lblWhitePoint->y());
    update();
}

int TFormWPManualDetect::ColumnAt(int x) const
{
    const int column = x - FStripRect.left();
    return column >= 0 && column < StripWidth ? column : -1;
}

void TFormWPManualDetect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The strip is hidden while dragging along it, so only the squares and marker show.
    if (!FTracking)
        painter.drawImage(FStripRect.topLeft(), FStrip);
    const QColor middle = ColumnColor(FColumn);
    // Out-of-range neighbours show black: at column 490 the left square shows column 440 and the
    // right one black, since 540 is past the strip.
    const QColor left = FColumn > 50 ? ColumnColor(FColumn - 50) : QColor(Qt::black);
    const QColor right = FColumn + 50 < StripWidth - 1 ? ColumnColor(FColumn + 50) : QColor(Qt::black);
    painter.fillRect(FMiddleRect, middle);
    painter.fillRect(FLeftRect, left);
    painter.fillRect(FRightRect, right);
    painter.fillRect(FMarkerRect, middle);
}

void TFormWPManualDetect::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutItems();
}

void TFormWPManualDetect::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A press on the strip starts tracking and is not passed on; any other press records whether
    // it hit the middle square.
    if (FStripRect.contains(pos)) {
        FTracking = true;
        if (const int column = ColumnAt(pos.x()); column >= 0)
            SelectColumn(column);
        update();
        return;
    }
    FPressedOnMiddle = FMiddleRect.contains(pos);
    QDialog::mousePressEvent(event);
}

void TFormWPManualDetect::mouseMoveEvent(QMouseEvent *event)
{
    if (!FTracking)
        return;
    if (const int column = ColumnAt(event->position().toPoint().x()); column >= 0)
        SelectColumn(column);
}

void TFormWPManualDetect::mouseReleaseEvent(QMouseEvent *event)
{
    if (FTracking) {
        FTracking = false;
        update();
        return;
    }
    // Accepting needs both the press and the release on the middle square, so dragging off it
    // drops the click.
    const bool clickedMiddle = FPressedOnMiddle && FMiddleRect.contains(event->position().toPoint());
    FPressedOnMiddle = false;
    if (clickedMiddle)
        accept();
}
