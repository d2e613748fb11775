#pragma once

#include "ColorLibraryWindow.h"

#include <QPoint>

class QMenu;
class QTableView;
class TdmCCSchemes;

namespace tw {
class TClientDataSetModel;
class TColorLibConnection;
} // namespace tw

// "Industry Color Palette": the paint makers' colour charts of the local colour
// database as a tree of industries, companies and products, with the colours of the
// selected product in a grid. A colour is applied by a double-click, dragged, copied
// as its code or sent to the formulation program.
class TtoolWndIndustry : public TColorLibraryWindow
{
    Q_OBJECT

public:
    // `currentColor` and `host` may be null (no colour window, no picture).
    TtoolWndIndustry(QWidget *owner, tw::TColorLibConnection &connection, TCurrentColor *currentColor,
                     TPictureHost *host);
    ~TtoolWndIndustry() override;

    // Handlers.
    void wwDBGrid1DblClick();
    // The payload of a drag from the grid; none for an empty grid or a code that does not decode.
    TDragColorObject *wwDBGrid1StartDrag();
    void mnuGridPopup();
    void DownloadColors1Execute();
    void SearchColor1Execute();
    void UpdateActions() override;

    TdmCCSchemes *lcldmSchemes = nullptr;
    QWidget *tsProducts = nullptr;
    QWidget *tsGridColors = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QMenu *mnuGrid = nullptr;
    QAction *DownloadColors1 = nullptr;
    QAction *SearchColor1 = nullptr;

protected:
    tw::TClientDataSet &ColorsDataSet() const override;
    tw::TClientDataSet &CompaniesDataSet() const override;
    bool OpenRoots(TNodeRows &rows) override;
    TChildren ChildRows(QTreeWidgetItem *node, int level, qint64 id) override;
    QWidget *SelectNode(int level, qint64 id) override;
    QString GotoField(int level) const override;
    void FocusColor() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();

    tw::TClientDataSetModel *m_colorsModel = nullptr;
    QPoint m_pressPoint;
    bool m_pressed = false;
};

// The program's industry palette while it exists; set by its constructor.
extern TtoolWndIndustry *toolWndIndustry;
