#pragma once

#include "BaseToolWindowForm.h"

// A tool window onto which another tool window can be dropped: the drop makes a tab host
// at this window's place holding both. Every concrete tool window derives from it.
class TDockingForm : public TBaseToolWindowForm
{
    Q_OBJECT

public:
    // `designSize` is the window's designed size; its height is what a rolled-up floating
    // window is saved with.
    TDockingForm(QWidget *owner, const QString &name, QSize designSize);
    ~TDockingForm() override;

    void SetMinimized(bool value) override;
    bool IsDockSite() const override { return m_dockSite; }

    bool AcceptsClients() const noexcept { return FAcceptsClients; }
    void SetAcceptsClients(bool accepts);
    // A dragged window may be dropped only while this one is not rolled up.
    virtual bool FormDockOver() const { return !Minimized(); }

    // A window (or a whole tab host) dropped onto this one.
    void CMDockClientHandler(TBaseToolWindowForm *dropped);
    // Floating again after a drag out of a tab host: the remembered size comes back.
    void CMFloat(const QRect &bounds);
    // Shows the tab host of a shown, docked window.
    void MakeVisible();

    // The size to take back when floating; -1 when none is remembered.
    int QORUnDockWidth() const noexcept { return FQORUnDockWidth; }
    int QORUnDockHeight() const noexcept { return FQORUnDockHeight; }
    // The remembered size, or the current one when none is remembered.
    int GetQORUnDockWidth() const;
    int GetQORUnDockHeight() const;
    int CreatedHeight() const noexcept { return FCreatedHeight; }

private:
    bool FAcceptsClients = true;
    bool m_dockSite = true;
    int FQORUnDockWidth = -1;
    int FQORUnDockHeight = -1;
    int FCreatedHeight;
};
