#pragma once

#include <QWidget>

class TBitmapColorPicker;

// A material picture to pick colours from: one picture colour picker filling the frame,
// with a border, pictures turned a quarter.
class TfrmGradient : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmGradient(QWidget *parent = nullptr);

    TBitmapColorPicker *BitmapColorPicker1 = nullptr;
};
