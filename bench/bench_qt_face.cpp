// The yardstick for the export: Qt started as the export starts it, on the
// display-free platform, and "Arial"'s face found as the program finds it
// (CheckSheetFace: the regular and the bold face looked up through Qt's font
// database and fontconfig, and their widths checked), then nothing more. What
// the export takes beyond this is its own work: the record, the paper check,
// the drawing and the PDF.
#include "draw/SheetFonts.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return CheckSheetFace() ? 0 : 1;
}
