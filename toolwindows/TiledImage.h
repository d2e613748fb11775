#pragma once

#include <QImage>
#include <QWidget>

// A picture drawn tiled over the whole control, at its own size.
class TTiledImage : public QWidget
{
    Q_OBJECT

public:
    explicit TTiledImage(QWidget *parent = nullptr);

    const QImage &Picture() const noexcept { return m_picture; }
    void SetPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
