/*
 * Routes calibration messages through one replaceable function, made on first use and set to a
 * modal QMessageBox over the active window.
 */
#include "CalibrationMessages.h"

#include <QApplication>

namespace {

void realMessageBox(const QString &text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TCalibrationMessageBox &slot()
{
    static TCalibrationMessageBox box = realMessageBox;
    return box;
}

} // namespace

void ShowCalibrationMessage(const QString &text, QMessageBox::Icon icon)
{
    slot()(text, icon);
}

TCalibrationMessageBox SetCalibrationMessageBox(TCalibrationMessageBox box)
{
    // The old box is moved out before the new one goes in, so the caller gets it back intact.
    auto previous = std::move(slot());
    slot() = box ? std::move(box) : TCalibrationMessageBox(realMessageBox);
    return previous;
}
