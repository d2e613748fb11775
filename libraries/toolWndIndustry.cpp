#include "toolWndIndustry.h"

#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "ColorChartFields.h"
#include "ColorManager.h"
#include "CompanyLink.h"
#include "CurrentColor.h"
#include "DragColorObject.h"
#include "LibraryTree.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "PictureHost.h"
#include "QORArea.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "SwatchColor.h"
#include "UpdateColorChartsDlg.h"
#include "dmCCSchemes.h"
#include "frmSearchIndustries.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace tw;

TtoolWndIndustry *toolWndIndustry = nullptr;

namespace {

const QString kCategoryID = QStringLiteral("CategoryID");
const QString kCompanyID = QStringLiteral("CompanyID");
const QString kProductID = QStringLiteral("ProductID");

// The grid's images, 60 x 12: ratings 0 to 4 as filled dots, then the out-of-gamut and
// the in-gamut mark.
const QList<QPixmap> &gridImages()
{
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (int i = 0; i <= kInGamutImage; ++i) {
            QImage image(60, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (i <= kMaxRatingImage) {
                for (int dot = 0; dot < kMaxRatingImage; ++dot) {
                    p.setPen(QColor(90, 90, 90));
                    p.setBrush(dot < i ? QColor(230, 170, 0) : QColor(Qt::transparent));
                    p.drawEllipse(QRectF(2 + dot * 14, 1.5, 9, 9));
                }
            } else if (i == kOutOfGamutImage) {
                p.drawImage(QRectF(0, 0, 12, 12), OutOfGamutGlyph());
            } else {
                p.setPen(QPen(QColor(0, 140, 0), 2));
                p.drawLine(QPointF(2, 6), QPointF(5, 9));
                p.drawLine(QPointF(5, 9), QPointF(10, 2));
            }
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
    TColorsGridModel(TClientDataSetModel *source, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_source(source)
    {
        setSourceModel(source);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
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
        if (field == QLatin1String("ColorName") && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            const QString code = cell(index.row(), QStringLiteral("QOR")).toString().trimmed();
            const QVariant color = cell(index.row(), QStringLiteral("TColor"));
            if (code.isEmpty() || color.isNull())
                return QIdentityProxyModel::data(index, role);
            const TColor c(color.toInt());
            if (role == Qt::BackgroundRole)
                return QColor::fromRgb(c.toQRgb());
            return NeedsWhiteText(c) ? QColor(Qt::white) : QColor(Qt::black);
        }
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }
    QString fieldName(int column) const
    {
        const TClientDataSet *ds = m_source->dataSet();
        const int field = m_source->fieldOf(column);
        return ds && ds->Active() && field >= 0 ? ds->fieldDef(field).name : QString();
    }

private:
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
    : TDockingForm(owner, QStringLiteral("toolWndIndustry"), QSize(260, 430))
    , m_currentColor(currentColor)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Industry Color Palette"));
    lcldmSchemes = new TdmCCSchemes(connection, this);
    lcldmSchemes->updateDialog = [this](TdmCCSchemes &module) {
        TUpdateColorChartsDlg dlg(this, module);
        return dlg.exec();
    };
    buildActions();
    buildControls();
    SetHelpContext(1190);
    showPage(tsEmpty);
    UpdateActions();
    toolWndIndustry = this;
}

TtoolWndIndustry::~TtoolWndIndustry()
{
    if (toolWndIndustry == this)
        toolWndIndustry = nullptr;
    ClearTree();
    // Closed while the grid still exists: closing resets the grid's model.
    for (TClientDataSet *ds : {&lcldmSchemes->cdsColors, &lcldmSchemes->cdsProducts, &lcldmSchemes->cdsCompanies1,
                               &lcldmSchemes->cdsIndustries1})
        ds->Close();
}

void TtoolWndIndustry::buildActions()
{
    auto make = [this](const QString &caption, void (TtoolWndIndustry::*execute)()) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [this, execute] { guarded([&] { (this->*execute)(); }); });
        return action;
    };
    DownloadColors1 = make(QStringLiteral("Download Industry Colors..."), &TtoolWndIndustry::DownloadColors1Execute);
    SearchColor1 = make(QStringLiteral("&Search Color..."), &TtoolWndIndustry::SearchColor1Execute);
    Collapse1 = make(LoadStr(1031), &TtoolWndIndustry::Collapse1Execute);
    CopyQOR1 = make(QStringLiteral("&Copy QOR"), &TtoolWndIndustry::CopyQOR1Execute);
    SetCopyCodeShortcut(CopyQOR1);
    FormulateColor1 = make(QStringLiteral("&Formulate Color..."), &TtoolWndIndustry::FormulateColor1Execute);
}

void TtoolWndIndustry::buildControls()
{
    ToolBar1 = new QToolBar(ClientArea());
    ToolBar1->addAction(DownloadColors1);
    ToolBar1->addAction(SearchColor1);
    QSplitter *splitter = BuildLibraryClient(ClientArea(), ToolBar1);

    tvSchemes = new TLibraryTree(splitter, &TtoolWndIndustry::EmptyTreeText);
    tvSchemes->setObjectName(QStringLiteral("tvSchemes"));
    tvSchemes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mnuTree = new QMenu(this);
    mnuTree->addAction(Collapse1);
    mnuTree->setDefaultAction(Collapse1);
    connect(mnuTree, &QMenu::aboutToShow, this, &TtoolWndIndustry::UpdateActions);
    tvSchemes->SetPopupMenu(mnuTree);
    connect(tvSchemes, &TQORTreeView::nodeChanged, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesChange(node); }); });
    connect(tvSchemes, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesExpanding(node); }); });

    pgcProperties = new QStackedWidget(splitter);
    pgcProperties->setObjectName(QStringLiteral("pgcProperties"));
    tsEmpty = new QWidget(pgcProperties);
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    tsEmpty->setAutoFillBackground(true);
    QPalette white = tsEmpty->palette();
    white.setColor(QPalette::Window, Qt::white);
    tsEmpty->setPalette(white);
    pgcProperties->addWidget(tsEmpty);

    tsCompany = new QWidget(pgcProperties);
    tsCompany->setObjectName(QStringLiteral("tsCompany"));
    auto *companyLayout = new QVBoxLayout(tsCompany);
    lblCompanyName = new QLabel(tsCompany);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    QFont big = lblCompanyName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblCompanyName->setFont(big);
    lblCompanyName->setWordWrap(true);
    auto *contact = new QGroupBox(QStringLiteral("Contact information "), tsCompany);
    auto *form = new QFormLayout(contact);
    lblPhone = new QLabel(contact);
    lblPhone->setObjectName(QStringLiteral("lblPhone"));
    lblURL = new QLabel(contact);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->setCursor(Qt::PointingHandCursor);
    lblURL->installEventFilter(this);
    // Database text is never markup.
    for (QLabel *label : {lblCompanyName, lblPhone, lblURL})
        label->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Phone: "), lblPhone);
    form->addRow(lblURL);
    companyLayout->addWidget(lblCompanyName);
    companyLayout->addWidget(contact);
    companyLayout->addStretch(1);
    pgcProperties->addWidget(tsCompany);

    tsProducts = new QWidget(pgcProperties);
    tsProducts->setObjectName(QStringLiteral("tsProducts"));
    pgcProperties->addWidget(tsProducts);

    tsGridColors = new QWidget(pgcProperties);
    tsGridColors->setObjectName(QStringLiteral("tsGridColors"));
    auto *gridLayout = new QVBoxLayout(tsGridColors);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    wwDBGrid1 = new QTableView(tsGridColors);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    m_colorsModel = new TClientDataSetModel(&lcldmSchemes->cdsColors, this);
    auto *gridModel = new TColorsGridModel(m_colorsModel, this);
    wwDBGrid1->setModel(gridModel);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setIconSize(QSize(60, 12));
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    wwDBGrid1->viewport()->installEventFilter(this);
    wwDBGrid1->addAction(CopyQOR1);
    gridLayout->addWidget(wwDBGrid1);
    pgcProperties->addWidget(tsGridColors);
    mnuGrid = new QMenu(this);
    mnuGrid->addAction(CopyQOR1);
    mnuGrid->addAction(FormulateColor1);
    connect(wwDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] {
            mnuGridPopup();
            mnuGrid->popup(wwDBGrid1->viewport()->mapToGlobal(pos));
        });
    });
    connect(wwDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([&] { wwDBGrid1DblClick(); }); });
    // The grid's current row is the dataset's current row.
    auto *selection = wwDBGrid1->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && lcldmSchemes->cdsColors.Active())
            lcldmSchemes->cdsColors.setRecNo(current.row() + 1);
        UpdateActions();
    });

    // Only the name, the gamut mark and the rating show, in that order; widths in characters.
    auto arrangeColumns = [this, gridModel] {
        const int charWidth = wwDBGrid1->fontMetrics().averageCharWidth();
        const struct
        {
            const char *field;
            int chars;
        } columns[] = {{"ColorName", 18}, {"IsInGammut", 3}, {"lclRating", 10}};
        for (int c = 0; c < gridModel->columnCount(); ++c)
            wwDBGrid1->setColumnHidden(c, true);
        int visual = 0;
        for (const auto &column : columns) {
            const int logical = m_colorsModel->columnOf(QString::fromLatin1(column.field));
            if (logical < 0)
                continue;
            wwDBGrid1->setColumnHidden(logical, false);
            wwDBGrid1->horizontalHeader()->moveSection(wwDBGrid1->horizontalHeader()->visualIndex(logical), visual++);
            wwDBGrid1->setColumnWidth(logical, column.chars * charWidth);
        }
        wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() * 12 / 10);
    };
    connect(gridModel, &QAbstractItemModel::modelReset, this, arrangeColumns);
    arrangeColumns();
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
}

TQORTreeView *TtoolWndIndustry::ReloadableTree() const
{
    return tvSchemes;
}

QString TtoolWndIndustry::EmptyTreeText()
{
    return LoadStr(1093) + QLatin1Char(' ') + LoadStr(1094);
}

void TtoolWndIndustry::showPage(QWidget *page)
{
    pgcProperties->setCurrentWidget(page);
}

void TtoolWndIndustry::ClearTree()
{
    if (!tvSchemes)
        return;
    tvSchemes->ClearAll();
}

void TtoolWndIndustry::ReloadTree()
{
    const TTreeReload reload(tvSchemes);

    ClearTree();
    showPage(tsEmpty);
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
        return;
    QList<std::pair<QString, qint64>> rows;
    const int name = industries.fieldIndex(QStringLiteral("Category"));
    const int id = industries.fieldIndex(kCategoryID);
    for (int row = 0; row < industries.RecordCount(); ++row)
        rows.append({industries.valueAt(row, name).toString(), industries.valueAt(row, id).toLongLong()});
    tvSchemes->AddSortedChildren(nullptr, rows, true, 0);
    RestoreSelection(tvSchemes, nullptr);
    // A path is restored once; the next re-dock saves the selection of that time.
    CleanIDList();
    UpdateActions();
}

QTreeWidgetItem *TtoolWndIndustry::childWithId(QTreeWidgetItem *parent, qint64 id) const
{
    const int count = parent ? parent->childCount() : tvSchemes->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *child = parent ? parent->child(i) : tvSchemes->topLevelItem(i);
        if (TQORTreeView::NodeRecordId(child) == std::optional<quint32>(quint32(id)))
            return child;
    }
    return nullptr;
}

void TtoolWndIndustry::tvSchemesExpanding(QTreeWidgetItem *node)
{
    if (!node || node->childCount() > 0 || node->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore
    {
        ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    const auto id = TQORTreeView::NodeRecordId(node);
    if (!id)
        return;
    QList<std::pair<QString, qint64>> rows;
    auto collect = [&rows](TClientDataSet &ds, const QString &nameField, const QString &idField) {
        const int name = ds.fieldIndex(nameField);
        const int key = ds.fieldIndex(idField);
        for (int row = 0; row < ds.RecordCount(); ++row)
            rows.append({ds.valueAt(row, name).toString(), ds.valueAt(row, key).toLongLong()});
    };
    if (TLibraryTree::Level(node) == 0) {
        if (lcldmSchemes->cdsIndustries1.Active() && lcldmSchemes->cdsIndustries1.Locate(kCategoryID, qint64(*id))) {
            lcldmSchemes->OpenCompanies();
            collect(lcldmSchemes->cdsCompanies1, QStringLiteral("CompanyName"), kCompanyID);
        }
        tvSchemes->AddSortedChildren(node, rows, true, 0);
    } else if (TLibraryTree::Level(node) == 1) {
        tvSchemesChange(node->parent());
        lcldmSchemes->OpenCompanies();
        if (lcldmSchemes->cdsCompanies1.Active() && lcldmSchemes->cdsCompanies1.Locate(kCompanyID, qint64(*id))) {
            lcldmSchemes->OpenProducts();
            collect(lcldmSchemes->cdsProducts, QStringLiteral("ProductName"), kProductID);
        }
        tvSchemes->AddSortedChildren(node, rows, false, 1);
    }
    // The datasets stand on the selected node again.
    if (QTreeWidgetItem *current = tvSchemes->currentItem())
        tvSchemesChange(current);
}

void TtoolWndIndustry::tvSchemesChange(QTreeWidgetItem *node)
{
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    if (!node || !id) {
        showPage(tsEmpty);
        UpdateActions();
        return;
    }
    switch (TLibraryTree::Level(node)) {
    case 0:
        if (lcldmSchemes->cdsIndustries1.Active())
            lcldmSchemes->cdsIndustries1.Locate(kCategoryID, qint64(*id));
        break;
    case 1:
        tvSchemesChange(node->parent());
        lcldmSchemes->OpenCompanies();
        if (lcldmSchemes->cdsCompanies1.Active() && lcldmSchemes->cdsCompanies1.Locate(kCompanyID, qint64(*id)))
            showCompany();
        showPage(tsCompany);
        break;
    case 2:
        tvSchemesChange(node->parent());
        lcldmSchemes->OpenProducts();
        if (lcldmSchemes->cdsProducts.Active() && lcldmSchemes->cdsProducts.Locate(kProductID, qint64(*id)))
            lcldmSchemes->OpenColors(lcldmSchemes->cdsProducts.value(QStringLiteral("LineID")).toLongLong());
        showPage(tsGridColors);
        break;
    default:
        showPage(tsEmpty);
    }
    UpdateActions();
}

void TtoolWndIndustry::showCompany()
{
    const TClientDataSet &companies = lcldmSchemes->cdsCompanies1;
    lblCompanyName->setText(companies.value(QStringLiteral("CompanyName")).toString());
    lblPhone->setText(companies.value(QStringLiteral("Phone")).toString());
    lblURL->setText(companies.value(QStringLiteral("URL")).toString());
}

void TtoolWndIndustry::lblURLClick()
{
    if (!lcldmSchemes->cdsCompanies1.Active() || lcldmSchemes->cdsCompanies1.IsEmpty())
        return;
    const QUrl url = CompanyLinkUrl(lcldmSchemes->cdsCompanies1.value(QStringLiteral("URL")).toString());
    if (url.isValid())
        userInterface().openUrl(url);
}

QString TtoolWndIndustry::currentCode() const
{
    const TClientDataSet &colors = lcldmSchemes->cdsColors;
    if (!colors.Active() || colors.IsEmpty())
        return {};
    return colors.value(QStringLiteral("QOR")).toString().trimmed();
}

void TtoolWndIndustry::wwDBGrid1DblClick()
{
    if (!m_currentColor)
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    const TColor color = TColorManager::QORtoTColor(code, true);
    m_currentColor->SetCurrentColor(color, code, TSyncView::svAll);
    TQORArea *area = m_host ? m_host->GetSelectedArea() : nullptr;
    if (!area || area->GetLocked())
        return;
    // Setting the code clears the material name, so the name comes second.
    area->SetQOR(code);
    area->SetOriginalMaterialName(FormatStr(QStringLiteral("%s: %s"),
                                            {lcldmSchemes->cdsCompanies1.value(QStringLiteral("CompanyName")).toString(),
                                             lcldmSchemes->cdsColors.value(QStringLiteral("ColorName")).toString()}));
}

TDragColorObject *TtoolWndIndustry::wwDBGrid1StartDrag()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return nullptr;
    try {
        TColorManager::QORtoTColor(code, true);
    } catch (const Exception &) {
        return nullptr;
    }
    auto *payload = new TDragColorObject;
    payload->AddColor(lcldmSchemes->cdsColors.value(QStringLiteral("ColorName")).toString(), code, code);
    return payload;
}

void TtoolWndIndustry::mnuGridPopup()
{
    FCanFormulate = IsMixwellInstalled();
    UpdateActions();
}

void TtoolWndIndustry::DownloadColors1Execute()
{
    lcldmSchemes->ShowUpdateDialog();
    ReloadTree();
}

void TtoolWndIndustry::SearchColor1Execute()
{
    TfrmSearchIndustries search(this);
    search.OnGotoColor = [this](QObject *, TClientDataSet &result) { GotoColor(nullptr, result); };
    search.exec();
}

void TtoolWndIndustry::Collapse1Execute()
{
    QTreeWidgetItem *node = tvSchemes->currentItem();
    if (!node)
        return;
    node->setExpanded(!node->isExpanded());
}

void TtoolWndIndustry::CopyQOR1Execute()
{
    if (!lcldmSchemes->cdsColors.Active() || lcldmSchemes->cdsColors.IsEmpty())
        return;
    QGuiApplication::clipboard()->setText(currentCode());
}

void TtoolWndIndustry::FormulateColor1Execute()
{
    if (FCanFormulate)
        RunMixwell(currentCode());
}

void TtoolWndIndustry::UpdateActions()
{
    DownloadColors1->setStatusTip(LoadStr(1071).section(QLatin1Char('|'), 0, 0));
    DownloadColors1->setEnabled(true);
    TLibraryTree::UpdateCollapseAction(Collapse1, tvSchemes ? tvSchemes->currentItem() : nullptr);
    const TClientDataSet &colors = lcldmSchemes->cdsColors;
    CopyQOR1->setEnabled(colors.Active() && !colors.IsEmpty());
    FormulateColor1->setEnabled(FCanFormulate);
}

void TtoolWndIndustry::GotoColor(QTreeWidgetItem *node, TClientDataSet &dataset)
{
    if (!node) {
        node = childWithId(nullptr, dataset.value(kCategoryID).toLongLong());
        if (!node) {
            ShowMessageDlgRes(1113, TMsgDlgType::mtInformation, TMsgDlgBtn::mbOK);
            return;
        }
    }
    for (;;) {
        tvSchemes->SelectNode(node);
        node->setExpanded(true);
        const int depth = TLibraryTree::Level(node);
        if (depth >= 2)
            break;
        node = childWithId(node, dataset.value(depth == 0 ? kCompanyID : kProductID).toLongLong());
        if (!node)
            return;
    }
    if (lcldmSchemes->cdsColors.Active()
        && lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), dataset.value(QStringLiteral("ColorID")))) {
        const int row = lcldmSchemes->cdsColors.RecNo() - 1;
        wwDBGrid1->setCurrentIndex(wwDBGrid1->model()->index(row, m_colorsModel->columnOf(QStringLiteral("ColorName"))));
        if (wwDBGrid1->isVisible() && wwDBGrid1->isEnabled())
            wwDBGrid1->setFocus();
    }
}

void TtoolWndIndustry::FormShow()
{
    TDockingForm::FormShow();
    // A host's tab switching back to the window keeps the tree and the grid as they are.
    if (!m_reloadPosted && tvSchemes->topLevelItemCount() == 0) {
        m_reloadPosted = true;
        QCoreApplication::postEvent(this, new TPostedMessage(kReloadMessage));
    }
}

bool TtoolWndIndustry::event(QEvent *event)
{
    if (event->type() == TPostedMessage::typeOf(kReloadMessage)) {
        m_reloadPosted = false;
        guarded([&] {
            showPage(tsEmpty);
            ReloadTree();
        });
        return true;
    }
    return TDockingForm::event(event);
}

bool TtoolWndIndustry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblURL) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont font = lblURL->font();
            font.setUnderline(event->type() == QEvent::Enter);
            lblURL->setFont(font);
        } else if (event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            guarded([&] { lblURLClick(); });
            return true;
        }
    } else if (watched == wwDBGrid1->viewport()) {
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
                    drag->exec(Qt::CopyAction);
                }
                return true;
            }
        }
    }
    return TDockingForm::eventFilter(watched, event);
}
