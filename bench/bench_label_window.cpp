// SPDX-License-Identifier: GPL-3.0-or-later
// A QWidget program that shows one label: the yardstick for how soon the
// program's own window appears.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Бланкир"));
    label.show();
    return app.exec();
}
