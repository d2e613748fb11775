#pragma once

#include "UndoCommand.h"

#include <QImage>

// A replacement of the whole picture by paste or cut. The pictures are QImage copies
// and so share their pixels with the pictures they were taken from.
class TPasteUndo : public TUndoCommand
{
public:
    void SetBitmapBefore(const QImage &bitmap) { FBitmapBefore = bitmap; }
    void SetBitmapAfter(const QImage &bitmap) { FBitmapAfter = bitmap; }
    const QImage &BitmapBefore() const noexcept { return FBitmapBefore; }
    const QImage &BitmapAfter() const noexcept { return FBitmapAfter; }

    bool Undo(TImageViewer &target) override;
    bool Redo(TImageViewer &target) override;
    QString GetDescription() const override;

private:
    QImage FBitmapBefore;
    QImage FBitmapAfter;
};
