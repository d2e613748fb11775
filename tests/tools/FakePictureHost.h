#pragma once

#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"

#include <QList>

#include <memory>

// The main window's picture as the tools see it, with a real viewer (400 x 300 client,
// shown offscreen) and a mid-grey picture; records what the tools tell it.
class FakePictureHost : public TPictureHost
{
public:
    explicit FakePictureHost(QSize pictureSize = QSize(1000, 800));
    ~FakePictureHost() override;

    TImageViewer *viewer() const override { return m_viewer.get(); }
    TQORAreas *areas() const override { return m_areas.get(); }
    bool hasImage() const override { return true; }
    TEditMode editMode() const override { return m_mode; }
    void SetEditMode(TEditMode mode) override { m_mode = mode; }
    void SetModified() override { ++modifiedCount; }
    TQORArea *GetSelectedArea() const override;
    void SelectArea(TQORArea *area) override;
    TQORArea &AddArea(const TQORArea *source) override;
    const QImage &originalBitmap() const override { return m_picture; }
    const QImage &GetColorizeBitmap() const override { return m_picture; }
    void SetColorizeBitmap(const QImage &bitmap) override { m_picture = bitmap; }
    void RepaintPicture() override { ++repaintCount; }
    void AreaAdded(TQORArea::Id id) override { added.append(id); }
    void SelectionCommitted(const TSelectionChange &change) override { changes.append(change); }
    void RefreshAreaList() override { ++refreshCount; }
    void PictureReplaced() override
    {
        m_picture = m_viewer->bitmap();
        ++pictureReplacedCount;
    }

    // An area with the rectangle (exclusive right and bottom), selected when asked.
    TQORArea &addRectArea(const QString &name, const QRect &rect, bool selected);

    int modifiedCount = 0;
    int repaintCount = 0;
    int refreshCount = 0;
    int pictureReplacedCount = 0;
    QList<TQORArea::Id> added;
    QList<TSelectionChange> changes;

private:
    std::unique_ptr<TImageViewer> m_viewer;
    std::unique_ptr<TQORAreas> m_areas;
    QImage m_picture;
    TEditMode m_mode = emPrepare;
};

// The number of pixels of a region (its rectangles never overlap).
qint64 pixelCount(const QRegion &region);
