/*
 * Builds a two-tab properties dialog for one area and copies values between its widgets and that
 * area. The area is looked up by id through area() at each use. If the area is gone, FormShow
 * leaves the widgets as built, and OK writes nothing but still accepts. FormShow refills the
 * widgets on every show. btnOKClick writes back the name, the comments cut to MaxComments
 * characters and the material id taken from the combo's item data, which the attached material
 * model supplies.
 */
#include "ZonepicPropsDlg.h"

#include "DialogLayout.h"
#include "QORArea.h"
#include "QORAreas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TZonepicPropsDlg::TZonepicPropsDlg(TQORAreas &areas, quint64 areaId, const QList<TMaterialItem> &materials,
                                   int currentMaterialId, QWidget *parent)
    : QDialog(parent)
    , m_areas(areas)
    , m_areaId(areaId)
    , m_materials(new TMaterialListModel(2, this))
    , m_currentMaterialId(currentMaterialId)
{
    setWindowTitle(QStringLiteral("Properties"));
    PageControl1 = new QTabWidget(this);

    auto *properties = new QWidget;
    auto *general = new QGroupBox(QStringLiteral("General Properties "), properties);
    edtName = new QLineEdit(general);
    edtColorInfo = new QLineEdit(general);
    edtColorInfo->setReadOnly(true);
    auto *generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Name:"), edtName);
    generalForm->addRow(QStringLiteral("Color Info:"), edtColorInfo);
    auto *material = new QGroupBox(QStringLiteral("Material Properties "), properties);
    cbMaterial = new QComboBox(material);
    // The combo is filled from the model; the id read back in btnOKClick is the current item's
    // data.
    m_materials->Attach(*cbMaterial);
    m_materials->SetItems(materials);
    auto *materialForm = new QFormLayout(material);
    materialForm->addRow(QStringLiteral("Material:"), cbMaterial);
    auto *propertiesLayout = new QVBoxLayout(properties);
    propertiesLayout->addWidget(general);
    propertiesLayout->addWidget(material);
    propertiesLayout->addStretch();
    PageControl1->addTab(properties, QStringLiteral("Properties"));

    auto *comments = new QWidget;
    memComments = new QPlainTextEdit(comments);
    // Caps typing at MaxComments; btnOKClick cuts the text again before storing it.
    limitLength(memComments, MaxComments);
    auto *commentsLayout = new QVBoxLayout(comments);
    commentsLayout->addWidget(memComments);
    PageControl1->addTab(comments, QStringLiteral("Comments"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttonRow({btnOK, btnCancel}));

    connect(btnOK, &QPushButton::clicked, this, &TZonepicPropsDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TQORArea *TZonepicPropsDlg::area() const
{
    // Null when no area has this id any more.
    return m_areas.FindById(m_areaId);
}

void TZonepicPropsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Refilled on each show, so reopening the dialog reflects the area's current values.
    FormShow();
}

void TZonepicPropsDlg::FormShow()
{
    const TQORArea *a = area();
    if (!a)
        return;
    // A sphere id of -1 means the area has no material yet, so the colour window's current
    // material is preselected.
    const int wanted = a->GetSphereID() == -1 ? m_currentMaterialId : a->GetSphereID();
    cbMaterial->setCurrentIndex(m_materials->Find(wanted));
    edtName->setText(a->GetChannelName());
    edtColorInfo->setText(a->GetOriginalMaterialName());
    memComments->setPlainText(a->GetComments());
    // Focus goes to the name, the field most often edited.
    edtName->setFocus();
}

void TZonepicPropsDlg::btnOKClick()
{
    if (TQORArea *a = area()) {
        a->SetChannelName(edtName->text());
        // The second cut guards against text that reached the editor without passing the typing
        // limit.
        a->SetComments(memComments->toPlainText().left(MaxComments));
        // No selection stores -1, the same "no material" value that FormShow falls back on.
        a->SetSphereID(cbMaterial->currentIndex() >= 0 ? cbMaterial->currentData().toInt() : -1);
    }
    // Accepted even when the area was removed, so the dialog always closes on OK.
    accept();
}
