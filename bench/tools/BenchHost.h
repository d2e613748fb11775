#pragma once

#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"

#include <QImage>

// The main window as the tools and undo steps see it: a viewer over a picture and the
// areas, without a window.
class BenchHost : public TPictureHost
{
public:
    // One bit per pixel by default: the selection tools only read the size.
    explicit BenchHost(const QImage &picture = QImage(6000, 4000, QImage::Format_Mono))
    {
        m_viewer.SetBitmap(picture);
    }
    TImageViewer *viewer() const override { return &m_viewer; }
    TQORAreas *areas() const override { return &m_areas; }
    bool hasImage() const override { return true; }
    TEditMode editMode() const override { return emPrepare; }
    void SetEditMode(TEditMode) override {}
    void SetModified() override {}
    TQORArea *GetSelectedArea() const override
    {
        for (qsizetype i = 0; i < m_areas.Count(); ++i) {
            if (m_areas.GetItem(i).GetSelected())
                return &m_areas.GetItem(i);
        }
        return nullptr;
    }
    void SelectArea(TQORArea *area) override
    {
        for (qsizetype i = 0; i < m_areas.Count(); ++i)
            m_areas.GetItem(i).SetSelected(&m_areas.GetItem(i) == area);
    }
    TQORArea &AddArea(const TQORArea *) override { return m_areas.Add(); }
    const QImage &originalBitmap() const override { return m_viewer.bitmap(); }
    const QImage &GetColorizeBitmap() const override { return m_viewer.bitmap(); }
    void SetColorizeBitmap(const QImage &) override {}
    void RepaintPicture() override {}
    void AreaAdded(TQORArea::Id) override {}
    void SelectionCommitted(const TSelectionChange &) override {}
    void RefreshAreaList() override {}
    void PictureReplaced() override {}

private:
    mutable TImageViewer m_viewer;
    mutable TQORAreas m_areas;
};
