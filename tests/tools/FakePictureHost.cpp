/*
 * A picture host for the tool tests: it shows a mid-grey picture in a real viewer, keeps its own
 * areas and counts each call the tools make on it. Selection is a flag on each area.
 * GetSelectedArea returns the first flagged area, and SelectArea flags only the area whose address
 * matches, so a null pointer clears every flag. AddArea counts a modification, but addRectArea
 * does not.
 */
#include "FakePictureHost.h"

FakePictureHost::FakePictureHost(QSize pictureSize)
    : m_viewer(std::make_unique<TImageViewer>())
    , m_areas(std::make_unique<TQORAreas>())
    , m_picture(pictureSize, QImage::Format_RGB32)
{
    m_picture.fill(qRgb(128, 128, 128));
    m_viewer->SetOptions(TImageViewer::ivShowNavigator);
    m_viewer->resize(400, 300);
    m_viewer->show();
    m_viewer->SetBitmap(m_picture);
}

FakePictureHost::~FakePictureHost() = default;

TQORArea *FakePictureHost::GetSelectedArea() const
{
    for (qsizetype i = 0; i < m_areas->Count(); ++i) {
        if (m_areas->GetItem(i).GetSelected())
            return &m_areas->GetItem(i);
    }
    return nullptr;
}

void FakePictureHost::SelectArea(TQORArea *area)
{
    for (qsizetype i = 0; i < m_areas->Count(); ++i)
        m_areas->GetItem(i).SetSelected(&m_areas->GetItem(i) == area);
}

TQORArea &FakePictureHost::AddArea(const TQORArea *source)
{
    TQORArea &area = m_areas->Add();
    if (source)
        area.Assign(*source);
    SetModified();
    return area;
}

TQORArea &FakePictureHost::addRectArea(const QString &name, const QRect &rect, bool selected)
{
    TQORArea &area = m_areas->Add();
    area.SetChannelName(name);
    area.BuildArea(QRegion(rect), true);
    area.SetSelected(selected);
    return area;
}

qint64 pixelCount(const QRegion &region)
{
    qint64 count = 0;
    // Each width and height product is taken in 64 bits, so a large region cannot overflow int.
    // Rectangles 40 x 30 and 10 x 10 give 1300.
    for (const QRect &r : region)
        count += qint64(r.width()) * r.height();
    return count;
}
