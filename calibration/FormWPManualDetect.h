#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QRect>

#include <vector>

class QLabel;
class QPushButton;

// The white-point detector: a full-screen black window with a strip of colours for 5000 to
// 9990 K. The user drags along the strip until the middle square looks neutral grey; the
// squares beside it show the colours 50 columns either way. OK (or a click on the middle
// square) closes with the snapped temperature; Esc cancels.
class TFormWPManualDetect : public QDialog
{
    Q_OBJECT

public:
    static constexpr int StripWidth = 500;
    static constexpr int StripHeight = 41;
    static constexpr int SquareSize = 150;

    explicit TFormWPManualDetect(QWidget *parent = nullptr);

    // 5000, 6500, 7500 or 9300.
    int Temperature() const noexcept { return FTemperature; }
    int SelectedColumn() const noexcept { return FColumn; }
    QColor ColumnColor(int column) const;

    QRect StripRect() const noexcept { return FStripRect; }
    QRect MiddleSquareRect() const noexcept { return FMiddleRect; }
    QRect LeftSquareRect() const noexcept { return FLeftRect; }
    QRect RightSquareRect() const noexcept { return FRightRect; }
    QRect MarkerRect() const noexcept { return FMarkerRect; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void LayoutItems();
    void SelectColumn(int column);
    // The strip column under x, or -1 outside the strip.
    int ColumnAt(int x) const;

    std::vector<QColor> FWPColors;
    QImage FStrip;
    int FColumn = 0;
    int FTemperature = 0;
    bool FTracking = false;
    bool FPressedOnMiddle = false;

    QLabel *lblWhitePoint = nullptr;
    QPushButton *btnOK = nullptr;
    QRect FStripRect, FMiddleRect, FLeftRect, FRightRect, FMarkerRect;
};
