#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// Every message box of the calibration library goes through here, so that tests can
// record them instead of meeting a modal box.
using TCalibrationMessageBox = std::function<void(const QString &text, QMessageBox::Icon icon)>;

void ShowCalibrationMessage(const QString &text, QMessageBox::Icon icon);
// Installs `box` and hands back the one it replaces; an empty one reinstalls the real box.
TCalibrationMessageBox SetCalibrationMessageBox(TCalibrationMessageBox box);
