/*
 * Stands in for the main window behind TPictureHost, so the areas window can be tested against a
 * known picture and a real TQORAreas list. The constructor paints a 40x30 gradient into original
 * and copies it to prepare and colorize. SetEditMode records each requested mode in modeChanges
 * and gives the viewer the bitmap for that mode. Tests read the public counters to see how often
 * the code marked the document modified or asked for a repaint. They set image or mode to change
 * what the host reports.
 */
#pragma once

#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"

#include <QImage>

#include <vector>

namespace tw::test {

// The main window as the areas window sees it.
class FakePictureHost : public TPictureHost
{
public:
    FakePictureHost()
    {
        // Every channel stays in range and varies across the picture: red reaches 60+3*39=177,
        // green 80+2*29=138, and blue wraps at 200.
        original = QImage(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x)
                original.setPixel(x, y, qRgb(60 + 3 * x, 80 + 2 * y, (x * y) % 200));
        }
        colorize = original;
        prepare = original;
        // The viewer starts on prepare, which matches the default mode emPrepare.
        m_viewer.SetBitmap(prepare);
    }

    // The interface getters are const but hand out mutable objects, hence the const_cast on the
    // members.
    TImageViewer *viewer() const override { return const_cast<TImageViewer *>(&m_viewer); }
    TQORAreas *areas() const override { return const_cast<TQORAreas *>(&m_areas); }
    bool hasImage() const override { return image; }
    TEditMode editMode() const override { return mode; }
    void SetEditMode(TEditMode newMode) override
    {
        modeChanges.push_back(newMode);
        mode = newMode;
        // Any mode other than emColorize or emPrepare shows the original bitmap.
        m_viewer.SetBitmap(newMode == emColorize ? colorize : newMode == emPrepare ? prepare : original);
    }
    void SetModified() override { ++modified; }
    TQORArea *GetSelectedArea() const override
    {
        // Returns the first selected area in list order, or nullptr when none is selected.
        for (qsizetype i = 0; i < m_areas.Count(); ++i) {
            if (m_areas.GetItem(i).GetSelected())
                return const_cast<TQORArea *>(&m_areas.GetItem(i));
        }
        return nullptr;
    }
    void SelectArea(TQORArea *area) override
    {
        // Leaves only the given area selected; a pointer that is not in the list, or nullptr,
        // clears every selection.
        for (qsizetype i = 0; i < m_areas.Count(); ++i)
            m_areas.GetItem(i).SetSelected(&m_areas.GetItem(i) == area);
    }
    TQORArea &AddArea(const TQORArea *source) override
    {
        // Appends an area, copies source's settings when one is given, and counts one modification
        // just as SetModified does.
        TQORArea &area = m_areas.Add();
        if (source)
            area.Assign(*source);
        ++modified;
        return area;
    }
    const QImage &originalBitmap() const override { return original; }
    const QImage &GetColorizeBitmap() const override { return colorize; }
    // Only stores the bitmap; the viewer shows it at the next SetEditMode(emColorize).
    void SetColorizeBitmap(const QImage &bitmap) override { colorize = bitmap; }
    void RepaintPicture() override { ++repaints; }
    // These notifications do nothing in the fake.
    void AreaAdded(TQORArea::Id) override {}
    void SelectionCommitted(const TSelectionChange &) override {}
    void RefreshAreaList() override {}
    void PictureReplaced() override {}

    QImage original, prepare, colorize;
    TEditMode mode = emPrepare;
    bool image = true;
    int modified = 0;
    int repaints = 0;
    std::vector<TEditMode> modeChanges;

private:
    TImageViewer m_viewer;
    TQORAreas m_areas;
};

} // namespace tw::test
