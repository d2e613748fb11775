#pragma once

#include "ColorLibraryWindow.h"

class QItemSelectionModel;
class QMenu;
class TDBColorScheme;
class TdmHarmoniesSchemes;

namespace tw {
class TClientDataSetModel;
class TColorLibConnection;
} // namespace tw

// "Harmonies": the colour harmonies of the local colour database as a tree of
// industries, companies and harmonies, the colours of the selected harmony as
// swatches. A colour is applied by a double-click, dragged, copied as its code or sent
// to the formulation program; a harmony, or one of its colours, is previewed on the
// picture's areas.
class TtoolWndHarmonies : public TColorLibraryWindow
{
    Q_OBJECT

public:
    // `currentColor` and `host` may be null (no colour window, no picture).
    TtoolWndHarmonies(QWidget *owner, tw::TColorLibConnection &connection, TCurrentColor *currentColor,
                      TPictureHost *host);
    ~TtoolWndHarmonies() override;

    // Handlers.
    void DBColorScheme1DblClick();
    TDragColorObject *DBColorScheme1StartDrag();
    void DownloadHarmonies1Execute();
    // The whole harmony in the apply dialog.
    void Preview1Execute();
    // The clicked colour alone in the apply dialog.
    void Preview2Execute();
    void SearchColor1Execute();
    void UpdateActions() override;

    TdmHarmoniesSchemes *lcldmSchemes = nullptr;
    tw::TClientDataSetModel *srcColorSchemes = nullptr;
    QWidget *tsColors = nullptr;
    QWidget *tsProducts = nullptr;
    TDBColorScheme *DBColorScheme1 = nullptr;
    QMenu *mnuColors = nullptr;
    QAction *DownloadHarmonies1 = nullptr;
    QAction *Preview1 = nullptr;
    QAction *Preview2 = nullptr;
    QAction *SearchColor1 = nullptr;

protected:
    tw::TClientDataSet &ColorsDataSet() const override;
    tw::TClientDataSet &CompaniesDataSet() const override;
    bool OpenRoots(TNodeRows &rows) override;
    TChildren ChildRows(QTreeWidgetItem *node, int level, qint64 id) override;
    QWidget *SelectNode(int level, qint64 id) override;
    QString GotoField(int level) const override;
    void FocusColor() override;

private:
    void buildSwatches();
    bool canPreview() const;

    QItemSelectionModel *m_selection = nullptr;
};

// The program's harmonies browser while it exists; set by its constructor.
extern TtoolWndHarmonies *toolWndHarmonies;
