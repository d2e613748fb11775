/*
 * Builds the frame's only child, a bordered and rotated picture colour picker, in a margin-free
 * vertical layout so that it fills the frame.
 */
#include "GradientFrame.h"

#include "BitmapColorPicker.h"

#include <QVBoxLayout>

TfrmGradient::TfrmGradient(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGradient"));
    BitmapColorPicker1 = new TBitmapColorPicker(this);
    BitmapColorPicker1->setObjectName(QStringLiteral("BitmapColorPicker1"));
    BitmapColorPicker1->SetBorder(true);
    BitmapColorPicker1->SetRotated(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BitmapColorPicker1);
}
