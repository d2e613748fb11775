#pragma once

#include <QDialog>
#include <QPoint>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class TImageViewer;

// The picture-scale dialog: the user drags a horizontal or vertical segment over
// something of known length on the picture and types that length; OK stores feet per
// picture pixel into the caller's float. The segment is kept in picture pixels, so it
// measures the same at every zoom.
class TCalibrateImgDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContextId = 1165;
    static constexpr double FeetPerMetre = 3.2808333333335402539;

    // `factor` receives the scale on OK (the main window's FScaleFactor).
    TCalibrateImgDlg(QWidget *owner, float *factor);
    ~TCalibrateImgDlg() override;

    // Feet per pixel for `dimension` (feet, or metres when `metres`) over `length`
    // pixels, in single precision; none for a dimension that is not above 0 or a
    // length of 0.
    static std::optional<float> ScaleOf(double dimension, bool metres, int length);

    // The stored segment's length in picture pixels: horizontal when its ends differ
    // in x, else vertical; 0 without a segment.
    int SegmentLength() const noexcept;
    // The stored segment in picture pixels; none without one.
    std::optional<QLine> Segment() const;

    TImageViewer *ImageViewer1 = nullptr;
    QLabel *lblX = nullptr;
    QLabel *lblY = nullptr;
    QLabel *lblWidth = nullptr;
    QLabel *lblHeight = nullptr;
    QLineEdit *edtDimension = nullptr;
    QComboBox *cbUoM = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void OKActionExecute();
    void btnClearClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void afterPaint(QPainter *canvas);
    // Client pixels to picture pixels, through the scroll offsets.
    QPoint toPicture(int x, int y) const;
    void updateOK();

    float *FFactor;
    bool m_dragging = false;
    // Picture pixels: the segment being dragged, and the stored one (-1s: none).
    QPoint m_start;
    QPoint m_end;
    int m_left = -1, m_top = -1, m_right = -1, m_bottom = -1;
};
