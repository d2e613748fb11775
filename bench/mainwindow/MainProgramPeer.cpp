// The floor of the start-up benchmark: a bare Qt program that shows one picture in a
// main window, decoded by QImageReader, and ends once the window is up. Exit status 0
// only when the picture was read.

#include <QApplication>
#include <QImageReader>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class PictureWidget : public QWidget
{
public:
    explicit PictureWidget(QImage picture)
        : m_picture(std::move(picture))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QImageReader::setAllocationLimit(512);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    QImage picture = reader.read();
    if (picture.isNull())
        return 1;
    QMainWindow window;
    window.setCentralWidget(new PictureWidget(picture.convertToFormat(QImage::Format_RGB32)));
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
