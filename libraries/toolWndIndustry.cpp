/*
 * The industry palette window: on top of the shared library window it adds a colour grid and feeds
 * the tree from a schemes data module of industries, companies, products and colours. OpenRoots
 * opens or refreshes the charts and returns the category rows. ChildRows and SelectNode move each
 * dataset's cursor to the clicked node with Locate before opening the next level, so the cursors
 * follow the tree's path. The grid reads the colours dataset through a proxy that paints each name
 * on its own colour and turns the gamut and rating values into images, and the grid's current row
 * is written back as the dataset's record number. A filter on the grid's viewport starts a colour
 * drag once a press on a cell moves past the platform's drag distance.
 */
#include "toolWndIndustry.h"

#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "ColorChartFields.h"
#include "DragColorObject.h"
#include "MessageDlg.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "SwatchColor.h"
#include "UpdateColorChartsDlg.h"
#include "dmCCSchemes.h"
#include "frmSearchIndustries.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tw;

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so a second window cannot clear the pointer to the first.
TtoolWndIndustry *toolWndIndustry = nullptr;

namespace {

// Id fields used both to locate rows and as the record ids the tree nodes carry.
const QString kCategoryID = QStringLiteral("CategoryID");
const QString kCompanyID = QStringLiteral("CompanyID");
const QString kProductID = QStringLiteral("ProductID");

// The grid's images, 60 x 12: ratings 0 to 4 as filled dots, then the out-of-gamut and
// the in-gamut mark.
const QList<QPixmap> &gridImages()
{
    // Built once, on the first call. Index i is the image for stored value i, so the loop runs up
    // to kInGamutImage inclusive, and the list's size is the bound that data() checks.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (int i = 0; i <= kInGamutImage; ++i) {
            QImage image(60, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (i <= kMaxRatingImage) {
                // Image i fills the first i of kMaxRatingImage dots, so image 0 shows only
                // outlines; dot 2, for example, starts at x = 2 + 2 * 14 = 30.
                for (int dot = 0; dot < kMaxRatingImage; ++dot) {
                    p.setPen(QColor(90, 90, 90));
                    p.setBrush(dot < i ? QColor(230, 170, 0) : QColor(Qt::transparent));
                    p.drawEllipse(QRectF(2 + dot * 14, 1.5, 9, 9));
                }
            } else if (i == kOutOfGamutImage) {
                // The out-of-gamut glyph takes the leftmost 12 x 12 square; the rest stays
                // transparent.
                p.drawImage(QRectF(0, 0, 12, 12), OutOfGamutGlyph());
            } else {
                // Only the last index reaches this branch: a green tick drawn as two strokes.
                p.setPen(QPen(QColor(0, 140, 0), 2));
                p.drawLine(QPointF(2, 6), QPointF(5, 9));
                p.drawLine(QPointF(5, 9), QPointF(10, 2));
            }
            // The painter must finish before the image is converted to a pixmap.
            p.end();
            list << QPixmap::fromImage(image);
        }
        return list;
    }();
    return images;
}

// The colours as the grid shows them: the name on its colour, the gamut mark and the
// rating as images.
class TColorsGridModel : public QIdentityProxyModel
{
public:
    // Rows and columns pass through unchanged; the typed source is kept so cells can be read by
    // field name.
    TColorsGridModel(TClientDataSetModel *source, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_source(source)
    {
        setSourceModel(source);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Three fields get short captions; every other header keeps the source's text.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString field = fieldName(section);
            if (field == QLatin1String("ColorName"))
                return QStringLiteral("Color");
            if (field == QLatin1String("IsInGammut"))
                return QStringLiteral("!");
            if (field == QLatin1String("lclRating"))
                return QStringLiteral("Rating");
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QString field = fieldName(index.column());
        // For these two columns the stored integer chooses an image and the text is suppressed. A
        // null, non-numeric or out-of-range value gives no icon; a rating of 3 shows
        // gridImages()[3].
        if (field == QLatin1String("IsInGammut") || field == QLatin1String("lclRating")) {
            if (role == Qt::DisplayRole)
                return {};
            if (role == Qt::DecorationRole) {
                const QVariant value = QIdentityProxyModel::data(index, Qt::DisplayRole);
                bool ok = false;
                const int image = value.toInt(&ok);
                if (!value.isNull() && ok && image >= 0 && image < gridImages().size())
                    return gridImages().at(image);
                return {};
            }
        }
        // A name is painted on its colour only when the row has both a non-blank code and a
        // colour; otherwise the default colours stay.
        if (field == QLatin1String("ColorName") && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            const QString code = cell(index.row(), QStringLiteral("QOR")).toString().trimmed();
            const QVariant color = cell(index.row(), QStringLiteral("TColor"));
            if (code.isEmpty() || color.isNull())
                return QIdentityProxyModel::data(index, role);
            const TColor c(color.toInt());
            if (role == Qt::BackgroundRole)
                return QColor::fromRgb(c.toQRgb());
            // The text colour is chosen against that same background so the name stays readable.
            return NeedsWhiteText(c) ? QColor(Qt::white) : QColor(Qt::black);
        }
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells are read-only whatever the source model allows.
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }
    // Empty when the dataset is closed or the column maps to no field, so none of the field tests
    // above match.
    QString fieldName(int column) const
    {
        const TClientDataSet *ds = m_source->dataSet();
        const int field = m_source->fieldOf(column);
        return ds && ds->Active() && field >= 0 ? ds->fieldDef(field).name : QString();
    }

private:
    // Reads by row number, not through the dataset's cursor; an unknown field gives a null value.
    QVariant cell(int row, const QString &field) const
    {
        const TClientDataSet *ds = m_source->dataSet();
        const int f = ds ? ds->fieldIndex(field) : -1;
        return f >= 0 ? ds->valueAt(row, f) : QVariant();
    }

    TClientDataSetModel *m_source;
};

} // namespace

TtoolWndIndustry::TtoolWndIndustry(QWidget *owner, TColorLibConnection &connection, TCurrentColor *currentColor,
                                   TPictureHost *host)
    : TColorLibraryWindow(owner, QStringLiteral("toolWndIndustry"), currentColor, host)
{
    setWindowTitle(QStringLiteral("Industry Color Palette"));
    // The module is owned by the window; its update dialog is supplied here as a callback that
    // runs the charts dialog modally.
    lcldmSchemes = new TdmCCSchemes(connection, this);
    lcldmSchemes->updateDialog = [this](TdmCCSchemes &module) {
        TUpdateColorChartsDlg dlg(this, module);
        return dlg.exec();
    };
    DownloadColors1 = MakeAction(QStringLiteral("Download Industry Colors..."), [this] { DownloadColors1Execute(); });
    SearchColor1 = MakeAction(QStringLiteral("&Search Color..."), [this] { SearchColor1Execute(); });
    ToolBar1->addAction(DownloadColors1);
    ToolBar1->addAction(SearchColor1);
    // The grid wraps the module's colours dataset, so it is built after the module exists.
    buildGrid();
    SetHelpContext(1190);
    showPage(tsEmpty);
    UpdateActions();
    // Published last, once the window is fully built.
    toolWndIndustry = this;
}

TtoolWndIndustry::~TtoolWndIndustry()
{
    if (toolWndIndustry == this)
        toolWndIndustry = nullptr;
    // The tree goes before the datasets close.
    ClearTree();
    // Closed while the grid still exists: closing resets the grid's model.
    for (TClientDataSet *ds : {&lcldmSchemes->cdsColors, &lcldmSchemes->cdsProducts, &lcldmSchemes->cdsCompanies1,
                               &lcldmSchemes->cdsIndustries1})
        ds->Close();
}

void TtoolWndIndustry::buildGrid()
{
    // The products level has a page of its own with no controls.
    tsProducts = new QWidget(pgcProperties);
    tsProducts->setObjectName(QStringLiteral("tsProducts"));
    AddPage(tsProducts);

    tsGridColors = new QWidget(pgcProperties);
    tsGridColors->setObjectName(QStringLiteral("tsGridColors"));
    auto *gridLayout = new QVBoxLayout(tsGridColors);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    wwDBGrid1 = new QTableView(tsGridColors);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    // Two layers: a model over cdsColors, and the display proxy that the view actually uses.
    m_colorsModel = new TClientDataSetModel(&lcldmSchemes->cdsColors, this);
    auto *gridModel = new TColorsGridModel(m_colorsModel, this);
    wwDBGrid1->setModel(gridModel);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setIconSize(QSize(60, 12));
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events arrive at the viewport, not at the view, so the drag logic filters there.
    wwDBGrid1->viewport()->installEventFilter(this);
    // Added to the grid so the copy shortcut also works while the grid has focus.
    wwDBGrid1->addAction(CopyQOR1);
    gridLayout->addWidget(wwDBGrid1);
    AddPage(tsGridColors);
    mnuGrid = new QMenu(this);
    mnuGrid->addAction(CopyQOR1);
    mnuGrid->addAction(FormulateColor1);
    // The popup hook runs before the menu appears, so the menu's actions are current when it
    // shows.
    connect(wwDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] {
            mnuGridPopup();
            mnuGrid->popup(wwDBGrid1->viewport()->mapToGlobal(pos));
        });
    });
    connect(wwDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([&] { wwDBGrid1DblClick(); }); });
    // The grid's current row is the dataset's current row.
    auto *selection = wwDBGrid1->selectionModel();
    // Dataset record numbers count from 1: row 0 becomes RecNo 1. FocusColor makes the reverse
    // step.
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && lcldmSchemes->cdsColors.Active())
            lcldmSchemes->cdsColors.setRecNo(current.row() + 1);
        UpdateActions();
    });

    // Only the name, the gamut mark and the rating show, in that order; widths in characters.
    auto arrangeColumns = [this, gridModel] {
        // With an average character width of 7 px, for example, the name column gets 18 * 7 = 126
        // px.
        const int charWidth = wwDBGrid1->fontMetrics().averageCharWidth();
        const struct
        {
            const char *field;
            int chars;
        } columns[] = {{"ColorName", 18}, {"IsInGammut", 3}, {"lclRating", 10}};
        // Every column is hidden first; only the listed fields show again, and a field the dataset
        // lacks is skipped.
        for (int c = 0; c < gridModel->columnCount(); ++c)
            wwDBGrid1->setColumnHidden(c, true);
        int visual = 0;
        for (const auto &column : columns) {
            const int logical = m_colorsModel->columnOf(QString::fromLatin1(column.field));
            if (logical < 0)
                continue;
            wwDBGrid1->setColumnHidden(logical, false);
            // Moves each shown column to the next visual slot, so the order on screen follows the
            // list, not the dataset.
            wwDBGrid1->horizontalHeader()->moveSection(wwDBGrid1->horizontalHeader()->visualIndex(logical), visual++);
            wwDBGrid1->setColumnWidth(logical, column.chars * charWidth);
        }
        // Rows are 1.2 font heights tall with integer division: a 15 px font gives 18 px rows.
        wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() * 12 / 10);
    };
    connect(gridModel, &QAbstractItemModel::modelReset, this, arrangeColumns);
    // Applied once now for the model's present state.
    arrangeColumns();
}

TClientDataSet &TtoolWndIndustry::ColorsDataSet() const
{
    return lcldmSchemes->cdsColors;
}

TClientDataSet &TtoolWndIndustry::CompaniesDataSet() const
{
    return lcldmSchemes->cdsCompanies1;
}

// Refreshes the charts when they are already open and opens them otherwise. A failure is
// swallowed, so the result only says whether the industries ended up open.
bool TtoolWndIndustry::OpenRoots(TNodeRows &rows)
{
    TClientDataSet &industries = lcldmSchemes->cdsIndustries1;
    try {
        if (industries.Active())
            lcldmSchemes->RefreshCharts();
        else
            lcldmSchemes->SetChartsActive(true);
    } catch (const Exception &) {
        // No charts: the empty tree invites a download.
    }
    if (!industries.Active())
        return false;
    // Roots are the categories, with their names as text and CategoryID as record id.
    rows = NodeRows(industries, QStringLiteral("Category"), kCategoryID);
    return true;
}

TColorLibraryWindow::TChildren TtoolWndIndustry::ChildRows(QTreeWidgetItem *node, int level, qint64 id)
{
    TChildren children;
    // Industries always show an expander. The companies open only after the industry row has been
    // located.
    if (level == 0) {
        children.haveChildren = true;
        if (lcldmSchemes->cdsIndustries1.Active() && lcldmSchemes->cdsIndustries1.Locate(kCategoryID, id)) {
            lcldmSchemes->OpenCompanies();
            children.rows = NodeRows(lcldmSchemes->cdsCompanies1, QStringLiteral("CompanyName"), kCompanyID);
        }
    } else {
        // Below an industry, the parent node is run through the change handler before the
        // companies reopen, so the cursors are set from the parent's path before the company is
        // located.
        children.image = 1;
        tvSchemesChange(node->parent());
        lcldmSchemes->OpenCompanies();
        if (lcldmSchemes->cdsCompanies1.Active() && lcldmSchemes->cdsCompanies1.Locate(kCompanyID, id)) {
            lcldmSchemes->OpenProducts();
            children.rows = NodeRows(lcldmSchemes->cdsProducts, QStringLiteral("ProductName"), kProductID);
        }
    }
    return children;
}

QWidget *TtoolWndIndustry::SelectNode(int level, qint64 id)
{
    // Returns the page to show: none for an industry, the company page for a company, and the
    // colour grid for anything deeper, even when the locate fails.
    switch (level) {
    case 0:
        if (lcldmSchemes->cdsIndustries1.Active())
            lcldmSchemes->cdsIndustries1.Locate(kCategoryID, id);
        return nullptr;
    case 1:
        lcldmSchemes->OpenCompanies();
        if (lcldmSchemes->cdsCompanies1.Active() && lcldmSchemes->cdsCompanies1.Locate(kCompanyID, id))
            ShowCompany();
        return tsCompany;
    default:
        lcldmSchemes->OpenProducts();
        if (lcldmSchemes->cdsProducts.Active() && lcldmSchemes->cdsProducts.Locate(kProductID, id))
            lcldmSchemes->OpenColors(lcldmSchemes->cdsProducts.value(QStringLiteral("LineID")).toLongLong());
        return tsGridColors;
    }
}

QString TtoolWndIndustry::GotoField(int level) const
{
    // The id field of the level below: a search result's company, product or colour is found one
    // level down.
    return level == 0 ? kCompanyID : level == 1 ? kProductID : QStringLiteral("ColorID");
}

void TtoolWndIndustry::FocusColor()
{
    // RecNo 5, for example, selects row 4 in the name column.
    const int row = lcldmSchemes->cdsColors.RecNo() - 1;
    wwDBGrid1->setCurrentIndex(wwDBGrid1->model()->index(row, m_colorsModel->columnOf(QStringLiteral("ColorName"))));
    // Focus moves only when the grid can take it.
    if (wwDBGrid1->isVisible() && wwDBGrid1->isEnabled())
        wwDBGrid1->setFocus();
}

void TtoolWndIndustry::wwDBGrid1DblClick()
{
    ApplyCurrentColor();
}

TDragColorObject *TtoolWndIndustry::wwDBGrid1StartDrag()
{
    return CurrentColorPayload();
}

void TtoolWndIndustry::mnuGridPopup()
{
    ColorsMenuPopup();
}

void TtoolWndIndustry::DownloadColors1Execute()
{
    lcldmSchemes->ShowUpdateDialog();
    // The download may have changed the charts, so the tree is rebuilt.
    ReloadTree();
}

void TtoolWndIndustry::SearchColor1Execute()
{
    TfrmSearchIndustries search(this);
    RunSearch(search);
}

void TtoolWndIndustry::UpdateActions()
{
    TColorLibraryWindow::UpdateActions();
    // Only the text before the first '|' of the string is used as the status tip.
    DownloadColors1->setStatusTip(LoadStr(1071).section(QLatin1Char('|'), 0, 0));
    DownloadColors1->setEnabled(true);
}

// A left press arms a drag only over a valid cell. Moving more than the platform's drag distance
// on either axis, while the button is still down, disarms the press and starts one drag. With a 10
// px threshold, a move of (11, 3) starts it.
bool TtoolWndIndustry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_pressPoint = mouse->position().toPoint();
            m_pressed = wwDBGrid1->indexAt(m_pressPoint).isValid();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        } else if (event->type() == QEvent::MouseMove && m_pressed && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint delta = mouse->position().toPoint() - m_pressPoint;
            const int threshold = QApplication::startDragDistance();
            if (std::abs(delta.x()) > threshold || std::abs(delta.y()) > threshold) {
                m_pressed = false;
                TDragColorObject *payload = nullptr;
                guarded([&] { payload = wwDBGrid1StartDrag(); });
                if (payload) {
                    auto *drag = new QDrag(wwDBGrid1);
                    drag->setMimeData(payload);
                    // QDrag takes ownership of the payload; exec blocks until the drop ends.
                    drag->exec(Qt::CopyAction);
                }
                // A move that started a drag is consumed, so the view does not also act on it.
                return true;
            }
        }
    }
    return TColorLibraryWindow::eventFilter(watched, event);
}
