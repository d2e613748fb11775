#pragma once

#include <QImage>
#include <QMimeData>
#include <QString>

#include <optional>
#include <vector>

class QFont;

// One dragged colour.
struct TDragColor
{
    QString Name;
    QString Code; // QOR Code
    // The harmony and industry windows put the code here too; the others leave it empty.
    QString MaterialName;

    TDragColor(QString name, QString code, QString materialName);
};

// The payload that carries colours between the colour windows and the picture. Within
// the program a drop reads the payload itself; another process sees the colours in the
// private format kMimeType.
class TDragColorObject : public QMimeData
{
    Q_OBJECT

public:
    static const QString kMimeType;

    TDragColorObject();

    void AddColor(const QString &name, const QString &code, const QString &materialName);
    const std::vector<TDragColor> &Colors() const noexcept { return m_colors; }

    // The drag image: one row of 18 pixels per colour with a swatch and the code, on
    // olive (128, 128, 0) made transparent; hot spot (0, 0). A null image without
    // colours. Raises the conversion's exception for a code that does not convert.
    QImage GetDragImages(const QFont &font) const;

    // The colours a drop carries: the payload's own from this process; from another
    // process only when the private format is well formed and every code decodes.
    static std::optional<std::vector<TDragColor>> colorsFrom(const QMimeData *data);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    std::vector<TDragColor> m_colors;
};
