#pragma once

#include "TempHomeTest.h"

#include "DockingForm.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

// A stand-in main window owning the tool windows made by each test; everything a test
// made is gone, and the tool-window list empty, after it.
class ToolWindowTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A docking tool window named and captioned `name`, floating at `bounds`.
    TDockingForm *makeWindow(const QString &name, const QRect &bounds, bool shown = true);
    QWidget *owner() const { return m_owner.get(); }

    // Runs posted closes and deferred deletes.
    static void flushEvents();

private:
    std::unique_ptr<QWidget> m_owner;
};
