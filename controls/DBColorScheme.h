#pragma once

#include "Color.h"

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QPainter;
class TCSDataLink;
class TDragColorObject;

// Every record of a colour list as a swatch in its code's colour, labelled with its
// description: one to five in fixed arrangements, six or more as a stack of cards. A
// click makes a swatch's record current; the current one is framed in the highlight
// colour. Painting reads the records and never moves the current one.
class TDBColorScheme : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString DescriptionFieldName READ DescriptionFieldName WRITE SetDescriptionFieldName)
    Q_PROPERTY(QString QORFieldName READ QORFieldName WRITE SetQORFieldName)

public:
    // One drawn swatch, in drawing order: its rectangle in the client (inclusive), its
    // hint text and its record's row.
    struct TRecordIdentifier
    {
        QRect rect;
        QString hint;
        int record = 0;
    };

    // One record as drawn.
    struct Record
    {
        QString description;
        QString code;
    };

    enum TDragMode { dmManual, dmAutomatic };
    // Builds the payload of a drag of the current record; none starts no drag.
    using StartDragHandler = std::function<TDragColorObject *(TDBColorScheme &control)>;
    // Carries out a drag and owns the payload (tests replace it).
    using DragRunner = std::function<void(TDragColorObject *payload)>;

    explicit TDBColorScheme(QWidget *parent = nullptr);
    ~TDBColorScheme() override;

    void SetDataSource(QAbstractItemModel *model, QItemSelectionModel *selection);
    TCSDataLink &DataLink() const noexcept { return *m_link; }
    const QString &DescriptionFieldName() const noexcept { return m_descriptionField; }
    void SetDescriptionFieldName(const QString &name) { m_descriptionField = name; }
    const QString &QORFieldName() const noexcept { return m_qorField; }
    void SetQORFieldName(const QString &name) { m_qorField = name; }
    // true = a single sunken border, false = none.
    void SetBorderStyle(bool single);
    void SetBorderWidth(int width);
    TDragMode DragMode() const noexcept { return m_dragMode; }
    void SetDragMode(TDragMode mode) noexcept { m_dragMode = mode; }
    void SetOnStartDrag(StartDragHandler handler) { m_onStartDrag = std::move(handler); }
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // The swatches of the last painting.
    const std::vector<TRecordIdentifier> &Identifiers() const noexcept { return m_identifiers; }
    int RowCount() const noexcept { return m_rowCount; }
    const QString &Hint() const noexcept { return m_hint; }

    // The screen colour of a code; false for a code that does not decode.
    static bool ProcessColor(const QString &code, TColor &color, bool &outOfGamut);
    static QString BuildHintString(const QString &description, const QString &code);
    // One swatch of the fixed arrangements (text under the colour, a two-pixel highlight
    // round the current one, the out-of-gamut mark) and one stacked card (text at its
    // top, a five-pixel highlight). A code that did not decode (decoded false) draws a
    // crossed-out placeholder.
    static void DrawColorRectangle(QPainter &p, const QRect &rect, const QString &description, bool outOfGamut,
                                   bool current, bool decoded, TColor color, const QPalette &palette);
    static void DrawStackedRectangle(QPainter &p, const QRect &rect, const QString &description, bool current,
                                     bool decoded, TColor color, const QPalette &palette);

    // The client as painted; rebuilds the identifier list.
    QImage Render();

    // The link's notifications.
    void ActiveChanged();
    void DataChanged();
    void DataScrolled();
    void UpdateRowCount();

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The identifier under a client point: the last drawn first when cards overlap.
    const TRecordIdentifier *swatchAt(QPoint client) const;

    TCSDataLink *m_link;
    QString m_descriptionField;
    QString m_qorField;
    std::vector<TRecordIdentifier> m_identifiers;
    int m_rowCount = 0;
    bool m_busy = false;
    QPoint m_pressPoint;
    bool m_dragStarted = false;
    QString m_hint;
    TDragMode m_dragMode = dmManual;
    StartDragHandler m_onStartDrag;
    DragRunner m_dragRunner;
};

namespace DBColorSchemeMath {

// The swatch rectangles (inclusive) for n records in a W x H client, `textHeight` being
// the height of a line of text; n >= 6 gives the stacked cards, ending at the first
// card with no room left.
std::vector<QRect> SwatchLayout(int w, int h, int n, int textHeight);
// The least client height at which five records, in three rows, each show their
// caption line under the colour.
int FiveSwatchesHeight(int textHeight);

// The HSV value of a colour, which picks white or black text on it.
int valueOf(TColor color);
// Black outline filled with the colour, or the crossed-out placeholder.
void swatch(QPainter &p, const QRect &r, bool decoded, TColor color, const QPalette &palette);

// The swatches of `count` records (all of `records` for -1) laid out in a client of
// `size` (current = the current record's row). `records` holds at least the first ones
// that the layout shows: a stack of many shows only those that fit.
QImage Render(const std::vector<TDBColorScheme::Record> &records, int current, QSize size, const QPalette &palette,
              const QFont &font, std::vector<TDBColorScheme::TRecordIdentifier> *identifiers, int count = -1);

} // namespace DBColorSchemeMath
