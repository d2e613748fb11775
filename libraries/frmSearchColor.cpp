/*
 * Builds the colour search dialog: an option box choosing name or code, an edit whose every change
 * runs the descendant's search, and a grid that shows cdsSearch through TClientDataSetModel
 * wrapped in TSearchResultModel. Descendants call SetTarget in their constructor to prepare
 * cdsSearch and name the visible columns, and they implement RunSearch, usually through
 * SearchTarget. The grid's current row moves the dataset's record, so the opener's OnGotoColor
 * reads that record when "&Go to Color" fires, before the dialog accepts. Dataset signals keep the
 * action enabled only while rows exist, and each model reset lays the columns out again.
 */
#include "frmSearchColor.h"

#include "ClientDataSetModel.h"
#include "ColorSearch.h"
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "Help.h"
#include "MessageDlg.h"
#include "dmMain.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace tw;

// The grid's view of cdsSearch: titles, the code's colour behind the QOR cells and
// the rating as a picture. Columns are found by field name, since the dataset's
// columns come and go with each search.
class TSearchResultModel : public QIdentityProxyModel
{
public:
    TSearchResultModel(TClientDataSetModel *source, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_source(source)
    {
        setSourceModel(source);
    }

    // Filled by SetTarget; a field without an entry keeps the source model's header text.
    QHash<QString, QString> titles; // by field name

    QString fieldName(int column) const
    {
        // A column that maps to no field, or a closed or missing dataset, gives an empty name,
        // which matches neither the special fields nor any title.
        const int field = m_source->fieldOf(column);
        const TClientDataSet *dataSet = m_source->dataSet();
        return field < 0 || !dataSet || !dataSet->Active() ? QString() : dataSet->fieldDef(field).name;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QString field = fieldName(index.column());
        // Only the two colour roles of QOR cells are replaced; their text stays the source's.
        if (field == QLatin1String("QOR") && (role == Qt::BackgroundRole || role == Qt::ForegroundRole))
            return codeColours(index, role);
        if (field == QLatin1String("lclRating")) {
            // The rating cell shows no number, only the picture built from that number.
            if (role == Qt::DisplayRole)
                return {};
            if (role == Qt::DecorationRole)
                return ratingPicture(QIdentityProxyModel::data(index, Qt::DisplayRole).toInt());
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const auto title = titles.constFind(fieldName(section));
            if (title != titles.cend())
                return *title;
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    TClientDataSetModel *m_source;

    QVariant codeColours(const QModelIndex &index, int role) const
    {
        // The colours are derived from the cell's own text, and an empty cell keeps the grid's
        // default colours.
        const QString code = QIdentityProxyModel::data(index, Qt::DisplayRole).toString();
        if (code.isEmpty())
            return {};
        try {
            const TColor colour = TColorManager::QORtoTColor(code, true);
            if (role == Qt::BackgroundRole)
                return QColor::fromRgb(colour.toQRgb());
            // Text turns white on dark colours: when TColortoHSV gives a value under 41 the
            // foreground is white, otherwise black.
            int h = 0, s = 0, v = 0;
            TColorManager::TColortoHSV(colour, h, s, v);
            return v < 41 ? QColor(Qt::white) : QColor(Qt::black);
        } catch (const EColorManagerException &) {
            return {}; // a code that does not decode keeps the grid's colours
        }
    }

    // The rating pictures: index n shows n marks.
    static QPixmap ratingPicture(int index)
    {
        // Each mark is 9 pixels across with a 1-pixel gap, and the height has a pixel of margin
        // above and below, so a rating of 3 gives a 30 by 11 picture.
        constexpr int mark = 9;
        // Ratings outside 0..10 are clamped, and a rating of 0 still gets a 10-pixel-wide empty
        // picture, so the pixmap is never zero-width.
        const int marks = std::clamp(index, 0, 10);
        QPixmap picture(std::max(1, marks) * (mark + 1), mark + 2);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(160, 110, 0));
        p.setBrush(QColor(250, 200, 40));
        for (int i = 0; i < marks; ++i)
            p.drawEllipse(QRectF(i * (mark + 1) + 0.5, 1.5, mark - 1, mark - 1));
        return picture;
    }
};

// The window has a title bar, a system menu and a close box, but no minimise or maximise box.
TfrmSearchColor::TfrmSearchColor(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Search Color"));
    setMinimumSize(438, 308);
    resize(520, 360);

    grpOptions = new QGroupBox(QStringLiteral("Options "), this);
    cbSearchField = new QComboBox(grpOptions);
    cbSearchField->setObjectName(QStringLiteral("cbSearchField"));
    cbSearchField->addItems({QStringLiteral("Color Name"), QStringLiteral("QOR")});
    cbSearchField->setCurrentIndex(0);
    lblValue = new QLabel(QStringLiteral("Color  Name: "), grpOptions);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    edtValue = new QLineEdit(grpOptions);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    lblValue->setBuddy(edtValue);
    auto *options = new QGridLayout(grpOptions);
    options->addWidget(new QLabel(QStringLiteral("Search By: "), grpOptions), 0, 0);
    options->addWidget(cbSearchField, 0, 1);
    options->addWidget(lblValue, 1, 0);
    options->addWidget(edtValue, 1, 1);

    grpResult = new QGroupBox(QStringLiteral("Result "), this);
    grdSearch = new QTableView(grpResult);
    grdSearch->setObjectName(QStringLiteral("grdSearch"));
    grdSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSearch->setAlternatingRowColors(true);
    QPalette palette = grdSearch->palette();
    palette.setColor(QPalette::AlternateBase, QColor(166, 202, 240)); // sky blue
    grdSearch->setPalette(palette);
    grdSearch->verticalHeader()->hide();
    // Both models have the dialog as parent, but the destructor deletes them itself.
    m_model = new TClientDataSetModel(&cdsSearch, this);
    m_result = new TSearchResultModel(m_model, this);
    grdSearch->setModel(m_result);
    auto *result = new QVBoxLayout(grpResult);
    result->addWidget(grdSearch);

    GotoColor1 = new QAction(QStringLiteral("&Go to Color"), this);
    GotoColor1->setObjectName(QStringLiteral("GotoColor1"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    // The button copies the action's caption, and its enabled state follows the action through the
    // changed signal below.
    btnGotoColor = new QPushButton(GotoColor1->text(), this);
    btnGotoColor->setObjectName(QStringLiteral("btnGotoColor"));
    btnGotoColor->setDefault(true);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    connect(GotoColor1, &QAction::changed, btnGotoColor, [this] { btnGotoColor->setEnabled(GotoColor1->isEnabled()); });
    connect(btnGotoColor, &QPushButton::clicked, GotoColor1, &QAction::trigger);
    // GotoColor runs before accept, so the opener's handler sees the chosen record still current
    // in cdsSearch.
    connect(GotoColor1, &QAction::triggered, this, [this] {
        guarded([this] {
            GotoColor();
            accept();
        });
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [] { guarded([] { ShowHelpContext(HelpContext); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnGotoColor);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpOptions);
    layout->addWidget(grpResult, 1);
    layout->addLayout(buttons);

    // Every keystroke runs the search again; there is no search button.
    connect(edtValue, &QLineEdit::textChanged, this, [this] { guarded([this] { edtValueChange(); }); });
    // Changing the field only relabels the edit; the search does not run again until the text
    // changes.
    connect(cbSearchField, &QComboBox::currentIndexChanged, this, [this] { cbSearchFieldChange(); });
    // The opener's handler reads the row the user chose.
    connect(grdSearch->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Grid rows count from 0 and dataset records from 1, and the bounds check skips
                // rows beyond the records after the dataset has changed.
                if (current.isValid() && cdsSearch.Active() && current.row() < cdsSearch.RecordCount())
                    cdsSearch.setRecNo(current.row() + 1);
            });
    // The loop holds only signals of one type; the row signals, which carry parameters, are
    // connected one by one.
    for (auto signal : {&TClientDataSet::reset, &TClientDataSet::opened, &TClientDataSet::closed})
        connect(&cdsSearch, signal, this, &TfrmSearchColor::UpdateGotoColor);
    connect(&cdsSearch, &TClientDataSet::rowsInserted, this, &TfrmSearchColor::UpdateGotoColor);
    connect(&cdsSearch, &TClientDataSet::rowsRemoved, this, &TfrmSearchColor::UpdateGotoColor);
    // A new result resets the model, which rebuilds the header, so the columns are hidden and
    // ordered again each time.
    connect(m_result, &QAbstractItemModel::modelReset, this, &TfrmSearchColor::ApplyColumns);
    // Gives the action its first state from the dataset as it stands now.
    UpdateGotoColor();
}

TfrmSearchColor::~TfrmSearchColor()
{
    // The grid's models go before the dataset they show.
    grdSearch->setModel(nullptr);
    // Deleting the models here, rather than leaving them to QObject parenting, matters because the
    // member cdsSearch is destroyed before the QDialog base deletes its children.
    delete m_result;
    delete m_model;
}

bool TfrmSearchColor::SearchByQOR() const
{
    // Index 1 is "QOR", the second item added in the constructor, and index 0 is "Color Name".
    return cbSearchField->currentIndex() == 1;
}

void TfrmSearchColor::edtValueChange()
{
    RunSearch();
}

void TfrmSearchColor::cbSearchFieldChange()
{
    // The label takes the item text, so "QOR" gives "QOR: ", and switching back gives "Color Name:
    // " in place of the constructor's two-space text.
    lblValue->setText(cbSearchField->currentText() + QStringLiteral(": "));
}

void TfrmSearchColor::UpdateGotoColor()
{
    // The action is enabled only while the result is open and has at least one record, and the
    // button follows it.
    GotoColor1->setEnabled(cdsSearch.Active() && cdsSearch.RecordCount() > 0);
}

void TfrmSearchColor::GotoColor()
{
    // Without a handler the action does nothing, yet the dialog still closes through accept.
    if (OnGotoColor)
        OnGotoColor(btnGotoColor, cdsSearch);
}

void TfrmSearchColor::SetTarget(TColorSearchTarget target, std::initializer_list<TColumn> columns)
{
    // Throws when dmMain does not exist, because the search runs on its connUCL connection.
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The colour search needs the main data module."));
    m_target = target;
    TColorSearch::Prepare(cdsSearch, dmMain->connUCL, target);
    m_columns.assign(columns.begin(), columns.end());
    // The titles are rebuilt from scratch, so a second call drops those of the first.
    m_result->titles.clear();
    for (const TColumn &column : m_columns)
        m_result->titles.insert(QLatin1String(column.field), QLatin1String(column.title));
    ApplyColumns();
}

void TfrmSearchColor::SearchTarget()
{
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The colour search needs the main data module."));
    // Uses the target stored by SetTarget, so SetTarget must come first; otherwise m_target holds
    // its value-initialised default.
    TColorSearch::Run(cdsSearch, dmMain->connUCL, m_target, SearchByQOR(), edtValue->text());
}

// The grid's header starts afresh with each result: the columns are laid out again.
void TfrmSearchColor::ApplyColumns()
{
    // Every column is hidden first, so fields not named in m_columns stay hidden.
    QHeaderView *header = grdSearch->horizontalHeader();
    for (int c = 0; c < m_result->columnCount(); ++c)
        grdSearch->setColumnHidden(c, true);
    const int charWidth = grdSearch->fontMetrics().averageCharWidth();
    int visual = 0;
    for (const TColumn &column : m_columns) {
        // A listed field that is missing from the current result is skipped and takes no visual
        // slot.
        const int c = m_model->columnOf(QLatin1String(column.field));
        if (c < 0)
            continue;
        grdSearch->setColumnHidden(c, false);
        // Moving each section to position visual puts the listed columns first in list order, so
        // the third column found lands at visual index 2.
        header->moveSection(header->visualIndex(c), visual++);
        // Width is counted in average characters of the grid's font: 25 characters at an average
        // width of 7 pixels give 175 pixels.
        grdSearch->setColumnWidth(c, column.width * charWidth);
    }
}
