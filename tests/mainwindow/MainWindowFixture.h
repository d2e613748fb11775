#pragma once

#include "TempHomeTest.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class TfrmImage;

// A main window over the program's globals (brand, options without the start-up
// dialogs), in a home of its own; the globals are freed after each test.
class MainWindowFixture : public tw::test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window, bound to a calibration library that is not there.
    TfrmImage &makeMainWindow();
    // Builds the window, shows it and waits until it is the active one.
    void showMainWindow();
    // Saves `picture` as a BMP file in the home and opens it as the user would a
    // photograph; returns the file's path.
    QString openPicture(const QImage &picture, const QString &name = QStringLiteral("photo.bmp"));

    std::unique_ptr<TfrmImage> window;
};

// A w x h picture of one colour.
QImage filled(int w, int h, QRgb colour);

// A wall of grain around mid-grey (each channel +-25, straddling the wand's tolerance of
// 20) in a white frame 4 pixels wide: the wand's patch around a click is hundreds of
// rectangles.
QImage roughWall(int w, int h);

// The message of the project exception `f` raises, or "<no exception>".
QString exceptionText(const std::function<void()> &f);
