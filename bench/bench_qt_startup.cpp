// An empty Qt program: the yardstick for the export command's start-up. It
// starts on the same display-free platform the export chooses for itself, so
// that it runs anywhere, as the export does.
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return 0;
}
