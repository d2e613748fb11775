/*
 * Lets the user measure a known length on a picture to set the picture's scale. The image viewer's
 * mouse and paint callbacks feed mouseDown, mouseMove, mouseUp and afterPaint, which convert
 * client coordinates to picture pixels. A live drag is kept in m_start and m_end, apart from the
 * stored segment in m_left..m_bottom, which are all -1 when there is none. updateOK enables OK
 * only while the stored segment has a nonzero length. On OK the typed length and unit go through
 * ScaleOf, and the result is written through the caller's pointer before the dialog accepts.
 */
#include "CalibrateImgDlg.h"

#include "DialogLayout.h"
#include "Exception.h"
#include "Help.h"
#include "ImageViewer.h"
#include "MessageDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

// The viewer gets stretch 1 in the vertical layout, so extra dialog height goes to the picture.
// updateOK runs last because no segment exists yet, which leaves OK disabled until a drag is
// stored.
TCalibrateImgDlg::TCalibrateImgDlg(QWidget *owner, float *factor)
    : QDialog(owner)
    , FFactor(factor)
{
    setWindowTitle(QStringLiteral("Calibrate Image Dimensions"));
    setMinimumWidth(651);
    setSizeGripEnabled(true);

    ImageViewer1 = new TImageViewer(this);
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));
    ImageViewer1->setCursor(Qt::CrossCursor);
    ImageViewer1->SetOptions(TImageViewer::ivShowNavigator);
    ImageViewer1->setMinimumSize(400, 300);

    // Creates a value label, stores it in the member passed by reference and returns it, so each
    // grid cell fills a member and places the widget in one call.
    const auto value = [this](QLabel *&label) {
        label = new QLabel(QStringLiteral("0"), this);
        return label;
    };
    auto *values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("X (pixels):"), this), 0, 0);
    values->addWidget(value(lblX), 0, 1);
    values->addWidget(new QLabel(QStringLiteral("Y (pixels):"), this), 0, 2);
    values->addWidget(value(lblY), 0, 3);
    values->addWidget(new QLabel(QStringLiteral("Width (pixels):"), this), 1, 0);
    values->addWidget(value(lblWidth), 1, 1);
    values->addWidget(new QLabel(QStringLiteral("Height (pixels):"), this), 1, 2);
    values->addWidget(value(lblHeight), 1, 3);

    edtDimension = new QLineEdit(QStringLiteral("0"), this);
    cbUoM = new QComboBox(this);
    // The item order matters: OKActionExecute treats index 1 as metres and any other index as
    // feet.
    cbUoM->addItems({QStringLiteral("Feet"), QStringLiteral("Metres")});
    cbUoM->setCurrentIndex(0);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    auto *dimension = new QHBoxLayout;
    dimension->addWidget(new QLabel(QStringLiteral("Real life dimension:"), this));
    dimension->addWidget(edtDimension);
    dimension->addWidget(cbUoM);
    dimension->addWidget(btnClear);

    auto *hint = new QLabel(
        QStringLiteral("Click and drag to select a segment for which you know its real life length/height:"), this);
    auto *note = new QLabel(QStringLiteral("Important Note: For best results with this feature, take photos \"straight "
                                           "on.\"  Defining Zonepic dimensions determines real world area based on a "
                                           "2D scaling method.  Depth, perspective and overlap of Zonepic areas is not "
                                           "accounted for.   "),
                            this);
    note->setWordWrap(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(ImageViewer1, 1);
    layout->addLayout(values);
    layout->addLayout(dimension);
    layout->addWidget(note);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp}));

    // The modifier keys are dropped. mouseMove receives no button, so whether a drag is in
    // progress is tracked by m_dragging alone.
    connect(ImageViewer1, &TImageViewer::mousePressed, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) { mouseDown(button, x, y); });
    connect(ImageViewer1, &TImageViewer::mouseMoved, this,
            [this](Qt::KeyboardModifiers, int x, int y) { mouseMove(x, y); });
    connect(ImageViewer1, &TImageViewer::mouseReleased, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) { mouseUp(button, x, y); });
    connect(ImageViewer1, &TImageViewer::afterPaint, this, [this](QPainter *canvas, const QRect &) {
        afterPaint(canvas);
    });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { OKActionExecute(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextId); });
    updateOK();
}

TCalibrateImgDlg::~TCalibrateImgDlg() = default;

// Rejects a dimension that is zero, negative, NaN (the negated comparison catches it) or infinite,
// and a length of 0. Metres become feet before dividing, so the result is feet per pixel. For
// example, 10 feet over 200 pixels gives 0.05, and 2 metres over 100 pixels gives about 6.5617 /
// 100, roughly 0.0656.
std::optional<float> TCalibrateImgDlg::ScaleOf(double dimension, bool metres, int length)
{
    if (!(dimension > 0) || !std::isfinite(dimension) || length == 0)
        return std::nullopt;
    if (metres)
        dimension *= FeetPerMetre;
    return float(dimension / length);
}

// m_left below 0 marks that no segment is stored. mouseMove snaps every drag to horizontal or
// vertical, so one axis carries the whole length: (100, 50) to (160, 50) gives 60. Equal x values
// fall to the vertical case, and a drag that ended where it began gives 0.
int TCalibrateImgDlg::SegmentLength() const noexcept
{
    if (m_left < 0)
        return 0;
    return m_left != m_right ? std::abs(m_left - m_right) : std::abs(m_bottom - m_top);
}

std::optional<QLine> TCalibrateImgDlg::Segment() const
{
    if (m_left < 0)
        return std::nullopt;
    return QLine(m_left, m_top, m_right, m_bottom);
}

// The base show runs first, so the viewer is sized before its client rectangle is read. A picture
// that already fits keeps the viewer's current zoom, and a viewer without a picture is left alone.
void TCalibrateImgDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A picture larger than the viewer is shown whole, so any segment fits one drag.
    const QRect client = ImageViewer1->CalculateClientRect();
    const QSize picture = ImageViewer1->bitmap().size();
    if (!picture.isEmpty() && (picture.width() > client.width() || picture.height() > client.height()))
        ImageViewer1->ZoomToFit();
}

// Adds the scroll offsets to the client point to get a workspace point, which the viewer then maps
// to picture pixels. afterPaint applies the same steps in reverse.
QPoint TCalibrateImgDlg::toPicture(int x, int y) const
{
    return ImageViewer1->WorkspaceToImage(QPoint(x + ImageViewer1->GetOffsetX(), y + ImageViewer1->GetOffsetY()));
}

// A left press on a loaded picture drops the stored segment, which keeps OK disabled for the whole
// drag. It then starts a zero-length drag at the press point.
void TCalibrateImgDlg::mouseDown(Qt::MouseButton button, int x, int y)
{
    if (ImageViewer1->bitmap().isNull() || button != Qt::LeftButton)
        return;
    m_left = m_top = m_right = m_bottom = -1;
    m_dragging = true;
    m_start = m_end = toPicture(x, y);
    lblWidth->setText(QStringLiteral("0"));
    lblHeight->setText(QStringLiteral("0"));
    updateOK();
    ImageViewer1->update();
}

void TCalibrateImgDlg::mouseMove(int x, int y)
{
    if (ImageViewer1->bitmap().isNull())
        return;
    const QPoint at = toPicture(x, y);
    lblX->setText(QString::number(at.x()));
    lblY->setText(QString::number(at.y()));
    if (!m_dragging)
        return;
    // The longer of the horizontal and the vertical segment.
    if (std::abs(at.x() - m_start.x()) > std::abs(at.y() - m_start.y()))
        m_end = QPoint(at.x(), m_start.y());
    else
        m_end = QPoint(m_start.x(), at.y());
    // After a move, at most one of these labels is nonzero. For example, with the start at (100,
    // 50) and the pointer at (160, 70), 60 across beats 20 down, so the end snaps to (160, 50) and
    // the labels read 60 and 0.
    lblWidth->setText(QString::number(std::abs(m_end.x() - m_start.x())));
    lblHeight->setText(QString::number(std::abs(m_end.y() - m_start.y())));
    ImageViewer1->update();
}

// Ends the drag only if a press on the picture started one. The snapped end from the last move is
// stored, not the release point, so the release coordinates are ignored.
void TCalibrateImgDlg::mouseUp(Qt::MouseButton button, int, int)
{
    if (ImageViewer1->bitmap().isNull() || button != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_left = m_start.x();
    m_top = m_start.y();
    m_right = m_end.x();
    m_bottom = m_end.y();
    updateOK();
    ImageViewer1->update();
}

// During a drag the live line is drawn; otherwise the stored line is drawn, and nothing is drawn
// when none is stored. Picture points go to workspace coordinates and the scroll offsets are
// subtracted. A zero-width pen draws one device pixel wide at every zoom, and save/restore leaves
// the viewer's own pen untouched for later painting.
void TCalibrateImgDlg::afterPaint(QPainter *canvas)
{
    if (!canvas)
        return;
    QPoint from = m_start, to = m_end;
    if (!m_dragging) {
        if (m_left < 0)
            return;
        from = QPoint(m_left, m_top);
        to = QPoint(m_right, m_bottom);
    }
    const QPoint offset(ImageViewer1->GetOffsetX(), ImageViewer1->GetOffsetY());
    canvas->save();
    canvas->setPen(QPen(Qt::black, 0));
    canvas->drawLine(ImageViewer1->ImageToWorkspace(from) - offset, ImageViewer1->ImageToWorkspace(to) - offset);
    canvas->restore();
}

// Also cancels a drag in progress, so a later release stores nothing.
void TCalibrateImgDlg::btnClearClick()
{
    m_left = m_top = m_right = m_bottom = -1;
    m_dragging = false;
    updateOK();
    ImageViewer1->update();
}

void TCalibrateImgDlg::updateOK()
{
    btnOK->setEnabled(SegmentLength() != 0);
}

// Text that does not parse, or parses to infinity or NaN, throws. A parsed value that ScaleOf
// rejects shows a warning message instead and leaves the dialog open. The caller's float is
// written only on success, just before accept.
void TCalibrateImgDlg::OKActionExecute()
{
    if (!FFactor)
        throw EInvalidOperation(QStringLiteral("FFactor"));
    const QString text = edtDimension->text().trimmed();
    bool ok = false;
    const double dimension = text.toDouble(&ok);
    // Infinity and NaN are no more a length than a word is.
    if (!ok || !std::isfinite(dimension))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    const std::optional<float> scale = ScaleOf(dimension, cbUoM->currentIndex() == 1, SegmentLength());
    if (!scale) {
        ShowMessageDlgRes(1110, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
        return;
    }
    *FFactor = *scale;
    accept();
}
