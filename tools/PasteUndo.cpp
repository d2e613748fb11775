/*
 * Undo and redo each give the viewer the whole stored picture and report success.
 */
#include "PasteUndo.h"

#include "ImageViewer.h"

bool TPasteUndo::Undo(TImageViewer &target)
{
    target.SetBitmap(FBitmapBefore);
    return true;
}

bool TPasteUndo::Redo(TImageViewer &target)
{
    target.SetBitmap(FBitmapAfter);
    return true;
}

QString TPasteUndo::GetDescription() const
{
    return QStringLiteral("Paste");
}
