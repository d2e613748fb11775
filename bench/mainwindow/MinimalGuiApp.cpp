// The floor of the hand-over benchmark: a Qt program that only creates its
// application object and ends.

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return 0;
}
