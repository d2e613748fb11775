/*
 * Builds a hidden window whose child toolbars the drawing tools show as their own, each created
 * hidden in the constructor. Selection bars carry four exclusive combine-mode buttons. The
 * rectangle and ellipse bars add a style box and width and height edits that start disabled. The
 * magic wand bar adds a tolerance spin box. Navigation bars give the hand and zoom tools Actual
 * Size and Fit On Screen buttons, the zoom bar a zoom box, and the move bar three checkable
 * options. Tools reach the widgets through the public bar structs.
 */
#include "frmToolToolBars.h"

#include "ToolCursors.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>

// Global pointer to the instance; the destructor resets it only when it points at the object being
// destroyed.
TfrmToolToolBars *frmToolToolBars = nullptr;

namespace {

// A hint "short|long": the short part is the tool tip, the long one the status text.
void setHint(QAction *action, const QString &hint)
{
    // Example: "New Selection|" gives the tool tip "New Selection" and an empty status text; a
    // hint without "|" is used for both.
    const qsizetype bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace

TfrmToolToolBars::TfrmToolToolBars(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmToolToolBars"));
    setAttribute(Qt::WA_DontShowOnScreen);
    // The suffix keeps the two marquee bars' child names apart: "edtWidth" on the rectangle bar
    // and "edtWidth1" on the ellipse bar.
    makeMarqueeBar(tbRectSelection, QStringLiteral("tbRectSelection"), QString());
    makeMarqueeBar(tbEllipseSelection, QStringLiteral("tbEllipseSelection"), QStringLiteral("1"));
    makeSelectionBar(tbPolygonSelection, QStringLiteral("tbPolygonSelection"));
    makeSelectionBar(tbFreehandSelection, QStringLiteral("tbFreehandSelection"));

    makeSelectionBar(tbMagicSelection, QStringLiteral("tbMagicSelection"));
    tbMagicSelection.bar->addSeparator();
    tbMagicSelection.lblTolerance = new QLabel(QStringLiteral("Tolerance: "), tbMagicSelection.bar);
    tbMagicSelection.bar->addWidget(tbMagicSelection.lblTolerance);
    tbMagicSelection.edtTolerance = new QSpinBox(tbMagicSelection.bar);
    tbMagicSelection.edtTolerance->setObjectName(QStringLiteral("edtTolerance"));
    // Tolerance runs 0..255 and starts at 20.
    tbMagicSelection.edtTolerance->setRange(0, 255);
    tbMagicSelection.edtTolerance->setValue(20);
    tbMagicSelection.lblTolerance->setBuddy(tbMagicSelection.edtTolerance);
    tbMagicSelection.bar->addWidget(tbMagicSelection.edtTolerance);
    makeNavigationBars();
}

TfrmToolToolBars::~TfrmToolToolBars()
{
    if (frmToolToolBars == this)
        frmToolToolBars = nullptr;
}

QToolBar *TfrmToolToolBars::makeBar(const QString &name)
{
    // Parented to this window, which therefore owns and deletes every bar.
    auto *bar = new QToolBar(this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    // 16×16 matches the pixmaps and glyphs placed on the bars.
    bar->setIconSize(QSize(16, 16));
    // Each tool shows its own bar when it becomes current.
    bar->hide();
    return bar;
}

void TfrmToolToolBars::makeNavigationBars()
{
    const auto button = [](QToolBar *bar, const QString &name, const QString &caption, const QString &hint) {
        // The button shows its caption as text; the hint sets only the tool tip and status text.
        QAction *action = bar->addAction(caption);
        action->setObjectName(name);
        setHint(action, hint);
        return action;
    };
    const QString actualHint = QStringLiteral("Zoom image to actual size|");
    const QString fitHint = QStringLiteral("Zoom image to fit on screen|");

    tbHand.bar = makeBar(QStringLiteral("tbHand"));
    tbHand.tbHandActualPixels =
        button(tbHand.bar, QStringLiteral("tbHandActualPixels"), QStringLiteral("Actual Size"), actualHint);
    tbHand.tbHandFitOnScreen =
        button(tbHand.bar, QStringLiteral("tbHandFitOnScreen"), QStringLiteral("Fit On Screen"), fitHint);

    tbZoom.bar = makeBar(QStringLiteral("tbZoom"));
    tbZoom.imgZoomIn = new QLabel(tbZoom.bar);
    tbZoom.imgZoomIn->setObjectName(QStringLiteral("imgZoomIn"));
    // Glyphs of the tools at palette indices 1 and 2 in TtoolWndTools' order; only the zoom-in one
    // is visible at first, and TZoomTool::Activate switches them.
    tbZoom.imgZoomIn->setPixmap(ToolCursors::toolGlyph(1).pixmap(16, 16));
    tbZoom.imgZoomOut = new QLabel(tbZoom.bar);
    tbZoom.imgZoomOut->setObjectName(QStringLiteral("imgZoomOut"));
    tbZoom.imgZoomOut->setPixmap(ToolCursors::toolGlyph(2).pixmap(16, 16));
    tbZoom.imgZoomOut->hide();
    tbZoom.bar->addWidget(tbZoom.imgZoomIn);
    tbZoom.bar->addWidget(tbZoom.imgZoomOut);
    tbZoom.cbZoom = new QComboBox(tbZoom.bar);
    tbZoom.cbZoom->setObjectName(QStringLiteral("cbZoom"));
    tbZoom.cbZoom->setEditable(true);
    // Typed values are not added to the list; TZoomTool::ZoomBoxEnter reads them on Enter.
    tbZoom.cbZoom->setInsertPolicy(QComboBox::NoInsert);
    tbZoom.cbZoom->addItems({QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                             QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("200%"),
                             QStringLiteral("400%"), QStringLiteral("600%"), QStringLiteral("800%"),
                             QStringLiteral("1200%"), QStringLiteral("1600%")});
    // The box starts at 100% until a zoom tool writes the viewer's zoom.
    tbZoom.cbZoom->setEditText(QStringLiteral("100%"));
    // Typed text is taken as typed: completing "20" to "200%" would zoom elsewhere.
    tbZoom.cbZoom->setCompleter(nullptr);
    tbZoom.bar->addWidget(tbZoom.cbZoom);
    tbZoom.tbZoomActualPixels =
        button(tbZoom.bar, QStringLiteral("tbZoomActualPixels"), QStringLiteral("Actual Size"), actualHint);
    tbZoom.tbZoomFitOnScreen =
        button(tbZoom.bar, QStringLiteral("tbZoomFitOnScreen"), QStringLiteral("Fit On Screen"), fitHint);

    tbMove.bar = makeBar(QStringLiteral("tbMove"));
    // Move-bar options are checkable buttons that toggle; no starting state is set here.
    const auto check = [&](const QString &name, const QString &caption, const QString &hint) {
        QAction *action = button(tbMove.bar, name, caption, hint);
        action->setText(caption);
        action->setCheckable(true);
        return action;
    };
    tbMove.tbAutoSelect = check(QStringLiteral("tbAutoSelect"), QStringLiteral("&Autoselect QOR Areas"),
                                QStringLiteral("Automatically select an area by clicking on a visible pixel|"));
    tbMove.tbBoundingBox = check(QStringLiteral("tbBoundingBox"), QStringLiteral("&Show Bounding Box"),
                                 QStringLiteral("Show a bounding rectangle around the area content|"));
    tbMove.tbShowLabels = check(QStringLiteral("tbShowLabels"), QStringLiteral("Show &Labels"),
                                QStringLiteral("Show the area Description on the image|"));
}

void TfrmToolToolBars::makeSelectionBar(TSelectionToolBar &bar, const QString &name)
{
    bar.bar = makeBar(name);

    // Index order matches combineModeGlyph's modes and the modeButtons slots: 0 new, 1 add, 2
    // subtract, 3 intersect.
    static const char *const hints[4] = {"New Selection|", "Add to selection|", "Subtract from selection|",
                                         "Intersect with selection|"};
    bar.modeGroup = new QActionGroup(bar.bar);
    // Exclusive: checking one mode unchecks the others; none is checked here.
    bar.modeGroup->setExclusive(true);
    for (int mode = 0; mode < 4; ++mode) {
        QAction *button = bar.bar->addAction(ToolCursors::combineModeGlyph(mode), QString());
        button->setCheckable(true);
        setHint(button, QString::fromLatin1(hints[mode]));
        // The button text repeats the tool tip, for example "Add to selection".
        button->setText(button->toolTip());
        bar.modeGroup->addAction(button);
        bar.modeButtons[std::size_t(mode)] = button;
    }
}

void TfrmToolToolBars::makeMarqueeBar(TMarqueeToolBar &bar, const QString &name, const QString &suffix)
{
    makeSelectionBar(bar, name);
    bar.bar->addSeparator();
    bar.lblStyle = new QLabel(QStringLiteral("Style: "), bar.bar);
    bar.bar->addWidget(bar.lblStyle);
    bar.cbSelectionStyle = new QComboBox(bar.bar);
    // The suffix gives the ellipse bar "cbSelectionStyle1", distinct from the rectangle bar's
    // name.
    bar.cbSelectionStyle->setObjectName(QStringLiteral("cbSelectionStyle") + suffix);
    bar.cbSelectionStyle->addItems({QStringLiteral("Normal"), QStringLiteral("Fixed Size")});
    bar.lblStyle->setBuddy(bar.cbSelectionStyle);
    bar.bar->addWidget(bar.cbSelectionStyle);

    const auto sizeEdit = [&](QLabel *&label, QLineEdit *&edit, const QString &caption, const QString &editName) {
        label = new QLabel(caption, bar.bar);
        bar.bar->addWidget(label);
        // Each size edit starts at "64" and is wide enough for six digits plus 12 pixels.
        edit = new QLineEdit(QStringLiteral("64"), bar.bar);
        edit->setObjectName(editName + suffix);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        label->setBuddy(edit);
        // Label and edit both start disabled; nothing here enables them.
        label->setEnabled(false);
        edit->setEnabled(false);
        bar.bar->addWidget(edit);
    };
    sizeEdit(bar.lblWidth, bar.edtWidth, QStringLiteral("Width: "), QStringLiteral("edtWidth"));
    sizeEdit(bar.lblHeight, bar.edtHeight, QStringLiteral("Height: "), QStringLiteral("edtHeight"));
}
