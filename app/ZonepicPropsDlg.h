#pragma once

#include "MaterialListModel.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TQORArea;
class TQORAreas;

// "Properties" of an area: its name, comments and material. The area is named by
// its id, so that the dialog never writes to an area that was removed meanwhile.
class TZonepicPropsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxComments = 255;

    // `materials` and `currentMaterialId` are the colour window's material list and
    // its current material (used when the area has none).
    TZonepicPropsDlg(TQORAreas &areas, quint64 areaId, const QList<TMaterialItem> &materials,
                     int currentMaterialId, QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtColorInfo = nullptr;
    QComboBox *cbMaterial = nullptr;
    QPlainTextEdit *memComments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TQORArea *area() const;

    TQORAreas &m_areas;
    quint64 m_areaId;
    TMaterialListModel *m_materials;
    int m_currentMaterialId;
};
