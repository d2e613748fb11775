/*
 * Gives every docking test a fresh visible owner widget, parents the tool windows it makes to that
 * owner, and on teardown deletes them all and checks that the global tool-window list ends up
 * empty. TearDown first flushes pending events, then deletes the tab hosts, then everything still
 * listed, and only after that the owner.
 */
#include "ToolWindowTest.h"

#include "TabHostForm.h"

#include <QCoreApplication>
#include <QEvent>

void ToolWindowTest::SetUp()
{
    TempHomeTest::SetUp();
    m_owner = std::make_unique<QWidget>();
    m_owner->setGeometry(0, 0, 800, 600);
    m_owner->show();
}

void ToolWindowTest::TearDown()
{
    flushEvents();
    const QList<TBaseToolWindowForm *> windows = TBaseToolWindowForm::GetToolWindowList();
    // Tab hosts are found in the tool-window list itself and deleted newest first before the other
    // windows.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (qobject_cast<TTabHostForm *>(*it))
            delete *it;
    }
    // The list is read again because deleting the hosts has already removed entries from it.
    qDeleteAll(TBaseToolWindowForm::GetToolWindowList());
    flushEvents();
    EXPECT_TRUE(TBaseToolWindowForm::GetToolWindowList().isEmpty());
    m_owner.reset();
    TempHomeTest::TearDown();
}

TDockingForm *ToolWindowTest::makeWindow(const QString &name, const QRect &bounds, bool shown)
{
    auto *window = new TDockingForm(m_owner.get(), name, bounds.size());
    window->setWindowTitle(name);
    window->move(bounds.topLeft());
    if (shown)
        window->show();
    return window;
}

void ToolWindowTest::flushEvents()
{
    QCoreApplication::processEvents();
    // Carries out pending deleteLater requests now rather than leaving them for a later event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
