/*
 * Declares a picture host for tests that keeps the photograph and its Colorize copy, and shows one
 * of them in its own image viewer according to the edit mode. It holds a real area list, and new
 * areas are added to it blank. Calls that would select, repaint or refresh do nothing. SetModified
 * only counts, so tests can read how often the picture was marked modified.
 */
#pragma once

#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"

#include <QImage>

// The main window as the areas window sees it, in Colorize mode: the photograph, and the
// Colorize picture the viewer shows and the areas window recolours.
class PictureAreasHost : public TPictureHost
{
public:
    explicit PictureAreasHost(const QImage &picture)
        : original(picture)
        , colorize(picture)
    {
        // The host starts in Colorize mode, so the viewer first shows the Colorize copy.
        m_viewer.SetBitmap(colorize);
    }

    TImageViewer *viewer() const override { return &m_viewer; }
    TQORAreas *areas() const override { return &m_areas; }
    bool hasImage() const override { return true; }
    TEditMode editMode() const override { return mode; }
    void SetEditMode(TEditMode newMode) override
    {
        mode = newMode;
        // Any mode other than Colorize shows the photograph.
        m_viewer.SetBitmap(newMode == emColorize ? colorize : original);
    }
    void SetModified() override { ++modified; }
    TQORArea *GetSelectedArea() const override { return nullptr; }
    void SelectArea(TQORArea *) override {}
    // Ignores the given area and adds a blank one.
    TQORArea &AddArea(const TQORArea *) override { return m_areas.Add(); }
    const QImage &originalBitmap() const override { return original; }
    const QImage &GetColorizeBitmap() const override { return colorize; }
    void SetColorizeBitmap(const QImage &bitmap) override { colorize = bitmap; }
    void RepaintPicture() override {}
    void AreaAdded(TQORArea::Id) override {}
    void SelectionCommitted(const TSelectionChange &) override {}
    void RefreshAreaList() override {}
    void PictureReplaced() override {}

    QImage original;
    QImage colorize;
    TEditMode mode = emColorize;
    int modified = 0;

private:
    // Mutable so the const accessors can return non-const pointers to the viewer and the areas.
    mutable TImageViewer m_viewer;
    mutable TQORAreas m_areas;
};
