#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Draws the thumbnail of one image document: the embedded photograph fitted into the
// requested size with its aspect ratio kept; the areas are not drawn.
class TQORShellViewerImpl
{
public:
    // The document to read; nothing is read yet.
    void Load(const QString &path) { m_path = path; }
    // The size of the box the thumbnail must fit.
    void GetLocation(QSize size) { m_size = size; }

    // The photograph scaled to its FitRectangle within the box. Throws for a missing,
    // unreadable or hostile file and for a document without a picture, so that the
    // file manager falls back to the type's icon.
    QImage Extract() const;

private:
    QString m_path;
    QSize m_size;
};
